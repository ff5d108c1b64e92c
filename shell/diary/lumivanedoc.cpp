#include "shell/diary/lumivanedoc.h"

#include <QLineEdit>
#include <algorithm>

#include "core/resources/stringids.h"
#include "shell/common/diarycontext.h"
#include "shell/common/shellevents.h"
#include "shell/dialogs/shelldialogs.h"
#include "core/state/tablist.h"
#include "shell/diary/childframe.h"
#include "core/calendar/datecaption.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivaneview.h"
#include "core/calendar/calendar.h"
#include "core/store/diarystore.h"
#include "core/store/entryrecord.h"
#include "core/store/messagewatch.h"
#include "core/store/uiport.h"

namespace {

using EIcon = CUiPort::EIcon;

}  // namespace

bool CLumivaneDoc::IsEntryDate(int year, int month, int day) {
    if (year < 1900 || year > CCalendar::kLastYear) return false;
    if (month == 0) return day == 0;
    if (month < 1 || month > 12) return false;
    return day == 0 || CCalendar::IsValidDate(CCalendar::MakeDate(year, month, day));
}

CLumivaneDoc::CLumivaneDoc(CDiaryContext& context, CShellEvents& events, CChildFrame& window)
    : m_context(context), m_events(events), m_window(window) {}

QString CLumivaneDoc::Caption() const { return CDateCaption::Format(m_year, m_month, m_day); }

bool CLumivaneDoc::IsModified() const { return m_modified && !m_context.Store().IsStoreFull(); }

void CLumivaneDoc::OnEdit() {
    m_kept = true;
    m_modified = true;
    m_window.RepaintHeader();
}

void CLumivaneDoc::SetDate(int year, int month, int day) {
    m_year = year;
    m_month = month;
    m_day = day;
    m_note = day == 0;
}

bool CLumivaneDoc::OnOpenDocument(const QString& caption) {
    const CDateCaption::SDate date = CDateCaption::Parse(caption);
    if (!IsEntryDate(date.year, date.month, date.day)) return false;
    SetDate(date.year, date.month, date.day);
    m_window.ApplyDate();

    CDiaryStore& store = m_context.Store();
    CHeadView& header = m_window.Header();
    CEntryRecord entry;
    if (store.ReadEntry(Key(), &entry) != 0) {
        header.SetTitle(entry.title.left(CEntryRecord::kTitleUnits));
        header.SetWeather(entry.weather.left(CEntryRecord::kWeatherUnits));
        header.SetColours(entry.colours);
    }

    CLumivaneView& view = m_window.View();
    bool bodyLoaded = false;
    if (!m_context.PlainTextMode()) {
        // A rich-text record that cannot be read falls back to the plain text.
        if (const auto rtf = store.ReadRichText(Key()); rtf && !rtf->isEmpty())
            bodyLoaded = view.SetBodyRtf(*rtf);
    }
    if (!bodyLoaded) {
        if (const auto text = store.ReadPlainText(Key())) view.SetBodyText(*text);
    }

    LoadAttachments();
    m_context.AddRecentEntry(caption);
    return true;
}

void CLumivaneDoc::LoadAttachments() {
    m_context.SetWaitCursor(true);
    m_attachments = m_context.Store().ListAttachments(Key());
    std::stable_sort(m_attachments.begin(), m_attachments.end(),
                     [](const CAttachmentHeader& a, const CAttachmentHeader& b) { return a.number < b.number; });
    m_context.SetWaitCursor(false);
}

bool CLumivaneDoc::OnSaveDocument() {
    CHeadView& header = m_window.Header();
    CLumivaneView& view = m_window.View();
    CDiaryStore& store = m_context.Store();

    SEntryContent content;
    // A note shows no title row, but its fields hold the title and weather read from its
    // record (an import can put them there); they are written back with the note.
    content.entry.title = header.Title();
    content.entry.weather = header.Weather();
    content.entry.colours = header.Colours();
    content.plainText = view.BodyText();
    if (!m_context.PlainTextMode()) content.richText = view.BodyRtf();

    if (!content.IsEmpty() && content.entry.title.size() > CEntryRecord::kTitleUnits) {
        content.entry.title.truncate(CEntryRecord::kTitleUnits);
        header.SetTitle(content.entry.title);
        m_context.Ui().ShowMessage(StrId::TitleTooLong, {}, EIcon::Warning);
    }

    // The store writes the new version before it frees the old one, so a failed save
    // leaves the entry as it was last saved; an empty entry removes the day's records.
    bool saved = false;
    bool compressionFailed = false;
    {
        const CMessageWatch watch(store);
        saved = store.SaveEntry(Key(), content);
        compressionFailed = watch.Shown(StrId::CompressFailed);
    }
    if (!saved) {
        // The store has said why when a body could not be compressed or the write was
        // refused for the store's size; a refused write is ours to tell.
        if (!compressionFailed && !store.IsStoreFull())
            m_context.Ui().ShowMessage(StrId::DiskWriteFailed, {}, EIcon::Warning);
        return false;
    }
    emit m_events.entryChanged(m_year, m_month, m_day);
    return true;
}

bool CLumivaneDoc::DoFileSave() {
    if (!OnSaveDocument()) return false;
    m_modified = false;
    return true;
}

bool CLumivaneDoc::Save() {
    if (m_context.IsReadOnlyStore()) {
        m_modified = false;
        return true;
    }
    if (!IsModified()) return !m_modified;
    m_kept = true;
    const bool saved = DoFileSave();
    m_window.RepaintHeader();
    return saved;
}

void CLumivaneDoc::SaveWithAnotherDate() {
    if (m_context.IsReadOnlyStore()) return;
    CShellDialogs::FDateQuery isOpen = [this](int y, int m, int d) {
        for (CDiaryFrameBase* diary : m_context.DiaryWindows())
            if (diary->Year() == y && diary->Month() == m && diary->Day() == d) return true;
        return false;
    };
    CShellDialogs::FDateQuery hasEntry = [this](int y, int m, int d) {
        return m_context.Store().ReadEntry(CDateKey::Day(y, m, d)) != 0;
    };
    const auto chosen = m_context.Dialogs().DateChange({m_year, m_month, m_day}, std::move(isOpen), std::move(hasEntry),
                                                      m_context.Ui(), &m_window);
    if (!chosen || !IsEntryDate(chosen->year, chosen->month, chosen->day)) return;
    // The dialog refuses an open date; a scripted or stale answer must not give two windows
    // of one date.
    for (CDiaryFrameBase* diary : m_context.DiaryWindows())
        if (diary != &m_window && diary->Year() == chosen->year && diary->Month() == chosen->month &&
            diary->Day() == chosen->day)
            return;

    const int oldYear = m_year, oldMonth = m_month, oldDay = m_day;
    // The attachments stay with the old date in the store.
    m_attachments.clear();
    SetDate(chosen->year, chosen->month, chosen->day);
    if (!OnSaveDocument()) {
        // Nothing was written under the new date: the window goes on showing the old one.
        SetDate(oldYear, oldMonth, oldDay);
        LoadAttachments();
        return;
    }
    // Reading the entry back under its new date loads that date's attachments.
    (void)OnOpenDocument(Caption());
    m_modified = false;

    CTabList& tabs = m_context.Tabs();
    int index = tabs.Find(oldYear, oldMonth, oldDay);
    if (index < 0) index = tabs.Active();
    if (index >= 0) {
        STab& tab = tabs.At(index);
        tab.year = m_year;
        tab.month = m_month;
        tab.day = m_day;
    }
    m_context.RecomputeTabCaptions();
    emit m_events.entryChanged(oldYear, oldMonth, oldDay);
}

void CLumivaneDoc::OpenNeighbour(bool next) {
    if (s_navigating) return;
    s_navigating = true;
    const CDiaryStore& store = m_context.Store();
    const std::uint64_t pos = next ? store.NextRecordByDate(Key()) : store.PreviousRecordByDate(Key());
    if (pos != 0) {
        if (const SIndexEntry* entry = store.Index().At(pos))
            (void)m_context.OpenDiary(entry->key.year(), entry->key.month(), entry->key.day(), false);
    }
    s_navigating = false;
}
