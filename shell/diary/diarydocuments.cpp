/*
 * Keeps the open diary windows, one per date, in step with the tab list, and wires the commands
 * that the active window takes. OpenDiary is the way in: it closes windows nobody kept, finds or
 * builds the window for the date, then selects its tab and places the focus. A window's
 * windowClosing signal comes back through OnCloseDocument, which drops the tab and activates the
 * one that takes its place. The area's activation changes reach OnWindowActivated, which saves the
 * window left behind through m_lastActive. A header tab click passes its date in m_handedOver to
 * the TabOpenDate command, which uses it once.
 */
#include "shell/diary/diarydocuments.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTextCursor>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandrouter.h"
#include "shell/common/commandtable.h"
#include "shell/common/diarycontext.h"
#include "shell/common/shellevents.h"
#include "core/state/tablist.h"
#include "shell/diary/childframe.h"
#include "core/calendar/datecaption.h"
#include "shell/diary/diaryprinter.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/diary/pictureview.h"
#include "core/calendar/calendar.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"

namespace {

using EAnswer = CUiPort::EAnswer;
using EIcon = CUiPort::EIcon;

// The questions of a delete, by entry kind: the entry itself, its attachments, its sticky note.
struct SDeleteQuestions {
    // String ids, asked in this order by DeleteEntry: the entry first, then its attachments, then
    // its sticky note.
    int entry, attachments, stickyNote;
};
// DeleteEntry picks one set by the date's zero parts: a non-zero day takes the day set, else a
// non-zero month the month-note set, else the year-note set.
constexpr SDeleteQuestions kDayQuestions{StrId::AskDeleteEntry, StrId::AskDeleteEntryAttachments, StrId::AskDeleteEntryStickyNote};
constexpr SDeleteQuestions kMonthQuestions{StrId::AskDeleteMonthNote, StrId::AskDeleteMonthNoteAttachments, StrId::AskDeleteMonthNoteStickyNote};
constexpr SDeleteQuestions kYearQuestions{StrId::AskDeleteYearNote, StrId::AskDeleteYearNoteAttachments, StrId::AskDeleteYearNoteStickyNote};

// Gives null for any diary frame that is not a CChildFrame, so every caller tests the result
// before use.
CChildFrame* AsWindow(CDiaryFrameBase& diary) { return qobject_cast<CChildFrame*>(&diary); }

// The line field of the window that has the focus, if any (title or weather).
QLineEdit* FocusedField() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

// Counts only the view's own focus; with a header field or the picture pane focused this is false.
bool BodyHasFocus(CChildFrame& window) { return window.View().hasFocus(); }

}  // namespace

// The print setup is created once here and lives as long as this object, so a setup chosen in the
// dialog carries over to every later print and preview.
CDiaryDocuments::CDiaryDocuments(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_events(events),
      m_router(router),
      m_printSetup(std::make_unique<CDiaryPrinter::CSetup>()) {}

CDiaryDocuments::~CDiaryDocuments() = default;

// The area reports null when no sub-window is active, and the cast gives null for a foreign
// sub-window; either way OnWindowActivated only saves the window left behind.
void CDiaryDocuments::Install() {
    connect(&m_context.DiaryArea(), &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { OnWindowActivated(qobject_cast<CChildFrame*>(w)); });
    // Body commands are wired after these; the picture commands they end with wrap update rules
    // wired by both.
    WireCommands();
    WireBodyCommands();
}

// Only the context's diary windows that are CChildFrames are returned, in the context's order.
QList<CChildFrame*> CDiaryDocuments::Windows() const {
    QList<CChildFrame*> windows;
    for (CDiaryFrameBase* diary : m_context.DiaryWindows())
        if (auto* w = AsWindow(*diary)) windows.append(w);
    return windows;
}

// Linear scan; the first window whose document holds the date wins, and null means none is open.
CChildFrame* CDiaryDocuments::Find(int year, int month, int day) const {
    for (CChildFrame* w : Windows())
        if (w->Doc().IsDate(year, month, day)) return w;
    return nullptr;
}

CChildFrame* CDiaryDocuments::Active() const {
    CDiaryFrameBase* diary = m_context.ActiveDiary();
    return diary ? AsWindow(*diary) : nullptr;
}

QWidget* CDiaryDocuments::MainWindow() const { return m_context.DiaryArea().window(); }

CLumivaneDoc* CDiaryDocuments::OpenDiary(int year, int month, int day, bool pin) {
    // An invalid date is refused before any window, tab or previous-date record changes.
    if (!CLumivaneDoc::IsEntryDate(year, month, day)) return nullptr;
    // The previous date is recorded only when switching away to another date, so reopening the
    // active date leaves it as it was.
    if (CChildFrame* active = Active(); active && !active->Doc().IsDate(year, month, day))
        m_context.SetPreviousDiary(active->Year(), active->Month(), active->Day());

    // Windows that nobody kept give way to the new date.
    for (CChildFrame* w : Windows())
        if (!w->Doc().Kept() && !w->Doc().IsDate(year, month, day)) (void)w->CloseWindow();

    // CloseWindow may leave a window open (a failed save, or No to dropping text); the loop above
    // ignores that and carries on.
    CTabList& tabs = m_context.Tabs();
    CChildFrame* window = Find(year, month, day);
    const bool existed = window != nullptr;
    if (!existed) {
        // The limit only stops a date with no tab yet: with kMaxTabs tabs open, a new date shows
        // CannotOpenMore and returns null, while a date that already has a tab still opens.
        if (tabs.Find(year, month, day) < 0 && tabs.Count() >= CTabList::kMaxTabs) {
            m_context.Ui().ShowMessage(StrId::CannotOpenMore, {}, EIcon::Warning);
            return nullptr;
        }
        // windowClosing is connected before the document loads, so a window closed after a failed
        // load still goes through OnCloseDocument.
        window = new CChildFrame(m_context, m_events, m_router);
        connect(window, &CChildFrame::windowClosing, this, [this](CChildFrame* w) { OnCloseDocument(*w); });
        ConnectHeader(*window);
        m_context.DiaryArea().addSubWindow(window);
        // On a failed load the modified flag is cleared so CloseDiary closes without a save or a
        // question, and nothing has yet been added to the tabs.
        if (!window->Doc().OnOpenDocument(CDateCaption::Format(year, month, day))) {
            window->Doc().SetModifiedFlag(false);
            (void)window->CloseDiary();
            return nullptr;
        }
        // The flag is cleared after the initial update too, so whatever loading and the first
        // update set does not count as a user change.
        window->View().InitialUpdate();
        // A new window starts unmodified; an open one keeps what it has not saved yet.
        window->Doc().SetModifiedFlag(false);
    }

    // An existing tab is reused, otherwise one is appended; either way it becomes the active tab.
    int index = tabs.Find(year, month, day);
    if (index < 0) index = tabs.Add(year, month, day);
    tabs.SetActive(index);
    // Pinning sets Kept, which spares the window from the close-unkept loop on later opens;
    // without pin an existing Kept state is left alone.
    if (pin) {
        window->Doc().SetKept(true);
        tabs.At(index).pinned = true;
    }
    window->showMaximized();
    m_context.DiaryArea().setActiveSubWindow(window);
    // Captions are recomputed before the header scrolls, so it scrolls to the tab as now labelled.
    m_context.RecomputeTabCaptions();
    window->Header().ScrollToActiveTab();
    window->Header().ClearTabHover();
    emit m_events.diaryWindowsChanged();

    // Only a new window gets its rows laid out and the focus placed; an already open window keeps
    // its focus.
    if (!existed) {
        window->LayoutRows();
        // The title takes the focus only for a day entry when the setting is 1; month and year
        // notes have no title row, so their body gets it.
        if (window->Doc().Day() != 0 && m_context.Settings().etcFirstFocusTitle == 1)
            window->Header().TitleField()->setFocus(Qt::OtherFocusReason);
        else
            window->FocusBody();
    }
    return &window->Doc();
}

void CDiaryDocuments::ConnectHeader(CChildFrame& window) {
    CHeadView& header = window.Header();
    // The click is not opened directly: the date is stored and the TabOpenDate command run, which
    // reads and clears it.
    connect(&header, &CHeadView::tabActivated, this, [this](int y, int m, int d) {
        m_handedOver = {y, m, d};
        (void)m_router.Commands().Run(CmdId::TabOpenDate);
    });
    connect(&header, &CHeadView::tabCloseRequested, this, [this](int y, int m, int d) {
        // A tab whose date has no open window is left as it is.
        if (CChildFrame* w = Find(y, m, d)) (void)w->CloseWindow();
    });
    connect(&header, &CHeadView::pinToggled, this, [this](int index) {
        const CTabList& tabs = m_context.Tabs();
        // The index comes from the header and is checked against the tab list before use.
        if (index < 0 || index >= tabs.Count()) return;
        const STab& tab = tabs.At(index);
        // The window's Kept follows the tab's pinned state as the tab list now has it.
        if (CChildFrame* w = Find(tab.year, tab.month, tab.day)) w->Doc().SetKept(tab.pinned);
    });
}

void CDiaryDocuments::OnWindowActivated(CChildFrame* window) {
    // The window left behind is saved, as when its body loses the focus.
    if (m_lastActive && m_lastActive != window) m_lastActive->SaveIfModified();
    // m_lastActive is a QPointer, so a destroyed window leaves null here rather than a dangling
    // pointer.
    m_lastActive = window;
    if (!window) return;
    CTabList& tabs = m_context.Tabs();
    const int index = tabs.Find(window->Year(), window->Month(), window->Day());
    // Headers are repainted only when the active tab actually changes, and all of them, since each
    // shows the tab strip.
    if (index >= 0 && index != tabs.Active()) {
        tabs.SetActive(index);
        for (CChildFrame* w : Windows()) w->RepaintHeader();
    }
}

void CDiaryDocuments::OnCloseDocument(CChildFrame& window) {
    CTabList& tabs = m_context.Tabs();
    const int index = tabs.Find(window.Year(), window.Month(), window.Day());
    if (index >= 0) tabs.Remove(index);
    // Cleared so a later activation does not try to save the window being closed.
    if (m_lastActive == &window) m_lastActive = nullptr;
    m_context.RecomputeTabCaptions();
    // After the removal the tab list names the active tab; its window is activated unless it is
    // the closing one.
    if (tabs.Count() > 0 && tabs.Active() >= 0) {
        const STab& tab = tabs.At(tabs.Active());
        if (CChildFrame* next = Find(tab.year, tab.month, tab.day); next && next != &window)
            m_context.DiaryArea().setActiveSubWindow(next);
    }
    emit m_events.diaryWindowsChanged();
}

void CDiaryDocuments::DeleteEntry(int year, int month, int day) {
    // A read-only store or an invalid date ends the command before any question is asked.
    if (m_context.IsReadOnlyStore() || !CLumivaneDoc::IsEntryDate(year, month, day)) return;
    CDiaryStore& store = m_context.Store();
    CUiPort& ui = m_context.Ui();
    const CDateKey key = CDateKey::Day(year, month, day);
    const SDeleteQuestions& q = day != 0 ? kDayQuestions : month != 0 ? kMonthQuestions : kYearQuestions;

    // A No to the first question ends the delete with nothing changed.
    if (ui.AskYesNo(q.entry, {CDateCaption::Format(year, month, day)}, true) != EAnswer::Yes) return;
    bool withAttachments = false;
    // The attachment question appears only when FindAttachment(key, 0) gives non-zero; otherwise
    // withAttachments stays false.
    if (store.FindAttachment(key, 0) != 0) {
        const EAnswer answer = ui.AskYesNoCancel(q.attachments, {});
        if (answer == EAnswer::Cancel) return;
        // No deletes the entry but keeps its attachments; Yes deletes both.
        withAttachments = answer == EAnswer::Yes;
    }
    if (m_context.HasStickyNote(year, month, day)) {
        const EAnswer answer = ui.AskYesNoCancel(q.stickyNote, {});
        if (answer == EAnswer::Cancel) return;
        // The note goes with its window, as "付箋を剥がす" takes it.
        if (answer == EAnswer::Yes && !m_context.RemoveStickyNote(year, month, day)) {
            ui.ShowMessage(StrId::DiskWriteFailed, {}, EIcon::Warning);
            return;
        }
    }
    // The open window goes without a save: what it holds is being deleted.
    if (CChildFrame* w = Find(year, month, day)) {
        // Cleared so CloseDiary neither saves nor asks about text that is being deleted.
        w->Doc().SetModifiedFlag(false);
        (void)w->CloseDiary();
    }
    // A failed delete is only reported; the events and repaints below still run.
    if (!store.DeleteDay(key, withAttachments, false)) ui.ShowMessage(StrId::DiskWriteFailed, {}, EIcon::Warning);
    emit m_events.entryChanged(year, month, day);
    emit m_events.diaryWindowsChanged();
    for (CChildFrame* w : Windows()) w->RepaintHeader();
}

void CDiaryDocuments::WriteOnToday(bool continueWriting) {
    // The date comes from the calendar's logical today for the range setting and the context's
    // clock, not the raw system date.
    const QDate today = CCalendar::LogicalToday(m_context.Settings().etcTodayRange, m_context.Now());
    m_context.SetWaitCursor(true);
    CLumivaneDoc* doc = OpenDiary(today.year(), today.month(), today.day(), true);
    // The wait cursor is turned off whether or not the open succeeded, since OpenDiary returns
    // rather than throws on failure.
    m_context.SetWaitCursor(false);
    // OpenDiary returns the document, so the window is looked up again by the same date.
    CChildFrame* window = doc ? Find(today.year(), today.month(), today.day()) : nullptr;
    if (!window) return;
    m_context.DiaryArea().setActiveSubWindow(window);
    if (continueWriting)
        window->View().ContinueWriting();
    else
        window->View().InsertTimeline();
    window->FocusBody();
}

// ---- Commands ------------------------------------------------------------------------------

void CDiaryDocuments::WireCommands() {
    auto window = [](CDiaryFrameBase& diary) { return AsWindow(diary); };

    m_router.WireDiary(
        CmdId::Save,
        [window](CDiaryFrameBase& d) {
            // Save's result is not checked; a failed save leaves the window modified and Save
            // stays enabled.
            if (CChildFrame* w = window(d)) (void)w->Doc().Save();
            return true;
        },
        [](QAction& a, CDiaryFrameBase& d) { a.setEnabled(d.IsModified()); });
    m_router.WireDiary(CmdId::CloseWindow, [window](CDiaryFrameBase& d) {
        if (CChildFrame* w = window(d)) (void)w->CloseWindow();
        return true;
    });
    m_router.WireDiary(CmdId::SaveAsDate, [window](CDiaryFrameBase& d) {
        if (CChildFrame* w = window(d)) w->Doc().SaveWithAnotherDate();
        return true;
    });
    // With a diary window the neighbours of its entry; without one the frame's first/last.
    for (const auto& [command, next] : {std::pair{CmdId::NextEntry, true}, std::pair{CmdId::PreviousEntry, false}}) {
        // Returns false instead of true when the frame is not a CChildFrame, leaving the command
        // unhandled here.
        m_router.WireDiary(command, [window, next](CDiaryFrameBase& d) {
            CChildFrame* w = window(d);
            if (!w) return false;
            w->Doc().OpenNeighbour(next);
            return true;
        });
    }
    m_router.WireDiary(CmdId::CloseOtherTabs, [this](CDiaryFrameBase& d) {
        (void)m_context.CloseOtherDiaries(d.Year(), d.Month(), d.Day());
        return true;
    });
    m_router.WireDiary(CmdId::DeleteEntry, [this](CDiaryFrameBase& d) {
        DeleteEntry(d.Year(), d.Month(), d.Day());
        return true;
    });
    m_router.Wire(CmdId::TabOpenDate, [this]() {
        // The handed date is taken and cleared before opening, so a second run without a new tab
        // click does nothing.
        if (!m_handedOver) return;
        const CDateCaption::SDate date = *m_handedOver;
        m_handedOver.reset();
        // A refused open (invalid date or tab limit) leaves the focus where it was.
        if (!OpenDiary(date.year, date.month, date.day, false)) return;
        if (CChildFrame* w = Find(date.year, date.month, date.day)) w->FocusBody();
    });
    // The timeline and continue-writing commands are disabled on a read-only store.
    auto writable = [this](QAction& a) { a.setEnabled(!m_context.IsReadOnlyStore()); };
    m_router.Wire(CmdId::AddTimeline, [this]() { WriteOnToday(false); }, writable);
    m_router.Wire(CmdId::ContinueWriting, [this]() { WriteOnToday(true); }, writable);

    // Printing the active body; the printer setup is kept for the following prints.
    m_router.WireDiary(CmdId::Print, [this, window](CDiaryFrameBase& d) {
        if (CChildFrame* w = window(d))
            (void)CDiaryPrinter::Print(*w->View().document(), m_context.Ui(), m_printSetup->Chosen());
        return true;
    });
    m_router.WireDiary(CmdId::PrintPreview, [this, window](CDiaryFrameBase& d) {
        if (CChildFrame* w = window(d)) CDiaryPrinter::Preview(*w->View().document(), MainWindow(), m_printSetup->Chosen());
        return true;
    });
    // Setup edits the kept setup in place, so later Print and PrintPreview runs use it.
    m_router.Wire(CmdId::PrintSetup, [this]() { (void)CDiaryPrinter::Setup(*m_printSetup, MainWindow()); });
}

void CDiaryDocuments::WireBodyCommands() {
    // A body command runs in the active window's body; a field of the header with the focus
    // takes the editing commands itself.
    auto body = [](CDiaryFrameBase& d) -> CLumivaneView* {
        // Null for any frame that is not a CChildFrame; the callers then do nothing.
        CChildFrame* w = AsWindow(d);
        return w ? &w->View() : nullptr;
    };
    auto writableBody = [this](QAction& a, CDiaryFrameBase&) { a.setEnabled(!m_context.IsReadOnlyStore()); };
    // Wraps a body action as a diary handler that skips frames without a body but still returns
    // true.
    auto inBody = [body](std::function<void(CLumivaneView&)> run) {
        return [body, run = std::move(run)](CDiaryFrameBase& d) {
            if (CLumivaneView* v = body(d)) run(*v);
            return true;
        };
    };

    m_router.WireDiary(CmdId::InsertSeparator, inBody([](CLumivaneView& v) { v.InsertSeparator(true); }), writableBody);
    m_router.WireDiary(CmdId::InsertShortSeparator, inBody([](CLumivaneView& v) { v.InsertSeparator(false); }), writableBody);
    m_router.WireDiary(CmdId::InsertDateTime, inBody([](CLumivaneView& v) { v.InsertDateTime(); }), writableBody);
    m_router.WireDiary(CmdId::CopyDiaryLink, inBody([](CLumivaneView& v) { v.CopyDiaryLink(); }));
    for (int command : {CmdId::SearchGoogle, CmdId::SearchYahooJapan, CmdId::SearchBing}) {
        // Each search command is mapped to its service once, here at wiring time; the command is
        // enabled only while the body has a selection.
        const BodyEdits::ESearchService service = *BodyEdits::SearchServiceOfCommand(command);
        m_router.WireDiary(command, inBody([service](CLumivaneView& v) { v.WebSearch(service); }),
                           [body](QAction& a, CDiaryFrameBase& d) {
                               CLumivaneView* v = body(d);
                               a.setEnabled(v && v->textCursor().hasSelection());
                           });
    }

    // CmdId::InsertLineBreak: in the body a line break; in the header the focus moves on.
    m_router.WireDiary(CmdId::InsertLineBreak, [](CDiaryFrameBase& d) {
        // A frame that is not a CChildFrame takes the command as handled without doing anything.
        CChildFrame* w = AsWindow(d);
        if (!w) return true;
        if (BodyHasFocus(*w))
            w->View().InsertLineBreak();
        else
            w->Header().MoveFocusOn();
        return true;
    });
    // CmdId::SwitchTitleBody (F2): between the title and the body; a note keeps the focus in its
    // body.
    m_router.WireDiary(CmdId::SwitchTitleBody, [](CDiaryFrameBase& d) {
        CChildFrame* w = AsWindow(d);
        if (!w) return true;
        if (BodyHasFocus(*w))
            (void)w->Header().FocusTitle();
        else
            w->Header().SwitchToBody();
        return true;
    });

    // Editing commands from the menus: a focused header field first, else the body.
    auto edit = [](std::function<void(QLineEdit&)> field, std::function<void(CLumivaneView&)> run) {
        // The header field is used only when the focused line field lies inside this diary window;
        // a line field focused elsewhere sends the edit to the body.
        return [field = std::move(field), run = std::move(run)](CDiaryFrameBase& d) {
            if (QLineEdit* f = FocusedField(); f && d.isAncestorOf(f))
                field(*f);
            else if (CChildFrame* w = AsWindow(d))
                run(w->View());
            return true;
        };
    };
    // Undo's enabled state follows the body's undo stack only, even while a header field has the
    // focus.
    m_router.WireDiary(CmdId::EditUndo, edit([](QLineEdit& f) { f.undo(); }, [](CLumivaneView& v) { v.undo(); }),
                       [body, this](QAction& a, CDiaryFrameBase& d) {
                           CLumivaneView* v = body(d);
                           a.setEnabled(!m_context.IsReadOnlyStore() && v && v->document()->isUndoAvailable());
                       });
    // Copy and cut need a selection where they would work: the focused header field's, else
    // the body's.
    auto selected = [body](CDiaryFrameBase& d) {
        // The focused field's selection decides when it belongs to this window; otherwise the
        // body's cursor does.
        if (QLineEdit* f = FocusedField(); f && d.isAncestorOf(f)) return f->hasSelectedText();
        CLumivaneView* v = body(d);
        return v && v->textCursor().hasSelection();
    };
    m_router.WireDiary(CmdId::EditCopy, edit([](QLineEdit& f) { f.copy(); }, [](CLumivaneView& v) { v.copy(); }),
                       [selected](QAction& a, CDiaryFrameBase& d) { a.setEnabled(selected(d)); });
    m_router.WireDiary(CmdId::EditCut, edit([](QLineEdit& f) { f.cut(); }, [](CLumivaneView& v) { v.cut(); }),
                       [selected, this](QAction& a, CDiaryFrameBase& d) {
                           a.setEnabled(!m_context.IsReadOnlyStore() && selected(d));
                       });
    m_router.WireDiary(CmdId::EditPaste, edit([](QLineEdit& f) { f.paste(); }, [](CLumivaneView& v) { v.paste(); }),
                       [body, this](QAction& a, CDiaryFrameBase& d) {
                           CLumivaneView* v = body(d);
                           a.setEnabled(!m_context.IsReadOnlyStore() && v && v->CanPaste());
                       });
    m_router.WireDiary(CmdId::EditSelectAll, edit([](QLineEdit& f) { f.selectAll(); }, [](CLumivaneView& v) { v.selectAll(); }));
    // Character formatting of the body's selection (the format bar's buttons and Ctrl+B):
    // each effect goes on unless the whole selection has it already; the colour is the one
    // the format bar's colour button shows (EDIT/SELECTED_COLOR). Plain-text mode and a
    // read-only store take none of it.
    auto formattable = [body](QAction& a, CDiaryFrameBase& d) {
        // Enabled only when the view reports it can format.
        CLumivaneView* v = body(d);
        a.setEnabled(v && v->CanFormat());
    };
    using EEffect = CLumivaneView::EEffect;
    // Each of the four effects toggles through the view.
    for (const auto& [command, effect] : {std::pair{CmdId::Bold, EEffect::kBold}, std::pair{CmdId::Italic, EEffect::kItalic},
                                          std::pair{CmdId::Underline, EEffect::kUnderline},
                                          std::pair{CmdId::StrikeOut, EEffect::kStrikeOut}}) {
        m_router.WireDiary(command, inBody([effect](CLumivaneView& v) { v.ToggleEffect(effect); }), formattable);
    }
    m_router.WireDiary(CmdId::TextColour, inBody([this](CLumivaneView& v) {
                           // The setting is read as packed bytes, low byte red, then green, then
                           // blue: 0x00336699 gives red 153, green 102, blue 51.
                           const auto c = std::uint32_t(m_context.Settings().editSelectedColor);
                           v.SetTextColour(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
                       }),
                       formattable);

    // The platform's find and replace are not used in the body.
    for (int command : {CmdId::EditFind, CmdId::EditReplace}) m_router.Commands().SetIgnored(command);
    // Wired last because it reads and wraps the update rules just wired for copy, paste, select
    // all and F2.
    WirePictureCommands();
}

void CDiaryDocuments::WirePictureCommands() {
    // Attaching from the body, the header, the tab menu and the main menu goes to the pane.
    m_router.WireDiary(CmdId::AttachFile, [](CDiaryFrameBase& d) {
        // Each route to attaching ends in the pane's dialog; the command is disabled on a
        // read-only store.
        if (CChildFrame* w = AsWindow(d)) w->Pictures().AttachWithDialog();
        return true;
    }, [this](QAction& a, CDiaryFrameBase&) { a.setEnabled(!m_context.IsReadOnlyStore()); });
    // While the picture pane has the focus, copy, paste, select all and F2 are its own; the
    // rules wired before apply elsewhere.
    auto focusedPane = [](CDiaryFrameBase& d) -> CPictureView* {
        CChildFrame* w = AsWindow(d);
        if (!w) return nullptr;
        QWidget* focus = QApplication::focusWidget();
        // The pane counts as focused when the focus is the pane itself or any widget inside it.
        return focus && (focus == &w->Pictures() || w->Pictures().isAncestorOf(focus)) ? &w->Pictures() : nullptr;
    };
    // Paste keeps its own id in the pane; copy, select all and F2 map to the pane's commands.
    const std::pair<int, int> paneCommands[] = {{CmdId::EditCopy, CmdId::PicturePaneCopyFiles},
                                                {CmdId::EditPaste, CmdId::EditPaste},
                                                {CmdId::EditSelectAll, CmdId::PicturePaneSelectAll},
                                                {CmdId::SwitchTitleBody, CmdId::PicturePaneRename}};
    for (const auto& [command, paneCommand] : paneCommands) {
        // The existing update rule is captured before rewiring, so the new rule can fall back to
        // it.
        CCommandTable::FUpdate before = m_router.Commands().UpdateRule(command);
        m_router.WireDiary(command, [focusedPane, paneCommand = paneCommand](CDiaryFrameBase& d) {
            CPictureView* pane = focusedPane(d);
            // Without the pane focused the handler runs nothing and returns false.
            if (!pane) return false;
            (void)pane->RunCommand(paneCommand);
            return true;
        }, [focusedPane, before, paneCommand = paneCommand](QAction& a, CDiaryFrameBase& d) {
            // With the pane focused its own state decides; otherwise the earlier rule runs, and if
            // there was none the action's state is left as it is.
            if (CPictureView* pane = focusedPane(d)) a.setEnabled(pane->IsCommandEnabled(paneCommand));
            else if (before) before(a);
        });
    }
}
