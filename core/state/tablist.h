// CTabList: the application's tab list, one tab per open diary window, in display order.
//
// A tab names an entry by its date (year, month, day; day 0 is a month note, month and day
// 0 a year note) and is found by that date. It carries the caption it shows, its width in
// pixels and whether it is pinned. The list keeps which tab is active and which is the first
// one shown when the strip scrolls. The active index follows its tab through removal and
// reordering; the first visible index keeps its tab when a tab before it closes and stays
// put when tabs are reordered, so the strip does not jump.
// At most 100 tabs exist at a time.
//
// Contract on failure: Add returns -1 when 100 tabs exist; Find returns -1 when no tab has
// the date. Indexes passed to At, Remove and Move must be valid (checked by
// assertions); SetActive and SetFirstVisible clamp to the list.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct STab {
    int year = 0, month = 0, day = 0;
    QString caption;
    int width = 0;
    bool pinned = false;
};

class CTabList {
public:
    static constexpr int kMaxTabs = 100;
    // A sticky note's text shows on the tab cut to this many characters.
    static constexpr int kStickyNoteCaptionLength = 20;
    // Tab geometry at 96 dpi: the text's margins, the narrowest and widest text box, and
    // the room for the close button.
    static constexpr int kTextMarginLeft = 8;
    static constexpr int kTextMarginRight = 10;
    static constexpr int kMinBoxWidth = 24;
    static constexpr int kMaxBoxWidth = 192;
    static constexpr int kCloseButtonWidth = 14;

    int Count() const { return int(m_tabs.size()); }
    const STab& At(int i) const;
    STab& At(int i);

    // The active tab; -1 when the list is empty.
    int Active() const { return m_active; }
    // Clamped to the list (-1 when it is empty).
    void SetActive(int i);
    // The first tab shown when not all fit; 0 when the list is empty.
    int FirstVisible() const { return m_firstVisible; }
    // Clamped to the list (0 when it is empty).
    void SetFirstVisible(int i);

    // The index of the tab of the date; -1 when none.
    int Find(int year, int month, int day) const;
    // Appends a tab for the date and returns its index; -1 when 100 tabs exist. The
    // caption and width are left for the caller (RecomputeTabCaptions); the first tab
    // added to an empty list becomes the active one.
    int Add(int year, int month, int day);
    // Removes tab i. The active index keeps pointing at the same tab; when tab i was the
    // active one, the tab that takes its place (or the new last one) becomes active.
    // FirstVisible moves back with the tabs before it and stays inside the list.
    void Remove(int i);
    // Moves tab `from` to index `to` (the order after the move). The active index follows
    // its tab; the first visible index stays, so the strip does not scroll.
    void Move(int from, int to);

    // The caption of a tab: the sticky note's text cut to its first 20 characters (UTF-16
    // units; a surrogate pair that the cut would split is left out whole) when given; otherwise
    // "%04d年%02d月%02d日" for a day, followed by "(曜)" when `withWeekday`; "%04d年%02d月" for a
    // month note; "%04d年" for a year note.
    static QString TabCaption(int year, int month, int day, bool withWeekday,
                              const std::optional<QString>& stickyNoteText);
    // The width of a tab whose caption is `textWidth` pixels wide: the text with its
    // margins, held between the narrowest and widest box, plus the close button; every
    // constant scaled to `dpi` by itself (CAppSettings::Scaled).
    static int TabWidth(int textWidth, int dpi);

    // For every tab: caption = caption(tab); width = TabWidth(textWidth(caption), dpi).
    void RecomputeTabCaptions(const std::function<QString(const STab&)>& caption,
                              const std::function<int(const QString&)>& textWidth, int dpi);

private:
    std::vector<STab> m_tabs;
    int m_active = -1;
    int m_firstVisible = 0;
};
