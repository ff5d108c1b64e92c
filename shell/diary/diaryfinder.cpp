/*
 * Carries out the find commands for the diary windows. Install wires find, find-next and
 * find-previous to the router. FindNext builds a CSearchQuery from the FIND settings and the
 * stored period, then searches the active window: attachment names, body and title, in an order
 * that depends on the direction. If the window has no further match, it can go on to the store
 * search of an adjacent date. The dialog and the store search are created on first use.
 * m_attachment and m_attachmentWindow carry the last found attachment from call to call, so that
 * repeated finds step through attachment numbers.
 */
#include "shell/diary/diaryfinder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTextCursor>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"
#include "shell/common/commandrouter.h"
#include "shell/common/diarycontext.h"
#include "shell/diary/childframe.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/diary/pictureview.h"

CDiaryFinder::CDiaryFinder(CDiaryContext& context, CCommandRouter& router, QWidget* mainWindow,
                           QObject* parent)
    : QObject(parent), m_context(context), m_router(router), m_mainWindow(mainWindow) {}

CDiaryFinder::~CDiaryFinder() = default;

void CDiaryFinder::Install() {
    // QTextCursor::selectedText marks line breaks with U+2029, so they are turned back into '\n'
    // before the selection fills the dialog's first text.
    m_router.Wire(CmdId::Find, [this] {
        QString selection;
        if (CChildFrame* w = ActiveWindow())
            selection = w->View().textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
        Dialog().Open(selection);
    });
    // Find next and find previous are enabled only while the first find text is non-empty; a
    // second text alone does not enable them.
    auto hasText = [this](QAction& a) { a.setEnabled(!m_context.Settings().findText.isEmpty()); };
    m_router.Wire(CmdId::FindNext, [this] { FindNext(true); }, hasText);
    m_router.Wire(CmdId::FindPrevious, [this] { FindNext(false); }, hasText);
}

CFindDlg& CDiaryFinder::Dialog() {
    // Created on first use with the main window as Qt parent, which owns it; m_dialog is never
    // cleared, so the same dialog is reused.
    if (!m_dialog) m_dialog = new CFindDlg(m_context, *this, m_mainWindow);
    return *m_dialog;
}

CStoreSearch& CDiaryFinder::StoreSearch() {
    // Built over the context's store on first use and kept for the finder's lifetime, so later
    // searches reuse it.
    if (!m_search) m_search = std::make_unique<CStoreSearch>(m_context.Store());
    return *m_search;
}

// The period reaches searches only through the next Options() call; a query already built is not
// changed.
void CDiaryFinder::SetPeriod(const QString& fromKey, const QString& toKey) {
    m_fromKey = fromKey;
    m_toKey = toKey;
}

SSearchOptions CDiaryFinder::Options() const {
    const CAppSettings& s = m_context.Settings();
    SSearchOptions o;
    o.text = s.findText;
    o.text2 = s.findText2;
    o.useAnd = s.findAnd != 0;
    // AND wins over OR: with both settings on, useOr is false, so a query never asks for both.
    o.useOr = s.findOr != 0 && !o.useAnd;
    o.contain = s.findContain != 0;
    o.distinction.matchCase = s.findCase != 0;
    o.distinction.matchWidth = s.findIdentWideChar != 0;
    o.distinction.matchKana = s.findIdentHiragana != 0;
    o.fromKey = m_fromKey;
    o.toKey = m_toKey;
    return o;
}

CChildFrame* CDiaryFinder::ActiveWindow() const {
    CDiaryFrameBase* diary = m_context.ActiveDiary();
    // qobject_cast yields nullptr when the active diary is not a CChildFrame, so such a frame
    // counts as no window.
    return diary ? qobject_cast<CChildFrame*>(diary) : nullptr;
}

void CDiaryFinder::FindNext(bool down) {
    const CSearchQuery query(Options());
    // An empty query ends the command silently, without the not-found message.
    if (query.IsEmpty()) return;
    CChildFrame* window = ActiveWindow();
    std::optional<CDateKey> current;
    if (window) {
        if (FindInWindow(*window, query, down)) return;
        // A findOverDay of 0 stops at the end of the window; any other value continues in the
        // store from this window's date.
        if (m_context.Settings().findOverDay == 0) {
            m_context.Ui().ShowMessage(StrId::TextNotFound, {}, CUiPort::EIcon::Information);
            return;
        }
        // Without a window, current stays empty, so the store search gets no starting date.
        current = window->Doc().Key();
    }
    m_context.SetWaitCursor(true);
    const std::optional<SSearchHit> hit = StoreSearch().FindAdjacent(query, current, down);
    m_context.SetWaitCursor(false);
    if (!hit) {
        m_context.Ui().ShowMessage(StrId::TextNotFound, {}, CUiPort::EIcon::Information);
        return;
    }
    ShowHit(*hit, query, down);
}

bool CDiaryFinder::FindInWindow(CChildFrame& window, const CSearchQuery& query, bool down) {
    const auto& attachments = window.Doc().Attachments();
    QWidget* focus = QApplication::focusWidget();
    const bool headerActive = focus && window.Header().isAncestorOf(focus);
    CPictureView& pane = window.Pictures();
    const bool paneActive = focus && (focus == &pane || pane.isAncestorOf(focus));
    // The position among the attachments: the pane's focused cell while the pane is the
    // active one, else the attachment found last in this window.
    std::uint32_t lastFound = m_attachmentWindow == &window ? m_attachment : 0;
    // The focused cell overrides the remembered attachment, so the next find continues from
    // whichever cell the user focused; 0 means no focused cell.
    if (paneActive && pane.FocusedNumber() != 0) lastFound = pane.FocusedNumber();
    QTextCursor cursor = window.View().textCursor();

    // Going down with after set, numbers at or below lastFound are skipped: with lastFound 3 and
    // attachments 1 to 5, it tries 4, then 5. Going up, numbers at or above lastFound are skipped
    // unless lastFound is 0, when every attachment is tried from the end. The first matching name
    // is shown and ends the search.
    auto findAttachment = [&](bool after) -> bool {
        // In number order after (before) the one found last.
        if (down) {
            for (const CAttachmentHeader& a : attachments) {
                if (after && a.number <= lastFound) continue;
                if (query.Match(a.name) >= 0) return ShowAttachment(window, a.number);
            }
        } else {
            for (auto it = attachments.rbegin(); it != attachments.rend(); ++it) {
                if (lastFound != 0 && it->number >= lastFound) continue;
                if (query.Match(it->name) >= 0) return ShowAttachment(window, it->number);
            }
        }
        return false;
    };

    if (down) {
        // Attachment names come before the body only when the header or pane has focus or an
        // attachment was found last; otherwise the search starts in the body below its selection.
        if ((headerActive || paneActive || lastFound != 0) && findAttachment(true)) return true;
        // Cleared before the body search, so a pass that found no further attachment no longer
        // counts as being among the attachments.
        m_attachment = 0;
        return FindInBody(window, query, cursor.selectionEnd(), true);
    }
    // Upwards nothing lies before the title; the body counts from its selection unless an
    // attachment was found last.
    QLineEdit* title = window.Header().TitleField();
    // With the title focused, nothing lies above it in this window, so the search leaves the
    // window.
    if (title && focus == title) return false;
    // After an attachment was found, going up continues with the earlier attachments and then the
    // title, skipping the body.
    if (lastFound == 0 && FindInBody(window, query, cursor.selectionStart(), false)) return true;
    if (findAttachment(false)) return true;
    m_attachment = 0;
    return FindInTitle(window, query);
}

bool CDiaryFinder::ShowAttachment(CChildFrame& window, std::uint32_t number) {
    m_attachment = number;
    m_attachmentWindow = &window;
    // Selected alone, focused and scrolled into view, the pane the active one.
    (void)window.Pictures().SelectAttachment(number);
    return true;
}

bool CDiaryFinder::FindInBody(CChildFrame& window, const CSearchQuery& query, qsizetype from,
                              bool down) {
    CLumivaneView& view = window.View();
    const QString text = view.document()->toPlainText();
    const CSearchQuery::SSpan span = query.FindIn(text, from, down);
    // A negative start means the query found nothing from the given position.
    if (span.start < 0) return false;
    QTextCursor c(view.document());
    // The anchor is set at the match start, then moved with KeepAnchor so exactly span.length
    // characters are selected.
    c.setPosition(int(span.start));
    c.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
    view.setTextCursor(c);
    view.ensureCursorVisible();
    m_attachment = 0;
    window.FocusBody();
    return true;
}

bool CDiaryFinder::FindInTitle(CChildFrame& window, const CSearchQuery& query) {
    // A note has no title row to search.
    if (window.Doc().IsNote()) return false;
    QLineEdit* title = window.Header().TitleField();
    if (!title) return false;
    const CSearchQuery::SSpan span = query.FindIn(title->text(), 0, true);
    if (span.start < 0) return false;
    window.Header().FocusTitle();
    title->setSelection(int(span.start), int(span.length));
    return true;
}

void CDiaryFinder::ShowHit(const SSearchHit& hit, const CSearchQuery& query, bool down) {
    const CDateKey& k = hit.key;
    // If the date cannot be opened, nothing more happens and no message is shown.
    if (!m_context.OpenDiary(k.year(), k.month(), k.day(), false)) return;
    CChildFrame* window = ActiveWindow();
    // The active window must be the hit's date; if opening left another window active, nothing is
    // selected.
    if (!window || !window->Doc().IsDate(k.year(), k.month(), k.day())) return;
    m_attachment = 0;
    // A title hit that cannot be selected again in the field falls through to the body search
    // below.
    if (hit.place == CSearchQuery::kTitlePlace) {
        if (FindInTitle(*window, query)) return;
    } else if (hit.place >= CSearchQuery::kFirstAttachmentPlace) {
        (void)ShowAttachment(*window, std::uint32_t(hit.place - CSearchQuery::kFirstAttachmentPlace));
        return;
    }
    // A body: from its start going down, from its end going up.
    const qsizetype from = down ? 0 : window->View().document()->toPlainText().size();
    (void)FindInBody(*window, query, from, down);
}

void CDiaryFinder::ShowListHit(const SSearchHit& hit, bool showMatch) {
    const CDateKey& k = hit.key;
    // Without showMatch, only the date is opened and nothing is selected.
    if (!showMatch) {
        (void)m_context.OpenDiary(k.year(), k.month(), k.day(), false);
        return;
    }
    // With showMatch, the match is searched downwards from the start of the body, using the
    // current options.
    ShowHit(hit, CSearchQuery(Options()), true);
}
