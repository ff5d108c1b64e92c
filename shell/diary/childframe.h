// CChildFrame: the diary window of one entry inside the main window.
//
// A splitter of four rows, top to bottom: the header (tab strip and title row), the picture
// pane row (height 0 until it shows pictures), the body editor and the banner row (always
// 0). The window owns its document and connects the views to it: user changes mark it
// modified and kept; the body or a header field losing the focus saves it, and so do a
// colour change and closing the window. The document's date decides the header's layout:
// a month or year note has no title row. Title colours written to the store elsewhere (the
// sidebar) reach the header through CShellEvents::entryColoursChanged.
//
// Contract on failure: a window whose save failed stays open with its text; closing a window
// whose text is not in the store asks first (Yes drops the text, No keeps the window).
#pragma once

#include <memory>

#include "shell/common/diaryframebase.h"

class CCommandRouter;
class CDiaryContext;
class CHeadView;
class CLumivaneDoc;
class CLumivaneView;
class CPictureView;
class CShellEvents;
class QSplitter;

class CChildFrame : public CDiaryFrameBase {
    Q_OBJECT
public:
    // Row indexes of the splitter.
    enum ERow { kHeaderRow, kPictureRow, kBodyRow, kBannerRow };

    CChildFrame(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CLumivaneDoc& Doc() { return *m_doc; }
    const CLumivaneDoc& Doc() const { return *m_doc; }
    CHeadView& Header() { return *m_header; }
    CLumivaneView& View() { return *m_view; }
    CPictureView& Pictures() { return *m_pictures; }
    QSplitter& Splitter() { return *m_splitter; }

    // The header and the row heights for the document's date (a note has no title row).
    void ApplyDate();
    // The splitter's rows: the header at its height, the picture pane at its height (0
    // without attachments), the banner row at 0, the body taking the rest.
    void LayoutRows();
    // The document read its attachment list: the picture pane follows.
    void AttachmentsLoaded();

    // CDiaryFrameBase
    int Year() const override;
    int Month() const override;
    int Day() const override;
    bool IsModified() const override;
    bool SaveDiary() override;
    bool CloseDiary() override;
    void RepaintHeader() override;
    void FocusBody() override;

    // CmdId::CloseWindow: saves when modified, then closes; false when the window stayed open.
    bool CloseWindow();
    // Saves when the document is modified and the store can still take it (the focus and
    // deactivation triggers).
    void SaveIfModified();
    // The entry's title colours as the store has them now, shown in the header (a colour
    // change written by someone else); nothing for another date or an unsaved entry.
    void ReloadColours(int year, int month, int day);

signals:
    // The window is closing for good (its document ends).
    void windowClosing(CChildFrame* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ConnectViews();
    // Asks before dropping text that is not in the store; true when the window may close.
    bool MayDropUnsavedText();

    CDiaryContext& m_context;
    std::unique_ptr<CLumivaneDoc> m_doc;
    QSplitter* m_splitter = nullptr;
    CHeadView* m_header = nullptr;
    CPictureView* m_pictures = nullptr;
    CLumivaneView* m_view = nullptr;
    QWidget* m_bannerRow = nullptr;
    bool m_closing = false;
    bool m_closeAllowed = false;
};
