/*
 * Hosts one diary day in a frameless window. A vertical splitter stacks the header, the picture
 * pane, the body view and an empty banner row, all over a CLumivaneDoc that holds the day's data.
 * ConnectViews routes edits, focus changes, drops and link clicks from the views to the doc or the
 * diary context. LayoutRows recomputes the row heights on resize, on a new date and when
 * attachments or the pane height change. Closing goes through CloseWindow or CloseDiary, which
 * save or ask first and then set m_closeAllowed so closeEvent lets the close through and emits
 * windowClosing.
 */
#include "shell/diary/childframe.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QLineEdit>
#include <QSplitter>

#include "core/resources/stringids.h"
#include "shell/common/diarycontext.h"
#include "shell/common/shellevents.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/diary/pictureview.h"
#include "shell/common/attachmentwork.h"
#include "core/store/diarystore.h"
#include "core/store/entryrecord.h"
#include "core/store/uiport.h"

CChildFrame::CChildFrame(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QWidget* parent)
    : CDiaryFrameBase(parent), m_context(context) {
    // With WA_DeleteOnClose the frame is deleted after an accepted close, and closeEvent emits
    // windowClosing before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    // The tab strip in the header names the window; the window has no title bar of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    m_doc = std::make_unique<CLumivaneDoc>(context, events, *this);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(0);
    m_splitter->setChildrenCollapsible(true);
    m_header = new CHeadView(context, events, router, m_splitter);
    m_pictures = new CPictureView(context, router, *m_doc, m_splitter);
    m_view = new CLumivaneView(context, router, m_splitter);
    m_bannerRow = new QWidget(m_splitter);
    m_bannerRow->setObjectName(QStringLiteral("bannerRow"));
    m_bannerRow->setFixedHeight(0);
    // Only the body row gets a stretch factor of 1, so any extra height goes to the body.
    for (int row : {kHeaderRow, kPictureRow, kBodyRow, kBannerRow}) m_splitter->setStretchFactor(row, row == kBodyRow);
    setWidget(m_splitter);
    ConnectViews();
    connect(&events, &CShellEvents::entryColoursChanged, this, &CChildFrame::ReloadColours);
    // Attachments of this window's date changed in the store (here or elsewhere).
    connect(&events, &CShellEvents::attachmentsChanged, this, [this](int year, int month, int day) {
        if (m_doc->IsDate(year, month, day)) m_doc->LoadAttachments();
    });
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::ConnectViews() {
    connect(m_header, &CHeadView::edited, this, [this]() { m_doc->OnEdit(); });
    connect(m_header, &CHeadView::fieldFocusLost, this, [this]() { SaveIfModified(); });
    // A colour chosen in the header is saved at once.
    connect(m_header, &CHeadView::coloursChanged, this, [this]() { (void)m_doc->Save(); });
    connect(m_header, &CHeadView::focusBodyRequested, this, [this]() { FocusBody(); });

    connect(m_view, &CLumivaneView::bodyChanged, this, [this]() { m_doc->OnEdit(); });
    connect(m_view, &CLumivaneView::focusLost, this, [this]() { SaveIfModified(); });
    // The pane's height follows its attachments; its links go into the body.
    connect(m_pictures, &CPictureView::paneHeightChanged, this, &CChildFrame::LayoutRows);
    connect(m_pictures, &CPictureView::insertLinksRequested, this, [this](const QString& links) {
        QTextCursor caret = m_view->textCursor();
        // The links go in at the body's caret, and the moved cursor is set back so the caret ends
        // after them.
        caret.insertText(links);
        m_view->setTextCursor(caret);
        FocusBody();
    });
    // What the body hands over to the attachment side.
    connect(m_view, &CLumivaneView::filesDropped, this, [this](const QStringList& paths) {
        (void)m_doc->AttachDroppedFiles(paths);
    });
    connect(m_view, &CLumivaneView::pictureOffered, this, [this](const QImage& picture) {
        // The picture is wrapped as image data so it takes the same path as a clipboard paste.
        QMimeData mime;
        mime.setImageData(picture);
        (void)m_doc->AttachClipboardPicture(mime);
    });
    connect(m_view, &CLumivaneView::internalAttachmentDropped, this, [this](const QByteArray& records) {
        (void)m_doc->CopyAttachmentsFrom(AttachmentWork::ParseInternalFormat(records));
    });
    connect(m_view, &CLumivaneView::pictureLinkActivated, this, [this](int y, int m, int d, int n) {
        m_context.ShowPicture(y, m, d, std::uint32_t(n));
    });
    connect(m_view, &CLumivaneView::shortPictureLinkActivated, this, [this](int n) {
        m_context.ShowPicture(m_doc->Year(), m_doc->Month(), m_doc->Day(), std::uint32_t(n));
    });
    connect(m_view, &CLumivaneView::fileLinkActivated, this, [this](int y, int m, int d, int n) {
        const QString path = AttachmentWork::ExtractForProgram(m_context, CDateKey::Day(y, m, d), std::uint32_t(n));
        // Nothing opens when extraction gives no path or the picture pane has no openWithProgram
        // handler.
        if (!path.isEmpty() && m_pictures->openWithProgram) m_pictures->openWithProgram(path);
    });
    connect(m_view, &CLumivaneView::focusGained, this, [this]() {
        // The title's selection collapses to its start so the field shows its beginning.
        if (QLineEdit* title = m_header->TitleField()) {
            title->deselect();
            title->setCursorPosition(0);
        }
    });
}

void CChildFrame::ApplyDate() {
    m_header->SetDate(m_doc->Year(), m_doc->Month(), m_doc->Day());
    m_view->SetDate(m_doc->Year(), m_doc->Month(), m_doc->Day());
    LayoutRows();
}

void CChildFrame::LayoutRows() {
    const int header = m_header->PaneHeight();
    const int body = std::max(0, m_splitter->height() - header);
    const int pane = m_pictures->PaneHeight();
    // The header keeps its own height, the pane gets its height, the body gets the rest and the
    // banner gets 0. A 600-pixel splitter with an 80-pixel header and a 120-pixel pane gives 80,
    // 120, 400, 0. A pane taller than the remainder leaves the body at 0.
    m_splitter->setSizes({header, pane, std::max(0, body - pane), 0});
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    CDiaryFrameBase::resizeEvent(event);
    LayoutRows();
}

void CChildFrame::AttachmentsLoaded() {
    m_pictures->Reload();
    LayoutRows();
}

int CChildFrame::Year() const { return m_doc->Year(); }
int CChildFrame::Month() const { return m_doc->Month(); }
int CChildFrame::Day() const { return m_doc->Day(); }
bool CChildFrame::IsModified() const { return m_doc->IsModified(); }

bool CChildFrame::SaveDiary() { return m_doc->Save(); }

void CChildFrame::SaveIfModified() {
    // Skipped while closing, so focus lost as the views go away triggers no further save.
    if (m_closing || !m_doc->IsModified()) return;
    (void)m_doc->Save();
}

bool CChildFrame::MayDropUnsavedText() {
    // No question is asked when nothing is unsaved, when the store is read-only or when saving is
    // switched off; the text is simply dropped.
    if (!m_doc->HasUnsavedText() || m_context.IsReadOnlyStore() || m_context.DoNotSave()) return true;
    return m_context.Ui().AskYesNo(StrId::AskCloseUnsaved, {m_doc->Caption()}, true) == CUiPort::EAnswer::Yes;
}

bool CChildFrame::CloseWindow() {
    // A save that fails leaves the text in the window; the question below decides.
    if (m_doc->IsModified()) (void)m_doc->Save();
    return CloseDiary();
}

bool CChildFrame::CloseDiary() {
    if (!MayDropUnsavedText()) return false;
    m_closing = true;
    // Set before close() so that closeEvent, which runs inside that call, lets the close through.
    m_closeAllowed = true;
    close();
    return true;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Without m_closeAllowed the close is refused and restarted through CloseWindow. CloseWindow
    // saves, asks if needed and calls close() again with the flag set.
    if (!m_closeAllowed) {
        // Closed from elsewhere (the window system): the same way as the close command.
        event->ignore();
        (void)CloseWindow();
        return;
    }
    m_closing = true;
    CDiaryFrameBase::closeEvent(event);
    // Only an accepted close emits windowClosing.
    if (event->isAccepted()) emit windowClosing(this);
}

void CChildFrame::ReloadColours(int year, int month, int day) {
    if (!m_doc->IsDate(year, month, day)) return;
    CEntryRecord entry;
    // The colours are replaced only when the entry could be read; the tabs are repainted either
    // way.
    if (m_context.Store().ReadEntry(CDateKey::Day(year, month, day), &entry) != 0)
        m_header->SetColours(entry.colours);
    RepaintHeader();
}

void CChildFrame::RepaintHeader() { m_header->RepaintTabs(); }

void CChildFrame::FocusBody() {
    m_view->setFocus(Qt::OtherFocusReason);
}
