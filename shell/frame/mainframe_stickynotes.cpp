// The main frame's sticky notes: the list of note windows, their making, removing and loading,
// their placement against the main window, their blinking and transparency, and the commands
// of their popup.
#include <QGuiApplication>
#include <QMenu>

#include "core/calendar/calendar.h"
#include "core/calendar/titlestyles.h"
#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/state/tablist.h"
#include "core/store/diarystore.h"
#include "core/store/entryrecord.h"
#include "core/store/uiport.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/shellevents.h"
#include "shell/dialogs/husendlg.h"
#include "shell/dialogs/tagcolordlg.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/sidebar/daybar.h"
#include "shell/sidebar/tagwnd.h"

#ifdef LUMIVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

using EIcon = CUiPort::EIcon;

// Shown once per process: the first failed note write says that notes may not be saved.
bool g_noteWriteFailureShown = false;

#ifdef LUMIVANE_HAVE_XCB
// An X server shows window opacity only while a compositing manager owns _NET_WM_CM_S<n>.
bool X11CompositorRunning() {
    // Without the native X11 interface or its connection, no compositor is assumed.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // Only the selection for screen 0 is checked.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(0);
    // only_if_exists is 0, so the atom is interned even if it does not exist yet.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(name.size()), name.constData());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!atom) return false;
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    // xcb replies are allocated by xcb and released with free.
    free(atom);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, ownerCookie, nullptr);
    if (!owner) return false;
    // An owner of XCB_NONE means no compositing manager is running.
    const bool running = owner->owner != XCB_NONE;
    free(owner);
    return running;
}
#endif

}  // namespace

// windows and cocoa always report translucency, xcb depends on a compositor, and every other
// platform reports none.
bool CMainFrame::TranslucentWindowsAvailable() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("windows") || platform == QLatin1String("cocoa")) return true;
#ifdef LUMIVANE_HAVE_XCB
    if (platform == QLatin1String("xcb")) return X11CompositorRunning();
#endif
    // Off-screen and minimal platforms show nothing translucent; Wayland gives no opacity
    // to a program's own top-level windows.
    return false;
}

// After this, the next failed note write shows its warning again.
void CMainFrame::ForgetNoteWriteFailure() { g_noteWriteFailureShown = false; }

// Linear search of the open note windows, returning the first match or null.
CTagWnd* CMainFrame::StickyNote(int year, int month, int day) const {
    const CDateKey key = CDateKey::Day(year, month, day);
    for (CTagWnd* note : m_notes)
        if (note->Key() == key) return note;
    return nullptr;
}

bool CMainFrame::HasStickyNote(int year, int month, int day) const {
    if (StickyNote(year, month, day)) return true;
    // A record beyond the hundred windows still belongs to its date.
    const CDiaryStore& store = m_app.Store();
    // With the store closed, a date without a window counts as having no note.
    return store.IsOpen() && store.ReadStickyNote(CDateKey::Day(year, month, day)) != 0;
}

std::optional<QString> CMainFrame::StickyNoteText(int year, int month, int day) const {
    // Only open note windows give text, so a record beyond the window limit gives none.
    if (const CTagWnd* note = StickyNote(year, month, day)) return note->Record().text;
    return std::nullopt;
}

CTagWnd* CMainFrame::AddNoteWindow(const CDateKey& key, const CStickyNoteRecord& record) {
    // The window is parented to the frame, and the list keeps the order used for layout.
    auto* note = new CTagWnd(*this, key, record, this);
    m_notes.push_back(note);
    // Opacity depends on the settings, the note's own record and whether translucency is
    // available.
    note->ApplyOpacity(CStickyNoteLayout::NoteOpacity(m_app.Settings(), record, m_translucency));
    return note;
}

bool CMainFrame::CreateStickyNote(int year, int month, int day) {
    if (ReadOnly()) return false;
    CDiaryStore& store = m_app.Store();
    const CDateKey key = CDateKey::Day(year, month, day);
    CEntryRecord entry;
    // The note takes the title of the day's entry, or an empty title if there is no entry.
    const QString title = store.ReadEntry(key, &entry) != 0 ? entry.title : QString();
    // At kMaxNotes windows nothing is created and the user is warned.
    if (int(m_notes.size()) >= CStickyNoteLayout::kMaxNotes) {
        m_app.Ui().ShowMessage(StrId::TooManyStickyNotes, {}, EIcon::Warning);
        return false;
    }
    const CStickyNoteRecord record =
        CStickyNoteLayout::NewNote(m_app.Settings(), title, year, month, day, frameGeometry().left());
    CTagWnd* note = AddNoteWindow(key, record);
    // Order: place, store, then update the tab captions.
    LayoutStickyNotes();
    SaveNote(*note);
    RecomputeTabCaptions();
    return true;
}

bool CMainFrame::RemoveStickyNote(int year, int month, int day) {
    CDiaryStore& store = m_app.Store();
    const CDateKey key = CDateKey::Day(year, month, day);
    // The store record is deleted only when the store is open and holds one. A failed delete keeps
    // the window.
    if (store.IsOpen() && store.ReadStickyNote(key) != 0 && !store.DeleteStickyNote(key)) {
        m_app.Ui().ShowMessage(StrId::DiskWriteFailed, {}, EIcon::Warning);
        return false;
    }
    const auto it = std::find_if(m_notes.begin(), m_notes.end(), [&key](CTagWnd* n) { return n->Key() == key; });
    if (it != m_notes.end()) {
        CTagWnd* note = *it;
        // The later notes move up one place.
        m_notes.erase(it);
        note->hide();
        // The note may be in its own popup's handler.
        note->deleteLater();
    }
    // The remaining notes are laid out again, closing the gap.
    LayoutStickyNotes();
    RecomputeTabCaptions();
    return true;
}

// Windows are hidden and their deletion deferred, while the list empties at once.
void CMainFrame::CloseStickyNotes() {
    for (CTagWnd* note : m_notes) {
        note->hide();
        note->deleteLater();
    }
    m_notes.clear();
}

// Existing windows are always closed first. With the store closed, no notes are loaded and the
// method returns before layout.
void CMainFrame::LoadStickyNotes(bool writeBack) {
    CloseStickyNotes();
    const CDiaryStore& store = m_app.Store();
    if (!store.IsOpen()) return;
    CDateKey key;
    CStickyNoteRecord record;
    // Each search starts one position past the record just read.
    for (std::uint64_t pos = store.NextStickyNote(0, &key, &record); pos != 0;
         pos = store.NextStickyNote(pos + 1, &key, &record)) {
        // The list holds a hundred; further records stay in the store untouched.
        if (int(m_notes.size()) >= CStickyNoteLayout::kMaxNotes) break;
        AddNoteWindow(key, record);
    }
    LayoutStickyNotes();
    // With writeBack set, each loaded note is written back to the store.
    if (writeBack)
        for (CTagWnd* note : m_notes) SaveNote(*note);
    RecomputeTabCaptions();
}

CStickyNoteLayout::SEdges CMainFrame::NoteReference() const {
    // The client rectangle is turned into edges: left 100 with width 800 gives right 900.
    const QRect client = geometry();
    return CStickyNoteLayout::ReferenceRect(
        frameGeometry().top(), {client.left(), client.top(), client.left() + client.width(), client.top() + client.height()});
}

void CMainFrame::LayoutStickyNotes() {
    const CStickyNoteLayout::SEdges reference = NoteReference();
    // Notes are still moved while the main window is hidden, maximised or minimised, but they stay
    // hidden.
    const bool hidden = !isVisible() || isMaximized() || isMinimized();
    for (CTagWnd* note : m_notes) {
        const CStickyNoteRecord& r = note->Record();
        // Each note is placed from its own size, side and position against the reference edges.
        note->move(CStickyNoteLayout::Place(reference, note->NoteSize(), r.side, int(r.position)));
        if (hidden) note->hide();
        else if (!note->isVisible()) note->show();
    }
}

void CMainFrame::ApplyNoteOpacity() {
    for (CTagWnd* note : m_notes)
        note->ApplyOpacity(CStickyNoteLayout::NoteOpacity(m_app.Settings(), note->Record(), m_translucency));
}

void CMainFrame::BlinkStickyNotes() {
    // The real local date: the day-change hour does not shift the blink period.
    const QDate today = m_app.Now().date();
    // Every note shares the frame's single blink phase.
    for (CTagWnd* note : m_notes) note->SetBlinkPhase(m_blinkPhase, today);
}

bool CMainFrame::NotesReadOnly() const { return ReadOnly(); }

int CMainFrame::NoteDpi() const { return m_app.Dpi(); }

void CMainFrame::SaveNote(CTagWnd& note) {
    // Nothing is written while the store is read-only, and a successful write is silent.
    if (ReadOnly()) return;
    if (m_app.Store().WriteStickyNote(note.Key(), note.Record())) return;
    // The note stays on screen with its new state.
    if (g_noteWriteFailureShown) return;
    g_noteWriteFailureShown = true;
    m_app.Ui().ShowMessage(StrId::StickyNotesNotSaved, {}, EIcon::Warning);
}

void CMainFrame::LayoutNotes() { LayoutStickyNotes(); }

// Record first, then layout (size or side may move the note), then save, opacity and tab captions.
void CMainFrame::TakeOverNote(CTagWnd& note, const CStickyNoteRecord& record) {
    note.SetRecord(record);
    LayoutStickyNotes();
    SaveNote(note);
    note.ApplyOpacity(CStickyNoteLayout::NoteOpacity(m_app.Settings(), note.Record(), m_translucency));
    RecomputeTabCaptions();
}

void CMainFrame::EditStickyNote(CTagWnd& note) {
    if (ReadOnly()) return;
    const CAppSettings& s = m_app.Settings();
    // The rate is editable only when translucency is available, transparency is set to 1 and it is
    // not applied to all notes.
    const bool rateEditable = m_translucency && s.tagTransparent == 1 && s.tagTransparentSetAll == 0;
    CHusenDlg dialog(note.Record(), rateEditable, m_app.Settings(), m_app.Ui(), this);
    dialog.SetBlinkPhase(m_blinkPhase);
    // While open, the dialog follows blink phase changes; the connection ends when the dialog is
    // destroyed.
    connect(&m_app.Events(), &CShellEvents::blinkPhaseChanged, &dialog, &CHusenDlg::SetBlinkPhase);
    if (dialog.exec() != QDialog::Accepted) return;
    // The note may have been removed while the dialog was open.
    if (std::find(m_notes.begin(), m_notes.end(), &note) == m_notes.end()) return;
    TakeOverNote(note, dialog.Result());
}

void CMainFrame::NoteCommand(CTagWnd& note, int command) {
    const CDateKey key = note.Key();
    switch (command) {
    case CmdId::StickyNoteOpenEntry:
        (void)OpenDiary(key.year(), key.month(), key.day(), true);
        break;
    case CmdId::StickyNoteRemove:
        if (!ReadOnly()) (void)RemoveStickyNote(key.year(), key.month(), key.day());
        // The day bar reloads even when nothing was removed. m_sideBar is dereferenced without a
        // check.
        if (CDayBar* bar = m_sideBar->findChild<CDayBar*>()) bar->ReloadYear();
        break;
    case CmdId::SidebarToEntry:
        // Moves the sidebar's day bar to the note's date.
        if (CDayBar* bar = m_sideBar->findChild<CDayBar*>()) bar->ShowMonth(key.year(), key.month(), key.day());
        break;
    case CmdId::StickyNoteSettings:
        EditStickyNote(note);
        break;
    default:
        // Style command numbers are assumed consecutive from Style1 to Style10. Each one gives
        // fixed text and background colours, which replace the note's own.
        if (command >= CmdId::Style1 && command <= CmdId::Style10 && !ReadOnly()) {
            const STitleColours colours = TitleStyles::StyleColours(command);
            CStickyNoteRecord record = note.Record();
            record.textColour = colours.text;
            record.backColour = colours.background;
            TakeOverNote(note, record);
        }
        break;
    }
}

void CMainFrame::WireStickyNoteCommands() {
    // The tab menu's items act on the active diary's date.
    WireDiary(CmdId::AttachStickyNote, [this](CDiaryFrameBase& diary) {
        // Both paths return true; a date that already has a note gets nothing new.
        if (HasStickyNote(diary.Year(), diary.Month(), diary.Day())) return true;
        (void)CreateStickyNote(diary.Year(), diary.Month(), diary.Day());
        if (CDayBar* bar = m_sideBar->findChild<CDayBar*>()) bar->ReloadYear();
        return true;
    }, [this](QAction& a, CDiaryFrameBase& diary) {
        // Enabled only on a writable store and for a date with no note in a window or in the
        // store.
        a.setEnabled(!ReadOnly() && !HasStickyNote(diary.Year(), diary.Month(), diary.Day()));
    });
    WireDiary(CmdId::RemoveStickyNote, [this](CDiaryFrameBase& diary) {
        (void)RemoveStickyNote(diary.Year(), diary.Month(), diary.Day());
        if (CDayBar* bar = m_sideBar->findChild<CDayBar*>()) bar->ReloadYear();
        return true;
    }, [this](QAction& a, CDiaryFrameBase& diary) {
        // Enabled only on a writable store and for a date that has a note.
        a.setEnabled(!ReadOnly() && HasStickyNote(diary.Year(), diary.Month(), diary.Day()));
    });
}
