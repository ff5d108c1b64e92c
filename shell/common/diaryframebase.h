// CDiaryFrameBase: what the rest of the shell needs of a diary window.
//
// Each open day entry, month note or year note is one of these inside the main window's
// client area. The frame saves and closes them through this interface (closing all, closing
// all others, before a data command), the command router hands the active one to the
// commands a diary window takes, and the sidebar and the tab strip read their dates and
// modified state; the diary document and its views fill it in. It owns nothing.
//
// Contract on failure: SaveDiary and CloseDiary answer false and leave the window as it was.
#pragma once

#include <QMdiSubWindow>

class CDiaryFrameBase : public QMdiSubWindow {
    Q_OBJECT
public:
    using QMdiSubWindow::QMdiSubWindow;

    virtual int Year() const = 0;
    virtual int Month() const = 0;  // 0 for a year note
    virtual int Day() const = 0;    // 0 for a month or year note
    virtual bool IsModified() const = 0;
    // Saves the entry (nothing to do when unmodified); false when it could not be saved,
    // in which case the window keeps its text and stays modified.
    [[nodiscard]] virtual bool SaveDiary() = 0;
    // Closes the window without saving. A window holding text that could not be saved asks
    // the user first; false when the user kept it open.
    virtual bool CloseDiary() = 0;
    // Repaints the header with its tab strip.
    virtual void RepaintHeader() {}
    // Makes the body editor the active pane and gives it the focus.
    virtual void FocusBody() {}
};
