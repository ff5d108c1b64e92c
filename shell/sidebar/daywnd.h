// CDayWnd: the sidebar's scrolling day list, one row per day of the host's year index.
//
// A row shows the day strip (the month's colour band and label), the day number and weekday,
// the entry's title (or its first line of text, or the holiday name) in the entry's title
// colours, a marker for content and small icons for the day's attachments. The list paints
// from the host's index alone (double-buffered, visible rows only) and scrolls smoothly
// toward a target. A click opens the day's entry, a double click keeps it open, the day strip
// offers the month popup and the month note, the right button the date's context menu
// (DayMenus); every command is handed to the host. Attachments can be dragged out. Whenever the
// rows in view change it says so (viewMoved), so that the sidebar keeps the calendar's month in
// step with the list.
//
// The vertical scroll bar is created beside the list in the same parent; whoever lays out the
// list places it. It goes away with the list.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/calendar/yearindex.h"

class CSidebarHost;
class QAction;
class QDrag;
class QMenu;
class QMimeData;
class QTimer;

class CDayWnd : public QWidget {
    Q_OBJECT
public:
    // Unscaled geometry (pixels at 96 dpi).
    static constexpr int kRowHeight = 29;
    static constexpr int kDayStripWidth = 15;
    static constexpr int kWeekdayWidth = 23;
    static constexpr int kWheelRows = 3;      // rows per wheel notch of 120
    static constexpr int kMonthRows = 31;     // the month buttons' step
    static constexpr int kScrollInterval = 10;  // milliseconds per smooth-scroll step
    // The program's own drag format: year, month, day, attachment number (little-endian int32).
    static constexpr const char* kInternalFormat = "application/x-lumivane-internal-format";

    CDayWnd(CSidebarHost& host, QWidget* parent = nullptr);
    ~CDayWnd() override;

    // The list's vertical scroll bar (a sibling in the same parent).
    QScrollBar* ScrollBar() const { return m_scrollBar; }
    // Sizes are scaled for `dpi` (the widget's logical dpi until set).
    void SetDpi(int dpi);
    int Dpi() const { return m_dpi; }
    int RowHeight() const;
    int DayStripWidth() const;
    int WeekdayWidth() const;

    // The host's index was rebuilt: the scroll range is recomputed and the position clamped,
    // hover and selected rows are reset, the thumbnails are decoded afresh.
    void Reload();
    // The index changed in place (a row updated, a flag set): repaint keeping scroll position
    // and selection.
    void Refresh();

    // Scrolling. Every scroll sets a target (clamped to 0..Maximum()) that the position moves
    // to in quarter steps; the operations marked "at once" move the position too.
    void ScrollRows(int rows);              // smooth, by whole rows (the month buttons: ±31)
    void ScrollToTarget(int target);        // smooth, to a pixel offset
    void ScrollToRowLast(int row);          // at once: `row` becomes the last visible row
    void ScrollToTopRow(int row);           // at once: `row` becomes the top row
    void StepScroll();                      // one step of the smooth scroll (the timer's tick)
    bool IsScrolling() const;
    int TopRow() const;                     // the row at the top edge
    // The first and last rows wholly in view (the top row alone while the list is lower than
    // a row); {-1, -1} without rows.
    std::pair<int, int> RowsInView() const;
    int Position() const { return m_position; }
    int Target() const { return m_target; }
    int Maximum() const;

    int SelectedRow() const { return m_selectedRow; }  // -1: none
    int HoverRow() const { return m_hoverRow; }        // -1: none
    // The row at a point of the widget, -1 below the last row.
    int RowAt(const QPoint& pos) const;
    // The rectangle of a row in widget coordinates (it may lie outside the visible area).
    QRect RowRect(int row) const;

    // The text a row shows and its colour: the title in the title colour; else the body line
    // in grey; else the holiday name in light red; else empty.
    struct SRowText {
        QString text;
        QColor colour;
    };
    SRowText TextOfRow(int row) const;

    // The attachment icons a row shows (empty while thumbnails are off), with their boxes in
    // widget coordinates.
    struct SIcon {
        SYearAttachment attachment;
        QRect box;
    };
    std::vector<SIcon> IconsOfRow(int row) const;
    // The tooltip at a point: an attachment icon's name or a visible row's title; empty
    // elsewhere.
    QString ToolTipAt(const QPoint& pos) const;

    // The single click waiting for the double-click time: whether one is pending, and running
    // it now (it does nothing when none is pending).
    bool HasPendingClick() const;
    void FirePendingClick();

    // The picture attachment of a date next to `number` (the picture viewer's neighbour query).
    std::optional<std::uint32_t> NeighbourPicture(int month, int day, std::uint32_t number, bool next) const;

    // The data of an attachment dragged out: the internal format (16 bytes) and, when
    // `filePath` is not empty, the file as a URL for other programs.
    static std::unique_ptr<QMimeData> MimeDataForAttachment(int year, int month, int day, std::uint32_t number,
                                                            const QString& filePath);

    // Hooks set by the sidebar (and by tests).
    // The single click on the day strip: the month popup for `month` at a global point.
    std::function<void(int month, QPoint globalPos)> showMonthMenu;
    // Runs a context menu and returns the chosen action (nullptr: none); default QMenu::exec.
    std::function<QAction*(QMenu& menu, QPoint globalPos)> execMenu;
    // Writes an attachment to a temporary file for dragging out; empty when there is none.
    std::function<QString(int year, int month, int day, std::uint32_t number)> exportAttachmentFile;
    // Runs a drag; default QDrag::exec with the copy action.
    std::function<void(QDrag& drag)> execDrag;

signals:
    // The rows in view changed: the list scrolled (any way, a step of a smooth scroll too) or
    // its height changed.
    void viewMoved();
    // A picture attachment was double-clicked while the internal viewer is in use.
    void attachmentActivated(int year, int month, int day, std::uint32_t number, bool isPicture);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int S(int size) const;
    bool InDayStrip(const QPoint& pos) const { return pos.x() < DayStripWidth(); }
    int Clamp(int offset) const;
    void StartScrollTimer();
    void SyncScrollBar();
    void OnScrollAction(int action);
    void OnSliderReleased();
    int SnapToRow(int offset) const;
    std::optional<SYearAttachment> IconAt(const QPoint& pos) const;
    int MonthOfRowOrLast(int row) const;
    void RunClick();
    void ShowContextMenu(const QPoint& pos, const QPoint& globalPos);
    void StartAttachmentDrag(const SYearAttachment& attachment);
    void SetHoverRow(int row);

    // Painting.
    void PaintList(QPainter& p) const;
    void PaintRowBackground(QPainter& p, int row, const QRect& rect) const;
    void PaintRowContent(QPainter& p, int row, const QRect& rect) const;
    void PaintMonthLabels(QPainter& p, int firstRow, int lastRow) const;
    const QImage& Thumbnail(int month, int day, std::uint32_t number) const;
    QPixmap FileIcon(const QString& name) const;

    CSidebarHost& m_host;
    QPointer<QScrollBar> m_scrollBar;
    QTimer* m_scrollTimer = nullptr;
    QTimer* m_clickTimer = nullptr;
    int m_dpi = 96;
    int m_position = 0;
    int m_target = 0;
    int m_wheelRemainder = 0;
    int m_hoverRow = -1;
    int m_selectedRow = -1;

    // The left button's press.
    bool m_pressed = false;
    QPoint m_pressPoint;
    QPoint m_pressGlobal;
    int m_pressRow = -1;
    int m_pressPosition = 0;
    bool m_pressInStrip = false;
    std::optional<SYearAttachment> m_pressAttachment;
    bool m_dragScrolling = false;
    bool m_moved = false;

    // Thumbnails of the index: the stored bytes by (month, day, number), decoded on first use.
    using ThumbKey = std::tuple<int, int, std::uint32_t>;
    mutable std::map<ThumbKey, QImage> m_thumbImages;
    mutable std::map<QString, QPixmap> m_fileIcons;
};
