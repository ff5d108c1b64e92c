/*
 * Keeps the tabs in a vector in display order, with two indexes into it, the active tab and the
 * first visible one, that each method changing the vector adjusts so they stay inside it (-1 and 0
 * when empty). Add, Remove and Move change the order and keep both indexes on their tabs as
 * described in the header. RecomputeTabCaptions then fills each tab's caption and pixel width
 * through the caller's callbacks and TabWidth.
 */
#include "core/state/tablist.h"

#include <algorithm>
#include <cassert>

#include "core/settings/appsettings.h"
#include "core/calendar/datecaption.h"

const STab& CTabList::At(int i) const {
    assert(i >= 0 && i < Count());
    return m_tabs[std::size_t(i)];
}

STab& CTabList::At(int i) {
    assert(i >= 0 && i < Count());
    return m_tabs[std::size_t(i)];
}

// With three tabs, SetActive(7) gives 2 and SetActive(-4) gives 0.
void CTabList::SetActive(int i) { m_active = m_tabs.empty() ? -1 : std::clamp(i, 0, Count() - 1); }

void CTabList::SetFirstVisible(int i) {
    m_firstVisible = m_tabs.empty() ? 0 : std::clamp(i, 0, Count() - 1);
}

// A linear scan where the first match wins, so a date added twice is found at its lower index.
int CTabList::Find(int year, int month, int day) const {
    for (int i = 0; i < Count(); ++i) {
        const STab& t = m_tabs[std::size_t(i)];
        if (t.year == year && t.month == month && t.day == day) return i;
    }
    return -1;
}

// There is no check for a tab of the same date already in the list.
int CTabList::Add(int year, int month, int day) {
    if (Count() >= kMaxTabs) return -1;
    STab tab;
    tab.year = year;
    tab.month = month;
    tab.day = day;
    m_tabs.push_back(std::move(tab));
    if (m_active < 0) m_active = 0;
    return Count() - 1;
}

void CTabList::Remove(int i) {
    assert(i >= 0 && i < Count());
    m_tabs.erase(m_tabs.begin() + i);
    if (m_tabs.empty()) {
        m_active = -1;
        m_firstVisible = 0;
        return;
    }
    // A tab after the removed one moves back by one; the removed active tab hands over to
    // the tab now at its place, or to the new last tab.
    if (m_active > i) --m_active;
    // Example: with four tabs and tab 3 active, Remove(3) leaves three tabs, and min(3, 2) makes
    // tab 2 active.
    m_active = std::min(m_active, Count() - 1);
    // Example: first visible 2 with tab 0 removed becomes 1, keeping the same tab at the left
    // edge.
    if (m_firstVisible > i) --m_firstVisible;
    m_firstVisible = std::clamp(m_firstVisible, 0, Count() - 1);
}

void CTabList::Move(int from, int to) {
    assert(from >= 0 && from < Count() && to >= 0 && to < Count());
    if (from == to) return;
    // Maps an old index to its new one. Moving 1 to 3 sends 1 to 3 and shifts 2 and 3 down to 1
    // and 2, while moving 3 to 1 shifts 1 and 2 up.
    auto follow = [from, to](int index) {
        if (index == from) return to;
        if (from < to && index > from && index <= to) return index - 1;
        if (to < from && index >= to && index < from) return index + 1;
        return index;
    };
    // Erasing and then inserting at `to` in the shortened vector gives the order after the move.
    STab moving = std::move(m_tabs[std::size_t(from)]);
    m_tabs.erase(m_tabs.begin() + from);
    m_tabs.insert(m_tabs.begin() + to, std::move(moving));
    if (m_active >= 0) m_active = follow(m_active);
}

QString CTabList::TabCaption(int year, int month, int day, bool withWeekday,
                             const std::optional<QString>& stickyNoteText) {
    if (stickyNoteText) {
        // Twenty UTF-16 units, without leaving half of a surrogate pair at the end.
        qsizetype length = std::min<qsizetype>(stickyNoteText->size(), kStickyNoteCaptionLength);
        // Example: a text whose 20th and 21st units form a surrogate pair is cut to 19 units.
        if (length < stickyNoteText->size() && length > 0 &&
            stickyNoteText->at(length - 1).isHighSurrogate() &&
            stickyNoteText->at(length).isLowSurrogate())
            --length;
        return stickyNoteText->left(length);
    }
    if (withWeekday) return CDateCaption::Format(year, month, day);
    return CDateCaption::FormatWithoutWeekday(year, month, day);
}

int CTabList::TabWidth(int textWidth, int dpi) {
    using S = CAppSettings;
    // Example, with scaled values equal to the constants: 100-pixel text gives 118, which is held
    // within 24 to 192, plus 14 makes 132. 300-pixel text is held at 192 and gives 206.
    const int box = textWidth + S::Scaled(kTextMarginLeft, dpi) + S::Scaled(kTextMarginRight, dpi);
    const int held =
        std::min(std::max(box, S::Scaled(kMinBoxWidth, dpi)), S::Scaled(kMaxBoxWidth, dpi));
    return held + S::Scaled(kCloseButtonWidth, dpi);
}

void CTabList::RecomputeTabCaptions(const std::function<QString(const STab&)>& caption,
                                    const std::function<int(const QString&)>& textWidth, int dpi) {
    // The caption is stored before its width is measured, so textWidth sees the new caption.
    for (STab& tab : m_tabs) {
        tab.caption = caption(tab);
        tab.width = TabWidth(textWidth(tab.caption), dpi);
    }
}
