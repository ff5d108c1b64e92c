// CCalenderCtl: the sidebar's month calendar ("月間カレンダ").
//
// It paints the host's displayed month from the host's year index: a title band with the
// year (left half) and the month (right half) and four arrow buttons (previous / next year,
// previous / next month), a header with the weekday names, and six week rows of day cells
// coloured by weekday, holiday and the day's own title colours, with marker triangles for
// content, the last clicked cell and today tinted, the current entry framed and blinking
// days following the host's blink phase. A press on a day opens it; a press on the title
// band's halves pops the month or year choice; a click on the empty cells below the header
// moves a month back (upper part) or forward; right clicks pop the day, month and year
// context menus, whose commands go back to the host. It owns nothing but its selection and
// hover state; everything else is read from the host when painting.
//
// All sizes are for 96 dpi and scaled by the dpi given (CAppSettings::Scaled).
#pragma once

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "core/resources/commandids.h"

class CSidebarHost;
class QAction;
class QMenu;
class QPainter;
class QToolButton;
struct SDayRow;

class CCalenderCtl : public QWidget {
    Q_OBJECT
public:
    // Unscaled geometry.
    static constexpr int kTitleHeight = 18;
    static constexpr int kHeaderBottom = 36;  // the weekday header runs from the title to here
    static constexpr int kRowHeight = 18;
    static constexpr int kWeekRows = 6;
    static constexpr int kHeight = 150;
    static constexpr int kArrowWidth = 25;
    static constexpr int kArrowHeight = 20;
    static constexpr int kArrowTop = 1;
    static constexpr int kPreviousMonthLimit = 72;  // a click above this goes a month back
    static constexpr int kMarkerSize = 6;

    // Commands of the arrow buttons.
    static constexpr int kPreviousYearId = CmdId::CalendarPreviousYear;
    static constexpr int kNextYearId = CmdId::CalendarNextYear;
    static constexpr int kPreviousMonthId = CmdId::CalendarPreviousMonth;
    static constexpr int kNextMonthId = CmdId::CalendarNextMonth;

    // Colours (tests check painted pixels against them).
    static constexpr QRgb kBackground = 0xFFFFFFFF;
    static constexpr QRgb kYearHalf = 0xFFD7F0FF;      // RGB(215,240,255)
    static constexpr QRgb kHoverHalf = 0xFFE6FFFF;     // RGB(230,255,255)
    static constexpr QRgb kHolidayCell = 0xFFFFE6E6;   // RGB(255,230,230): Sunday or holiday
    static constexpr QRgb kSaturdayCell = 0xFFF6F6FF;  // RGB(246,246,255)
    static constexpr QRgb kSundayName = 0xFFFF0000;
    static constexpr QRgb kMarker = 0xFF808080;
    static constexpr QRgb kCurrentFrame = 0xFF404040;
    static constexpr int kClickedTint = 25;  // taken off the red component of the clicked cell
    static constexpr int kTodayTint = 40;    // taken off red and green of today's cell

    enum class EHalf { kNone, kYear, kMonth };

    CCalenderCtl(CSidebarHost& host, QWidget* parent = nullptr);

    // The screen's dots per inch (96 unless set); lays the buttons out again.
    void SetDpi(int dpi);
    int Dpi() const { return m_dpi; }
    int Scaled(int size) const;

    // The left edges of the seven columns in a usable width `width` (the client width − 2)
    // and the right edge of the last: [0] = 0, [7] = width. Each column takes the remaining
    // width divided by the columns left (integer division), so the remainder goes right.
    static std::array<int, 8> ColumnEdges(int width);
    // The week row (0..5) and column (0 = Sunday .. 6) of `day` in a month whose first day
    // falls on `firstWeekday`: the row counts the Saturdays before the day.
    static int WeekRowOf(int day, int firstWeekday) { return (firstWeekday + day - 1) / 7; }
    static int ColumnOf(int day, int firstWeekday) { return (firstWeekday + day - 1) % 7; }

    // The cell of `day` of the displayed month (an empty rectangle for a day the month does
    // not have) and the day at a point (nothing outside the cells of the month's days).
    QRect CellRect(int day) const;
    std::optional<int> DayAt(const QPoint& pos) const;
    // Which half of the title band a point lies in (kNone below it).
    EHalf HalfAt(const QPoint& pos) const;
    // The tooltip of a day cell: the title, "\r\n" and the holiday name when the day has a
    // title, otherwise the holiday name alone (empty when neither).
    QString ToolTipOf(int day) const;

    // The background a day cell is painted with (before blinking inverts it) and its text.
    QRgb CellBackground(int day) const;
    QRgb CellTextColour(int day) const;

    // The cell last pressed (a date of any month; tinted while its month is shown).
    std::optional<QDate> SelectedDay() const { return m_selected; }
    EHalf HoverHalf() const { return m_hover; }

    // Runs a command of the arrows, of the month and year popups or one of the sidebar's own
    // year commands (CmdId::SidebarPreviousYear, CmdId::SidebarNextYear, CmdId::ThisYear,
    // CmdId::ThisMonth, which do what their popup twins do); a year item names the
    // year of its place in a popup with `yearMenuBase` (by default the base of the popup for
    // the displayed year). False for a command it does not know.
    bool RunCommand(int command, std::optional<int> yearMenuBase = std::nullopt);

    QToolButton* ArrowButton(int command) const;

    // Shows a popup at a global point and returns the chosen action (nullptr for none).
    // Defaults to QMenu::exec; tests replace it to choose an item without a modal loop.
    std::function<QAction*(QMenu&, QPoint)> execMenu;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Repaints after the host's index, month or blink phase changed.
    void Refresh();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct SMonth {
        int year;
        int month;
        int days;
        int firstWeekday;
    };
    SMonth Displayed() const;
    int Middle() const { return width() / 2; }
    // The index row of a day of the displayed month, nullptr when it has none.
    const SDayRow* RowOf(int day) const;

    void LayoutButtons();
    void PaintTitle(QPainter& painter);
    void PaintHeader(QPainter& painter);
    void PaintDay(QPainter& painter, int day);

    QAction* Exec(QMenu& menu, const QPoint& globalPos);
    void PopMonthMenu(const QPoint& globalPos);
    void PopYearMenu(const QPoint& globalPos);
    void PopDateMenu(const QPoint& pos, const QPoint& globalPos);

    void MoveMonth(int delta);
    void MoveYear(int delta);

    CSidebarHost& m_host;
    int m_dpi = 96;
    std::array<QToolButton*, 4> m_arrows{};
    std::optional<QDate> m_selected;
    EHalf m_hover = EHalf::kNone;
    std::optional<QPoint> m_pressPoint;
    bool m_pressHitDay = false;
};
