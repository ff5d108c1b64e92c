/*
 * Draws a one-month calendar: a title row split into a year half and a month half, a weekday
 * header, and a grid of day cells coloured from the host's settings, holidays and year index rows.
 * The year and month shown, like everything else shown, are read from the host on each paint or
 * click, and each move is asked of the host before update() repaints. A press on a day opens its
 * diary, a press on a title half pops a month or year menu, and a context menu request pops a date
 * menu. All menus run through execMenu, which can be replaced.
 */
#include "shell/sidebar/calenderctl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

#include "core/settings/appsettings.h"
#include "core/calendar/calendar.h"
#include "shell/sidebar/daymenus.h"
#include "shell/sidebar/monthyearmenus.h"
#include "shell/sidebar/sidebarhost.h"
#include "core/calendar/yearindex.h"

namespace {

// A stored colour (0x00BBGGRR) as an opaque QRgb.
QRgb FromColorRef(std::uint32_t colour) {
    // Red sits in the low byte: 0x00336699 gives qRgb(0x99, 0x66, 0x33).
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QRgb Inverted(QRgb colour) {
    // Each channel is mirrored, so (10, 200, 255) becomes (245, 55, 0).
    return qRgb(255 - qRed(colour), 255 - qGreen(colour), 255 - qBlue(colour));
}

// The month half's stripe i (0..15): yellow towards white in odd months, green in even ones.
QRgb MonthStripe(int month, int stripe) {
    // Stripe 0 gets 191 and stripe 15 gets 251, so the month half grows lighter towards the bottom
    // of the title.
    const int shade = 191 + 4 * stripe;
    return month % 2 == 1 ? qRgb(255, 255, shade) : qRgb(shade, 255, shade);
}

void PaintMarker(QPainter& painter, const QPoint& corner, int size) {
    // A right triangle with its right angle at corner and legs of size pixels running right and
    // down.
    const QPoint points[3] = {corner, corner + QPoint(size, 0), corner + QPoint(0, size)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(CCalenderCtl::kMarker));
    painter.drawPolygon(points, 3);
    painter.setBrush(Qt::NoBrush);
}

constexpr int kFirstYear = MonthYearMenus::kFirstYear;
constexpr int kLastYear = MonthYearMenus::kLastYear;

}  // namespace

CCalenderCtl::CCalenderCtl(CSidebarHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    // A click takes the focus, so that the sidebar sees it and saves the modified diaries
    // before the click opens or moves anything.
    setFocusPolicy(Qt::ClickFocus);
    // Tracking delivers moves with no button held, which the hover shading of the title halves
    // needs.
    setMouseTracking(true);
    // paintEvent fills the whole rect first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The order fixes the slots of m_arrows, which LayoutButtons places by index: year back at the
    // left edge, year forward just before the middle, month back at the middle, month forward at
    // the right edge.
    const std::array<std::pair<int, Qt::ArrowType>, 4> arrows = {{
        {kPreviousYearId, Qt::LeftArrow},
        {kNextYearId, Qt::RightArrow},
        {kPreviousMonthId, Qt::LeftArrow},
        {kNextMonthId, Qt::RightArrow},
    }};
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        auto* button = new QToolButton(this);
        const int command = arrows[i].first;
        // The command id in the object name is how ArrowButton finds a button again.
        button->setObjectName(QStringLiteral("id%1").arg(command));
        button->setArrowType(arrows[i].second);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, command]() { RunCommand(command); });
        m_arrows[i] = button;
    }
    // The default hook runs the menu modally; Exec falls back to the same call when the hook is
    // emptied.
    execMenu = [](QMenu& menu, QPoint pos) { return menu.exec(pos); };
    SetDpi(96);
}

int CCalenderCtl::Scaled(int size) const { return CAppSettings::Scaled(size, m_dpi); }

void CCalenderCtl::SetDpi(int dpi) {
    // A zero or negative dpi falls back to 96, so Scaled gets a positive value.
    m_dpi = dpi > 0 ? dpi : 96;
    QFont f = font();
    f.setPixelSize(Scaled(12));
    setFont(f);
    LayoutButtons();
    updateGeometry();
    update();
}

QSize CCalenderCtl::sizeHint() const { return {Scaled(264), Scaled(kHeight)}; }

QSize CCalenderCtl::minimumSizeHint() const { return {Scaled(168), Scaled(kHeight)}; }

void CCalenderCtl::Refresh() { update(); }

// Linear search over the four buttons by object name; a command with no arrow gives null.
QToolButton* CCalenderCtl::ArrowButton(int command) const {
    for (QToolButton* button : m_arrows) {
        if (button->objectName() == QStringLiteral("id%1").arg(command)) return button;
    }
    return nullptr;
}

void CCalenderCtl::LayoutButtons() {
    const int w = Scaled(kArrowWidth);
    const int h = Scaled(kArrowHeight);
    const int top = Scaled(kArrowTop);
    const int middle = Middle();
    m_arrows[0]->setGeometry(Scaled(1), top, w, h);
    // Middle() splits the title: the year arrows end there and the month arrows begin there.
    m_arrows[1]->setGeometry(middle - w, top, w, h);
    m_arrows[2]->setGeometry(middle, top, w, h);
    m_arrows[3]->setGeometry(width() - w, top, w, h);
}

void CCalenderCtl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutButtons();
}

// Each column takes an equal share of what is still left, so the remainder falls to the right:
// width 100 gives edges 0, 14, 28, 42, 56, 70, 85, 100, with the last two columns 15 wide. A
// negative width gives all zeros.
std::array<int, 8> CCalenderCtl::ColumnEdges(int width) {
    std::array<int, 8> edges{};
    int used = 0;
    for (int column = 0; column < 7; ++column) {
        edges[column] = used;
        used += std::max(0, width - used) / (7 - column);
    }
    edges[7] = std::max(0, width);
    return edges;
}

CCalenderCtl::SMonth CCalenderCtl::Displayed() const {
    SMonth shown;
    shown.year = m_host.DisplayedYear();
    shown.month = m_host.DisplayedMonth();
    shown.days = CCalendar::DaysInMonth(shown.year, shown.month);
    shown.firstWeekday = CCalendar::WeekdayOf(CCalendar::MakeDate(shown.year, shown.month, 1));
    return shown;
}

const SDayRow* CCalenderCtl::RowOf(int day) const {
    const CYearIndex& index = m_host.Index();
    const SMonth shown = Displayed();
    // The index holds one year; for any other year no day has a row.
    if (index.Year() != shown.year) return nullptr;
    const int row = index.RowOf(shown.month, day);
    if (row < 0 || row >= int(index.Rows().size())) return nullptr;
    return &index.Rows()[std::size_t(row)];
}

QRect CCalenderCtl::CellRect(int day) const {
    const SMonth shown = Displayed();
    // A day outside the month, or a month whose first weekday is negative, gives an empty rect,
    // which PaintDay skips.
    if (day < 1 || day > shown.days || shown.firstWeekday < 0) return {};
    // Columns share width() - 2 and start at x 1, leaving one pixel at each side.
    const std::array<int, 8> edges = ColumnEdges(width() - 2);
    const int column = ColumnOf(day, shown.firstWeekday);
    const int row = WeekRowOf(day, shown.firstWeekday);
    return QRect(1 + edges[column], Scaled(kHeaderBottom) + row * Scaled(kRowHeight),
                 edges[column + 1] - edges[column], Scaled(kRowHeight));
}

std::optional<int> CCalenderCtl::DayAt(const QPoint& pos) const {
    // The title and header rows never hold a day; below them each cell is tested in turn.
    if (pos.y() < Scaled(kHeaderBottom)) return std::nullopt;
    const int days = Displayed().days;
    for (int day = 1; day <= days; ++day) {
        if (CellRect(day).contains(pos)) return day;
    }
    return std::nullopt;
}

CCalenderCtl::EHalf CCalenderCtl::HalfAt(const QPoint& pos) const {
    // Only the title row counts, split at Middle(): the left part is the year, the right part the
    // month.
    if (pos.y() < 0 || pos.y() >= Scaled(kTitleHeight) || pos.x() < 0 || pos.x() >= width()) {
        return EHalf::kNone;
    }
    return pos.x() < Middle() ? EHalf::kYear : EHalf::kMonth;
}

QString CCalenderCtl::ToolTipOf(int day) const {
    const SMonth shown = Displayed();
    if (day < 1 || day > shown.days) return {};
    const QString holiday = m_host.HolidayName(CCalendar::MakeDate(shown.year, shown.month, day));
    const SDayRow* row = RowOf(day);
    // With a row title the tip is the title, a CR LF and the holiday name; otherwise just the
    // holiday name, and an empty text means no tip.
    if (row && !row->title.isEmpty()) return row->title + QStringLiteral("\r\n") + holiday;
    return holiday;
}

QRgb CCalenderCtl::CellBackground(int day) const {
    const SMonth shown = Displayed();
    const QDate date = CCalendar::MakeDate(shown.year, shown.month, day);
    const int column = ColumnOf(day, shown.firstWeekday);
    QRgb background = kBackground;
    // Sundays (column 0) and holidays get the holiday colour; Saturdays get theirs only when the
    // setting is 1.
    if (column == 0 || m_host.IsHoliday(date)) {
        background = kHolidayCell;
    } else if (column == 6 && m_host.Settings().etcEnableSaturdayColor == 1) {
        background = kSaturdayCell;
    }
    const SDayRow* row = RowOf(day);
    // A row with content and its own background overrides the weekday colours.
    const bool ownBackground = row && row->HasContent() && row->colours.hasBackground;
    if (ownBackground) background = FromColorRef(row->colours.background);
    int red = qRed(background);
    int green = qGreen(background);
    // The selected day loses kClickedTint of red, and today loses kTodayTint of red and green
    // unless it has its own background; a channel smaller than the tint is left as it is, so it
    // never goes negative.
    if (m_selected == date && red >= kClickedTint) red -= kClickedTint;
    if (date == m_host.Today() && !ownBackground) {
        if (red >= kTodayTint) red -= kTodayTint;
        if (green >= kTodayTint) green -= kTodayTint;
    }
    return qRgb(red, green, qBlue(background));
}

QRgb CCalenderCtl::CellTextColour(int day) const {
    const SDayRow* row = RowOf(day);
    // Days with content use their stored text colour; all others are black.
    if (row && row->HasContent()) return FromColorRef(row->colours.text);
    return qRgb(0, 0, 0);
}

void CCalenderCtl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kBackground));
    PaintTitle(painter);
    PaintHeader(painter);
    const int days = Displayed().days;
    for (int day = 1; day <= days; ++day) PaintDay(painter, day);
}

void CCalenderCtl::PaintTitle(QPainter& painter) {
    const SMonth shown = Displayed();
    const int height = Scaled(kTitleHeight);
    const int middle = Middle();
    const QRect yearHalf(0, 0, middle, height);
    const QRect monthHalf(middle, 0, width() - middle, height);

    painter.fillRect(yearHalf, QColor(m_hover == EHalf::kYear ? kHoverHalf : kYearHalf));
    if (m_hover == EHalf::kMonth) {
        painter.fillRect(monthHalf, QColor(kHoverHalf));
    } else {
        for (int stripe = 0; stripe < 16; ++stripe) {
            // Integer division spreads the rounding over the stripes: height 30 gives stripe 0 row
            // 0 and stripe 15 rows 28 to 29, and no row is left out.
            const int top = stripe * height / 16;
            const int bottom = (stripe + 1) * height / 16;
            painter.fillRect(QRect(middle, top, monthHalf.width(), bottom - top),
                             QColor(MonthStripe(shown.month, stripe)));
        }
    }

    // The texts sit between the arrow buttons of their half.
    const int arrow = Scaled(kArrowWidth);
    painter.setPen(Qt::black);
    // The year text leaves out the left margin and both year arrows; the month text leaves out
    // both month arrows.
    painter.drawText(QRect(Scaled(1) + arrow, 0, middle - Scaled(1) - 2 * arrow, height),
                     Qt::AlignCenter, QString::asprintf("%04d年", shown.year));
    painter.drawText(QRect(middle + arrow, 0, monthHalf.width() - 2 * arrow, height),
                     Qt::AlignCenter, QString::asprintf("%d月", shown.month));

    const CYearIndex& index = m_host.Index();
    // Markers come from the index only when it holds the shown year.
    if (index.Year() == shown.year) {
        const int size = Scaled(kMarkerSize);
        if (index.YearNote().HasContent()) PaintMarker(painter, QPoint(0, 0), size);
        if (shown.month >= 1 && shown.month <= 12 && index.MonthNote(shown.month).HasContent()) {
            PaintMarker(painter, QPoint(middle, 0), size);
        }
    }
}

void CCalenderCtl::PaintHeader(QPainter& painter) {
    const int top = Scaled(kTitleHeight);
    const int height = Scaled(kHeaderBottom) - top;
    QLinearGradient band(0, top, 0, top + height);
    band.setColorAt(0, QColor(250, 250, 250));
    band.setColorAt(1, QColor(222, 222, 222));
    painter.fillRect(QRect(0, top, width(), height), band);
    // The header uses the same edges as CellRect, so each name lines up with its column.
    const std::array<int, 8> edges = ColumnEdges(width() - 2);
    for (int column = 0; column < 7; ++column) {
        painter.setPen(QColor(column == 0 ? kSundayName : qRgb(0, 0, 0)));
        painter.drawText(QRect(1 + edges[column], top, edges[column + 1] - edges[column], height),
                         Qt::AlignCenter, CCalendar::WeekdayName(column));
    }
}

void CCalenderCtl::PaintDay(QPainter& painter, int day) {
    const SMonth shown = Displayed();
    const QRect cell = CellRect(day);
    if (cell.isEmpty()) return;
    QRgb background = CellBackground(day);
    QRgb text = CellTextColour(day);
    bool showNumber = true;
    const SDayRow* row = RowOf(day);
    // In the host's off blink phase, blink 1 hides the number and blink 2 swaps both colours; in
    // the other phase the cell is drawn as usual.
    if (row && !m_host.BlinkPhase()) {
        if (row->colours.blink == 1) {
            showNumber = false;
        } else if (row->colours.blink == 2) {
            background = Inverted(background);
            text = Inverted(text);
        }
    }
    painter.fillRect(cell, QColor(background));
    if (showNumber) {
        painter.setPen(QColor(text));
        painter.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
    if (row && row->HasMarker()) PaintMarker(painter, cell.topLeft(), Scaled(kMarkerSize));

    const std::optional<QDate> current = m_host.CurrentEntryDay();
    // The current entry's day, when the host has one, gets a dotted frame drawn just inside the
    // cell.
    if (current && *current == CCalendar::MakeDate(shown.year, shown.month, day)) {
        QPen pen{QColor(kCurrentFrame)};
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
}

bool CCalenderCtl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<int> day = DayAt(help->pos());
        const QString text = day ? ToolTipOf(*day) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Passing the cell rect hides the tip once the pointer leaves that cell.
            QToolTip::showText(help->globalPos(), text, this, CellRect(*day));
        }
        return true;
    }
    return QWidget::event(event);
}

void CCalenderCtl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The press point is kept so that the release can tell a click in place from a drag.
    m_pressPoint = pos;
    m_pressHitDay = false;
    const SMonth shown = Displayed();
    if (const std::optional<int> day = DayAt(pos)) {
        m_pressHitDay = true;
        m_selected = CCalendar::MakeDate(shown.year, shown.month, *day);
        update();
        // A day opens at the press itself with false as the last argument; a double click opens it
        // again with true.
        m_host.OpenDiary(shown.year, shown.month, *day, false);
        return;
    }
    switch (HalfAt(pos)) {
        case EHalf::kMonth:
            // Clearing the press point stops the release after the menu from also moving the
            // month.
            m_pressPoint.reset();
            PopMonthMenu(event->globalPosition().toPoint());
            break;
        case EHalf::kYear:
            m_pressPoint.reset();
            PopYearMenu(event->globalPosition().toPoint());
            break;
        case EHalf::kNone:
            break;
    }
}

void CCalenderCtl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // A month move needs the release at the exact press point, off any day and below the header.
    const bool atPress = m_pressPoint && *m_pressPoint == pos && !m_pressHitDay;
    m_pressPoint.reset();
    m_pressHitDay = false;
    if (!atPress || pos.y() < Scaled(kHeaderBottom) || DayAt(pos)) return;
    // A release above kPreviousMonthLimit goes back a month, one at or below it goes forward.
    MoveMonth(pos.y() < Scaled(kPreviousMonthLimit) ? -1 : 1);
}

void CCalenderCtl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const SMonth shown = Displayed();
    if (const std::optional<int> day = DayAt(pos)) {
        m_pressPoint.reset();
        m_selected = CCalendar::MakeDate(shown.year, shown.month, *day);
        update();
        m_host.OpenDiary(shown.year, shown.month, *day, true);
        return;
    }
    if (HalfAt(pos) != EHalf::kNone) {
        m_pressPoint.reset();
        m_host.OpenDiary(shown.year, shown.month, 0, true);
        return;
    }
    // The second click of a quick pair on the empty cells moves on again at its release.
    m_pressPoint = pos;
    m_pressHitDay = false;
}

void CCalenderCtl::mouseMoveEvent(QMouseEvent* event) {
    const EHalf half = HalfAt(event->position().toPoint());
    if (half != m_hover) {
        m_hover = half;
        update(QRect(0, 0, width(), Scaled(kTitleHeight)));
    }
    QWidget::mouseMoveEvent(event);
}

void CCalenderCtl::leaveEvent(QEvent* event) {
    if (m_hover != EHalf::kNone) {
        m_hover = EHalf::kNone;
        update(QRect(0, 0, width(), Scaled(kTitleHeight)));
    }
    QWidget::leaveEvent(event);
}

void CCalenderCtl::contextMenuEvent(QContextMenuEvent* event) {
    PopDateMenu(event->pos(), event->globalPos());
}

QAction* CCalenderCtl::Exec(QMenu& menu, const QPoint& globalPos) {
    return execMenu ? execMenu(menu, globalPos) : menu.exec(globalPos);
}

void CCalenderCtl::PopMonthMenu(const QPoint& globalPos) {
    const std::unique_ptr<QMenu> menu = MonthYearMenus::MakeMonthMenu(m_host.DisplayedMonth());
    // exec runs a nested event loop in which this widget may be deleted; the QPointer tells, and
    // nothing is touched then.
    QPointer<CCalenderCtl> alive(this);
    QAction* chosen = Exec(*menu, globalPos);
    if (!alive || !chosen) return;
    RunCommand(chosen->data().toInt());
}

void CCalenderCtl::PopYearMenu(const QPoint& globalPos) {
    const int year = m_host.DisplayedYear();
    const std::unique_ptr<QMenu> menu = MonthYearMenus::MakeYearMenu(year);
    QPointer<CCalenderCtl> alive(this);
    QAction* chosen = Exec(*menu, globalPos);
    if (!alive || !chosen) return;
    // The base comes from the year shown when the menu was built, so the chosen entry is decoded
    // against that menu.
    RunCommand(chosen->data().toInt(), MonthYearMenus::YearMenuBase(year));
}

// A day gives a day menu without the move-to-today and exit entries, the year half a year menu
// with month 0, the month half a month menu, and anywhere else no menu.
void CCalenderCtl::PopDateMenu(const QPoint& pos, const QPoint& globalPos) {
    const SMonth shown = Displayed();
    DayMenus::EKind kind = DayMenus::EKind::kDay;
    int month = shown.month;
    int day = 0;
    DayMenus::SState state;
    state.writable = !m_host.ReadOnly();
    if (const std::optional<int> hit = DayAt(pos)) {
        kind = DayMenus::EKind::kDay;
        day = *hit;
        state.withMoveToToday = false;
        state.withExit = false;
    } else {
        switch (HalfAt(pos)) {
            case EHalf::kYear:
                kind = DayMenus::EKind::kYear;
                month = 0;
                break;
            case EHalf::kMonth:
                kind = DayMenus::EKind::kMonth;
                break;
            case EHalf::kNone:
            default:
                return;
        }
    }
    // Month and day are 0 where the menu is not about them: the year half asks about (year, 0, 0).
    state.hasStickyNote = m_host.HasStickyNote(shown.year, month, day);
    const std::unique_ptr<QMenu> menu = DayMenus::Make(kind, state);
    QPointer<CCalenderCtl> alive(this);
    QAction* chosen = Exec(*menu, globalPos);
    if (!alive || !chosen) return;
    const int command = chosen->data().toInt();
    if (command != 0) m_host.RunDateCommand(command, shown.year, month, day);
}

bool CCalenderCtl::RunCommand(int command, std::optional<int> yearMenuBase) {
    namespace M = MonthYearMenus;
    const SMonth shown = Displayed();
    // Arrow ids and menu ids for the same move share a case, so both take one path.
    switch (command) {
        case kPreviousMonthId:
        case M::kPreviousMonth:
            MoveMonth(-1);
            break;
        case kNextMonthId:
        case M::kNextMonth:
            MoveMonth(1);
            break;
        case kPreviousYearId:
        case M::kPreviousYear:
        case CmdId::SidebarPreviousYear:
            MoveYear(-1);
            break;
        case kNextYearId:
        case M::kNextYear:
        case CmdId::SidebarNextYear:
            MoveYear(1);
            break;
        case M::kThisYear:
        case CmdId::ThisYear:
            m_host.ShowYear(m_host.Today().year());
            break;
        case M::kThisMonth:
        case CmdId::ThisMonth: {
            const QDate today = m_host.Today();
            m_host.ShowMonth(today.year(), today.month(), today.day());
            break;
        }
        case M::kSpecifyYearMonth:
            m_host.RunDateCommand(command, shown.year, shown.month, 0);
            break;
        case M::kOpenMonthNote:
            m_host.OpenDiary(shown.year, shown.month, 0, true);
            break;
        case M::kOpenYearNote:
            m_host.OpenDiary(shown.year, 0, 0, true);
            break;
        default:
            // Other ids are tried as month entries first, then as year entries against the given
            // base, or the base of the shown year when none was given.
            if (const std::optional<int> month = M::MonthOfCommand(command)) {
                m_host.SetDisplayedMonth(*month);
            } else if (const std::optional<int> year = M::YearOfCommand(
                           command, yearMenuBase.value_or(M::YearMenuBase(shown.year)))) {
                m_host.ShowYear(*year);
            } else {
                // Returning false here skips update(), so an unknown command repaints nothing.
                return false;
            }
            break;
    }
    update();
    return true;
}

void CCalenderCtl::MoveMonth(int delta) {
    const SMonth shown = Displayed();
    const int month = shown.month + delta;
    // Past January or December the year changes first, then the month: January of Y with -1 shows
    // December of Y - 1, and at kFirstYear or kLastYear nothing moves.
    if (month < 1) {
        if (shown.year <= kFirstYear) return;
        m_host.ShowYear(shown.year - 1);
        m_host.SetDisplayedMonth(12);
    } else if (month > 12) {
        if (shown.year >= kLastYear) return;
        m_host.ShowYear(shown.year + 1);
        m_host.SetDisplayedMonth(1);
    } else {
        m_host.SetDisplayedMonth(month);
    }
    update();
}

void CCalenderCtl::MoveYear(int delta) {
    const int year = m_host.DisplayedYear() + delta;
    if (year < kFirstYear || year > kLastYear) return;
    m_host.ShowYear(year);
    update();
}
