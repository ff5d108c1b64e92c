/*
 * Links one diary date's entry to its window. OnOpenDocument reads the title, weather, colours and
 * body from the store into the window's header and view, and OnSaveDocument writes them back from
 * there. Adding, copying, deleting, rotating, renaming and renumbering attachments go through the
 * store, then reload the list or announce it through attachmentsChanged; renumbering also rewrites
 * the attachment links in the body. OnEdit sets the modified flag and only a successful save
 * clears it; Save writes only while the flag is set, and a read-only store clears it without
 * writing.
 */
#include "shell/diary/lumivanedoc.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "core/richtext/bodyedits.h"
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
#include "core/pictures/qtpicturesupport.h"
#include "core/store/uiport.h"
#include "core/pictures/picturefiles.h"
#include "shell/common/attachmentwork.h"

namespace {

using EIcon = CUiPort::EIcon;

}  // namespace

// Years from 1900 to CCalendar::kLastYear are accepted. Month 0 is a year note and needs day 0,
// and day 0 in a real month is a month note. For example, (2024, 0, 0) passes, (2024, 0, 5) fails,
// and (2024, 2, 30) fails the calendar check.
bool CLumivaneDoc::IsEntryDate(int year, int month, int day) {
    if (year < 1900 || year > CCalendar::kLastYear) return false;
    if (month == 0) return day == 0;
    if (month < 1 || month > 12) return false;
    return day == 0 || CCalendar::IsValidDate(CCalendar::MakeDate(year, month, day));
}

CLumivaneDoc::CLumivaneDoc(CDiaryContext& context, CShellEvents& events, CChildFrame& window)
    : m_context(context), m_events(events), m_window(window) {}

QString CLumivaneDoc::Caption() const { return CDateCaption::Format(m_year, m_month, m_day); }

// A full store hides the change, so Save neither writes nor reports the entry as saved while
// m_modified stays set.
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

// The caption is parsed and checked before anything changes, so an invalid caption leaves the
// window untouched and returns false. ReadEntry answering 0 leaves the header's fields as they
// are. Stored texts are cut to the record's unit limits before they are shown.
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
    // This covers plain-text mode, a missing or empty rich-text record, and rich text that
    // SetBodyRtf refused.
    if (!bodyLoaded) {
        if (const auto text = store.ReadPlainText(Key())) view.SetBodyText(*text);
    }

    LoadAttachments();
    m_context.AddRecentEntry(caption);
    return true;
}

// The stable sort keeps the store's order among equal numbers. The window is told only after the
// list is in number order.
void CLumivaneDoc::LoadAttachments() {
    m_context.SetWaitCursor(true);
    m_attachments = m_context.Store().ListAttachments(Key());
    std::stable_sort(m_attachments.begin(), m_attachments.end(),
                     [](const CAttachmentHeader& a, const CAttachmentHeader& b) { return a.number < b.number; });
    m_context.SetWaitCursor(false);
    m_window.AttachmentsLoaded();
}

void CLumivaneDoc::AfterAttachmentChange() {
    // Every window of the date, this one included, reads the list again on this.
    emit m_events.attachmentsChanged(m_year, m_month, m_day);
}

// Returns how many files were attached; a read-only or closed store, or no paths, gives 0 without
// a wait cursor.
int CLumivaneDoc::AttachFiles(const QStringList& paths, bool copy) {
    CDiaryStore& store = m_context.Store();
    if (m_context.IsReadOnlyStore() || !store.IsOpen() || paths.isEmpty()) return 0;
    int attached = 0;
    m_context.SetWaitCursor(true);
    // The pictures that fit under the limit are scaled on the other cores meanwhile.
    CQtPictureSupport* pictures = CQtPictureSupport::InstalledOn(store);
    // Preparing ahead pays only for several files and room for more than one. mid(0, room) passes
    // just the first `room` paths. For example, 5 paths with room 3 prepare 3 of them.
    const qsizetype room = AttachmentWork::kMaxAttachments - qsizetype(store.ListAttachments(Key()).size());
    if (pictures && paths.size() > 1 && room > 1) {
        // A maximum side of 0 means the store's default side is used.
        const std::uint32_t side = store.GetMaxPictureSide() ? store.GetMaxPictureSide() : CDiaryStore::kDefaultMaxPictureSide;
        pictures->PrepareAhead(paths.mid(0, room), store.GetShrinkPictures(), side, copy);
    }
    for (const QString& path : paths) {
        const auto present = store.ListAttachments(Key());
        // The count is read again for every file because each successful add fills a place.
        if (int(present.size()) >= AttachmentWork::kMaxAttachments) {
            m_context.Ui().Warn(StrId::TooManyAttachments);
            break;
        }
        // The store has shown why a file was not attached; the next one is tried.
        if (store.AddAttachment(path, Key(), AttachmentWork::NextNumber(m_context, Key()), nullptr, copy))
            ++attached;
    }
    // The prepared pictures are dropped after the loop, whether it ran to the end or broke at the
    // limit.
    if (pictures) pictures->DropPreparedAhead();
    m_context.SetWaitCursor(false);
    if (attached > 0) AfterAttachmentChange();
    return attached;
}

int CLumivaneDoc::AttachDroppedFiles(const QStringList& paths) {
    return AttachFiles(AttachmentWork::SortDroppedPaths(paths));
}

bool CLumivaneDoc::AttachClipboardPicture(const QMimeData& mime) {
    // The picture goes through a file in the temporary folder, so without that folder nothing is
    // attempted.
    if (m_context.IsReadOnlyStore() || m_context.TemporaryFolder().isEmpty()) return false;
    const auto file = PictureFiles::SaveClipboardPicture(mime, m_context.Now(), m_context.TemporaryFolder());
    if (!file) return false;
    const bool attached = AttachFiles({*file}, /*copy=*/false) == 1;
    // The temporary file is removed whether or not it was attached; copy=false hands the store
    // that file rather than a copy.
    QFile::remove(*file);
    return attached;
}

int CLumivaneDoc::CopyAttachmentsFrom(const std::vector<SAttachmentRef>& sources) {
    CDiaryStore& store = m_context.Store();
    if (m_context.IsReadOnlyStore() || !store.IsOpen()) return 0;
    int copied = 0;
    for (const SAttachmentRef& s : sources) {
        if (int(store.ListAttachments(Key()).size()) >= AttachmentWork::kMaxAttachments) {
            m_context.Ui().Warn(StrId::TooManyAttachments);
            break;
        }
        const CDateKey from = CDateKey::Day(s.year, s.month, s.day);
        CAttachmentHeader header;
        // A source that no longer exists in the store is skipped without a message.
        if (store.FindAttachment(from, s.number, &header, true) == 0) continue;
        // Through a file of ours under the stored name; the picture steps leave a picture
        // that was stored already as it is, and the rotation goes with it.
        const QString path = AttachmentWork::ExtractForProgram(m_context, from, s.number);
        if (path.isEmpty()) continue;
        const std::uint32_t number = AttachmentWork::NextNumber(m_context, Key());
        if (store.AddAttachment(path, Key(), number)) {
            ++copied;
            // Rotation is applied only after the add succeeded, under the number the copy was
            // given.
            if (header.rotation != 0)
                (void)AttachmentWork::RotateStoredPicture(m_context, Key(), number, header.rotation);
        }
    }
    if (copied > 0) AfterAttachmentChange();
    return copied;
}

// The list is read again after deleting so that `order` holds the remaining numbers in ascending
// order. Renumbering then closes the gaps: deleting 2 from {1,2,3} gives order {1,3} and the
// single move 3->2. RenumberAttachments announces the change itself, hence the early return.
void CLumivaneDoc::DeleteAttachments(const std::vector<std::uint32_t>& numbers, bool renumber) {
    CDiaryStore& store = m_context.Store();
    if (m_context.IsReadOnlyStore() || !store.IsOpen() || numbers.empty()) return;
    for (std::uint32_t n : numbers) (void)store.DeleteAttachment(Key(), n);
    LoadAttachments();
    if (renumber) {
        std::vector<std::uint32_t> order;
        for (const CAttachmentHeader& h : m_attachments) order.push_back(h.number);
        (void)RenumberAttachments(order);
        return;
    }
    AfterAttachmentChange();
}

void CLumivaneDoc::RotateAttachments(const std::vector<std::uint32_t>& numbers, int turns) {
    if (m_context.IsReadOnlyStore()) return;
    bool any = false;
    // The call comes before `|| any`, so a success on an earlier number cannot skip rotating the
    // later ones.
    for (std::uint32_t n : numbers) any = AttachmentWork::RotateStoredPicture(m_context, Key(), n, turns) || any;
    if (any) AfterAttachmentChange();
}

bool CLumivaneDoc::RenameAttachment(std::uint32_t number, const QString& newName) {
    if (m_context.IsReadOnlyStore()) return false;
    const bool ok = m_context.Store().RenameAttachment(Key(), number, newName);
    if (ok) AfterAttachmentChange();
    return ok;
}

// order[i] becomes number i + 1, and entries already in place are left alone. With order {3,1,2},
// the moves are 3->1, 1->2 and 2->3. Parking turns them into 10003, 10001 and 10002, and the
// second pass sets 1, 2 and 3. `&& ok` comes last so that every step runs even after a failure;
// the thumbnail results are not counted.
bool CLumivaneDoc::RenumberAttachments(const std::vector<std::uint32_t>& order) {
    CDiaryStore& store = m_context.Store();
    if (m_context.IsReadOnlyStore() || !store.IsOpen()) return false;
    constexpr std::uint32_t kParked = 10000;
    bool ok = true;
    // First every record to a number no attachment has, then each to its new number, so
    // that exchanged numbers never meet.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t old = order[i];
        if (old == i + 1) continue;
        moves.emplace_back(old, std::uint32_t(i + 1));
    }
    for (const auto& [old, now] : moves) {
        const std::uint64_t pos = store.FindAttachment(Key(), old);
        ok = pos != 0 && store.SetRecordNumber(pos, old + kParked) && ok;
        (void)store.SetThumbnailNumber(Key(), old, old + kParked);
    }
    for (const auto& [old, now] : moves) {
        const std::uint64_t pos = store.FindAttachment(Key(), old + kParked);
        ok = pos != 0 && store.SetRecordNumber(pos, now) && ok;
        (void)store.SetThumbnailNumber(Key(), old + kParked, now);
    }
    RewriteBodyLinks(moves);
    AfterAttachmentChange();
    return ok;
}

// Links are rewritten in two passes through a placeholder. Otherwise a swap such as 3->1 with 1->3
// would turn the new links to 1 back into 3. Both link forms and the bracketed three-digit form
// are covered. The edit block makes the whole rewrite one undo step.
void CLumivaneDoc::RewriteBodyLinks(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& moves) {
    if (moves.empty()) return;
    QTextDocument* text = m_window.View().document();
    auto replaceAll = [text](const QString& from, const QString& to) {
        int count = 0;
        QTextCursor at(text);
        while (true) {
            // find resumes after the text just inserted, so a replacement is never searched again
            // in the same call.
            at = text->find(from, at, QTextDocument::FindCaseSensitively);
            if (at.isNull()) break;
            at.insertText(to);
            ++count;
        }
        return count;
    };
    auto placeholder = [](std::uint32_t n) { return QString::asprintf("##$$%04u$$##", unsigned(n)); };
    QTextCursor block(text);
    block.beginEditBlock();
    int replaced = 0;
    for (const auto& [old, now] : moves) {
        for (bool picture : {true, false})
            replaced += replaceAll(BodyEdits::AttachmentLink(m_year, m_month, m_day, old, picture), placeholder(old));
        replaced += replaceAll(QString::asprintf("【添付画像:%03u】", unsigned(old)), placeholder(old));
    }
    for (const auto& [old, now] : moves) {
        bool isPicture = false;
        // The store already holds the new numbers here, so the new number's name decides whether
        // the link takes the picture form.
        for (const CAttachmentHeader& h : m_context.Store().ListAttachments(Key()))
            if (h.number == now) isPicture = PictureFiles::IsPictureName(h.name);
        replaceAll(placeholder(old), BodyEdits::AttachmentLink(m_year, m_month, m_day, now, isPicture));
    }
    block.endEditBlock();
    // Only the first pass is counted; a body without links to moved attachments stays unmodified.
    if (replaced > 0) OnEdit();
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

    // The title is cut only when there is something to save. The header is updated too, so it
    // shows what was stored.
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
        // The watch lives only for the SaveEntry call, so it reports only a compression message
        // shown during this save.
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
    // Listeners hear of the change only after a successful write.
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
    // With nothing changed this answers true; with a change hidden by a full store it answers
    // false without writing.
    if (!IsModified()) return !m_modified;
    m_kept = true;
    const bool saved = DoFileSave();
    m_window.RepaintHeader();
    return saved;
}

void CLumivaneDoc::SaveWithAnotherDate() {
    if (m_context.IsReadOnlyStore()) return;
    // These queries let the dialog refuse a date that is already open and show which dates hold an
    // entry.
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
    // The entry is written under the new date, and the old date's records stay in the store.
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
    // If no tab carries the old date, the active tab is renamed instead.
    int index = tabs.Find(oldYear, oldMonth, oldDay);
    if (index < 0) index = tabs.Active();
    if (index >= 0) {
        STab& tab = tabs.At(index);
        tab.year = m_year;
        tab.month = m_month;
        tab.day = m_day;
    }
    m_context.RecomputeTabCaptions();
    // OnSaveDocument already announced the new date; this tells the old date's listeners as well.
    emit m_events.entryChanged(oldYear, oldMonth, oldDay);
}

void CLumivaneDoc::OpenNeighbour(bool next) {
    // The flag is static, so a second request from any document while one navigation is running
    // returns at once.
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
