// CPictureView: the picture pane, the second row of a diary window.
//
// One cell per attachment of the entry, left to right in attachment-number order: a picture
// shows its pane thumbnail (CDibImage, centred and cropped into a 64 x 46 box), any other
// file the desktop's icon for its name and the name below it. The row is 56 pixels high (at
// 96 DPI) plus the scroll bar when one shows, and 0 while the entry has no attachment. Each
// cell has a tooltip with the name and sizes.
//
// The pane selects (click, Ctrl, Shift, rubber band), moves the focus with the arrow keys,
// opens (double click, Enter, CmdId::OpenWithApp: pictures in the picture viewer through the
// diary context unless ETC/NOUSE_INTERNAL_PICVIEWER is 1, other files with their program
// after they were written into the private temporary folder), and carries out the commands of
// its context menu ("画像VIEW2" on a cell, "画像VIEW3" elsewhere): attach with the file dialog,
// delete (with question StrId::AskDeleteAttachment; the Delete key also numbers the rest
// 1..n again), save, rename (CChangeFilenameDlg), select all, copy as files (with our internal
// format naming them beside), paste files, a picture or attachments of our internal format
// (copied whole from their entry), insert and copy link strings, the three rotations; moving
// the sidebar to the entry (CmdId::SidebarToEntry) and stepping through the diary windows
// (CmdId::NextWindow / CmdId::PreviousWindow, also Ctrl+Tab / Ctrl+Shift+Tab) go to the
// command router. Files dropped on it are attached in sorted order after the last cell, where
// a grey marker shows them landing while they are dragged over; dragging selected cells inside
// the pane reorders them (the marker before the cell under the pointer), and out of it offers
// them as files and as our internal format. The attachment work itself is the document's
// (CLumivaneDoc).
//
// Contract on failure: nothing is written in a read-only store (those commands are greyed or
// removed, drops are refused, no link strings are made); every failure has been shown by the
// store or the document with its message.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/pictures/dibimage.h"
#include "core/store/attachmentheader.h"

class CCommandRouter;
class CDiaryContext;
class CLumivaneDoc;
class QMenu;
class QMimeData;

class CPictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Geometry at 96 DPI.
    static constexpr int kCellLeft = 10;
    static constexpr int kCellStep = 74;
    static constexpr int kBoxWidth = 64;
    static constexpr int kBoxTop = 4;
    static constexpr int kBoxBottom = 50;
    static constexpr int kRowHeight = 56;

    CPictureView(CDiaryContext& context, CCommandRouter& router, CLumivaneDoc& doc, QWidget* parent = nullptr);
    ~CPictureView() override;

    // The splitter gives the row exactly its height, 0 included.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The cells again from the document's list (selection kept by number where it can be).
    void Reload();
    // The row's height: 0 without attachments.
    int PaneHeight() const;

    int Count() const { return int(m_cells.size()); }
    const CAttachmentHeader& Attachment(int index) const { return m_cells[std::size_t(index)].header; }
    // The decoded picture of a cell; nullptr for files and pictures that could not be decoded.
    const CDibImage* Picture(int index) const;
    QString ToolTipOf(int index) const;
    // The picture box of cell `index` in viewport coordinates (scrolled).
    QRect BoxRect(int index) const;
    int CellAt(const QPoint& viewportPos) const;

    bool IsSelected(int index) const { return m_cells[std::size_t(index)].selected; }
    std::vector<std::uint32_t> SelectedNumbers() const;
    int FocusIndex() const { return m_focus; }
    // A click on a cell with the keyboard modifiers of the click.
    void ClickCell(int index, Qt::KeyboardModifiers modifiers);
    void SelectAll();
    void ClearSelection();
    // Selects the attachment `number` alone, makes it the focus, scrolls it into view and
    // gives the pane the keyboard focus (a search match in an attachment name). False when
    // the pane has no such attachment.
    bool SelectAttachment(std::uint32_t number);
    // The number of the focused attachment (0: none).
    std::uint32_t FocusedNumber() const;
    // Where the marker shows dropped or moved cells landing (-1: no marker).
    int DropMarkerIndex() const { return m_dropIndex; }
    // The insertion index for a drop at a viewport point: before the cell under it, or after
    // the last.
    int DropIndexAt(const QPoint& viewportPos) const;

    // ---- Commands ---------------------------------------------------------------------------
    // Runs a command of the pane's menus; false for one the pane does not carry out.
    bool RunCommand(int command);
    // Whether a command applies now (selection, read-only store, clipboard).
    bool IsCommandEnabled(int command) const;
    // The context menu of a cell (true) or of the empty pane.
    std::unique_ptr<QMenu> MakeContextMenu(bool onCell);

    void AttachWithDialog();
    void DeleteSelection(bool renumber);
    void SaveSelection();
    void RenameSelection();
    void RotateSelection(int turns);
    void CopyFiles();
    void Paste();
    void InsertLinks();
    void CopyLinks();
    void OpenFocused();
    // The link strings of the selected attachments, one after the other (empty in a
    // read-only store).
    QString SelectedLinks() const;
    // Moves the selected attachments before the cell `index` (Count(): after the last).
    void MoveSelectionTo(int index);

    // Seams for the dialogs (file dialogs by default).
    std::function<QString(QWidget*, const QString& title, const QString& folder, const QString& filter)> chooseOpenFile;
    std::function<QString(QWidget*, const QString& proposedPath)> chooseSaveFile;
    std::function<std::optional<QString>(const QString& name, QWidget*)> chooseNewName;
    // How a file written for another program is opened (CShellOpen by default).
    std::function<void(const QString& path)> openWithProgram;

signals:
    // The row's height changed (attachments came or went).
    void paneHeightChanged();
    // Link strings to insert into the body at its selection.
    void insertLinksRequested(const QString& links);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct SCell {
        CAttachmentHeader header;
        std::unique_ptr<CDibImage> picture;
        bool selected = false;
    };

    int S(int size) const;
    void UpdateScrollRange();
    void EnsureVisible(int index);
    void SetFocusIndex(int index);
    void UpdateBand(const QPoint& viewportPos);
    void OnBandTimer();
    // The selected attachments written into the temporary folder, as file addresses.
    QList<QUrl> ExtractSelection();
    QMimeData* MakeDragData();
    bool ReadOnly() const;
    bool AnySelectedPicture() const;

    CDiaryContext& m_context;
    CCommandRouter& m_router;
    CLumivaneDoc& m_doc;
    std::vector<SCell> m_cells;
    int m_focus = -1;
    int m_anchor = -1;
    // Mouse state: a press on a selected cell arms a drag; elsewhere a rubber band starts.
    bool m_dragArmed = false;
    int m_dragCell = -1;
    QPoint m_pressPos;
    bool m_banding = false;
    QPoint m_bandStart;  // x in pane coordinates (scrolled), y in the viewport
    QPoint m_lastMouse;
    int m_dropIndex = -1;
    bool m_draggingOut = false;
    QTimer m_bandTimer;
};
