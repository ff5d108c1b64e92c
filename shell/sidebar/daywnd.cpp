/*
 * CDayWnd draws the sidebar's day list: one row per entry of the host's index, with a day strip,
 * vertical month labels, the row's text and its attachment icons. Scrolling is smooth: m_target
 * holds where the view should end up, and each timer tick of StepScroll moves m_position a quarter
 * of the remaining distance, while the sibling scroll bar mirrors m_position. A left press stores
 * the press state and starts a single-shot timer of the double-click interval; RunClick runs when
 * it expires unless a double click, a vertical drag-scroll or a horizontal drag of an attachment
 * stops it first. A right release builds a DayMenus menu for the point and hands the chosen
 * command to the host. Painting goes through an offscreen image; decoded thumbnails are cached
 * until Refresh and file icons until the DPI changes.
 */
#include "shell/sidebar/daywnd.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "core/calendar/calendar.h"
#include "shell/sidebar/daymenus.h"
#include "shell/sidebar/sidebarhost.h"

namespace {

// Unscaled sizes of the row's parts.
constexpr int kTextLeftGap = 5;
constexpr int kTextRightGap = 25;
// Gap between the rightmost icon and the row's right edge.
constexpr int kIconsRightGap = 2 + 30 + 4;
constexpr int kIconsReserve = 100;  // row width the icons leave free
constexpr int kPictureBoxWidth = 30;
constexpr int kPictureBoxHeight = 21;
// A picture box plus 4 pixels of spacing; kFileSlot is the same for file icons.
constexpr int kPictureSlot = 30 + 4;
constexpr int kFileIconSize = 16;
constexpr int kFileSlot = 16 + 4;
constexpr int kMarkerSize = 5;
constexpr int kLabelLine = 15;  // one character of the vertical month label

const QColor kBodyColour(160, 160, 160);
const QColor kHolidayColour(255, 150, 150);
const QColor kLineColour(192, 192, 192);
const QColor kMarkerColour(128, 128, 128);
const QColor kIconFrameColour(128, 128, 128);
const QColor kCurrentFrameColour(64, 64, 64);

// Unpacks a colour stored with red in the low byte, green next and blue above it: 0x0000FF gives
// (255,0,0) and 0xFF0000 gives (0,0,255).
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The red value is clamped, so callers may pass a reduced value that falls below 0.
QColor WithRed(QColor c, int red) {
    c.setRed(std::clamp(red, 0, 255));
    return c;
}

// The colour of a row's day strip: a 31-step band over the days of the month.
QColor DayStripColour(int month, int day) {
    // Day 1 gives 128 and day 31 gives 248; odd months use (255,255,step) and even months
    // (step,255,step), so neighbouring months differ in the strip.
    const int step = 128 + 4 * (std::clamp(day, 1, 31) - 1);
    return month % 2 == 1 ? QColor(255, 255, step) : QColor(step, 255, step);
}

// Fills a right triangle whose right angle sits at (x,y), with legs along the top and left edges;
// used as the corner marker of rows and month labels.
void FillTriangle(QPainter& p, int x, int y, int size, const QColor& colour) {
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + size, y);
    path.lineTo(x, y + size);
    path.closeSubpath();
    p.fillPath(path, colour);
}

}  // namespace

CDayWnd::CDayWnd(CSidebarHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_dpi(logicalDpiY() > 0 ? logicalDpiY() : 96) {
    QFont font(QStringLiteral("Meiryo"));
    font.setPointSizeF(8.5);
    setFont(font);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The right button's release opens the date menus here, never a parent's menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The bar is created as a child of the parent, not of this list, so the parent can place it
    // beside the list; the destructor deletes it for that reason.
    m_scrollBar = new QScrollBar(Qt::Vertical, parent);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &CDayWnd::OnScrollAction);
    connect(m_scrollBar, &QScrollBar::sliderReleased, this, &CDayWnd::OnSliderReleased);

    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setInterval(kScrollInterval);
    connect(m_scrollTimer, &QTimer::timeout, this, &CDayWnd::StepScroll);
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, &CDayWnd::RunClick);

    // Run last so the bar's range already matches the current index.
    SyncScrollBar();
}

// The bar belongs to the parent widget, so without this it would outlive the list.
CDayWnd::~CDayWnd() { delete m_scrollBar.data(); }

// Every unscaled size constant passes through here to follow m_dpi.
int CDayWnd::S(int size) const { return CAppSettings::Scaled(size, m_dpi); }
// Kept at least 1 because row indices are found by dividing by the row height.
int CDayWnd::RowHeight() const { return std::max(1, S(kRowHeight)); }
int CDayWnd::DayStripWidth() const { return S(kDayStripWidth); }
int CDayWnd::WeekdayWidth() const { return S(kWeekdayWidth); }

// File icons are dropped because their pixmaps were made at the old size; Refresh then re-clamps
// the scroll offsets, which depend on the row height.
void CDayWnd::SetDpi(int dpi) {
    if (dpi <= 0 || dpi == m_dpi) return;
    m_dpi = dpi;
    m_fileIcons.clear();
    Refresh();
}

// ---- Index changes -------------------------------------------------------------------------

void CDayWnd::Reload() {
    // Row indices from the previous index no longer name the same dates, so hover, selection and
    // the pending press are dropped and any waiting single click is cancelled.
    m_hoverRow = -1;
    m_selectedRow = -1;
    m_pressRow = -1;
    m_pressAttachment.reset();
    m_clickTimer->stop();
    Refresh();
}

// Keeps hover and selection only while they still point into the index, and drops cached
// thumbnails because the index may hold different pictures.
void CDayWnd::Refresh() {
    const int rows = int(m_host.Index().Rows().size());
    if (m_hoverRow >= rows) m_hoverRow = -1;
    if (m_selectedRow >= rows) m_selectedRow = -1;
    m_thumbImages.clear();
    const int before = m_position;
    // Both offsets are re-clamped since Maximum changes with the row count; the animation stops if
    // they now coincide.
    m_position = Clamp(m_position);
    m_target = Clamp(m_target);
    if (m_position == m_target) m_scrollTimer->stop();
    SyncScrollBar();
    update();
    // viewMoved is emitted only when the visible position really changed.
    if (m_position != before) emit viewMoved();
}

// ---- Scrolling -----------------------------------------------------------------------------

int CDayWnd::Maximum() const {
    // Height of all rows minus the visible height, never negative: 100 rows of 20 pixels in a
    // 300-pixel view give 1700.
    return std::max(0, int(m_host.Index().Rows().size()) * RowHeight() - height());
}

int CDayWnd::Clamp(int offset) const { return std::clamp(offset, 0, Maximum()); }

// Rounds to the nearest row boundary: with rows of 20, offset 29 becomes 20 and offset 30 becomes
// 40, then the result is clamped.
int CDayWnd::SnapToRow(int offset) const {
    const int rh = RowHeight();
    return Clamp((offset + rh / 2) / rh * rh);
}

// Starts the timer only when there is distance left, and stops it otherwise, so an idle list
// leaves no timer running.
void CDayWnd::StartScrollTimer() {
    if (m_position == m_target) {
        m_scrollTimer->stop();
        return;
    }
    if (!m_scrollTimer->isActive()) m_scrollTimer->start();
}

// The target is clamped, so the animation always ends inside the list.
void CDayWnd::ScrollToTarget(int target) {
    m_target = Clamp(target);
    StartScrollTimer();
}

// Adds to m_target rather than m_position, so several wheel notches in quick succession add up
// while an animation is still running.
void CDayWnd::ScrollRows(int rows) { ScrollToTarget(m_target + rows * RowHeight()); }

// Jumps with no animation, putting the row's top at the view's top as far as Maximum allows.
void CDayWnd::ScrollToTopRow(int row) {
    m_scrollTimer->stop();
    m_position = m_target = Clamp(std::max(0, row) * RowHeight());
    SyncScrollBar();
    update();
    emit viewMoved();
}

// Puts the row's bottom at the view's bottom: row 10 with rows of 20 in a 100-pixel view gives (11
// × 20) − 100 = 120.
void CDayWnd::ScrollToRowLast(int row) {
    m_scrollTimer->stop();
    m_position = m_target = Clamp((std::max(0, row) + 1) * RowHeight() - height());
    SyncScrollBar();
    update();
    emit viewMoved();
}

// Eases out: 100 pixels remaining moves 25, then 18, 14 and so on; once a quarter rounds to 0 (3
// remaining gives step 0) the position snaps to the target.
void CDayWnd::StepScroll() {
    const int remaining = m_target - m_position;
    const int step = remaining / 4;  // cut toward zero
    if (std::abs(remaining) <= 1 || step == 0) {
        m_position = m_target;
        m_scrollTimer->stop();
    } else {
        m_position += step;
    }
    SyncScrollBar();
    update();
    emit viewMoved();
}

bool CDayWnd::IsScrolling() const { return m_position != m_target; }

// The row holding the top pixel, even if only partly visible; -1 for an empty index.
int CDayWnd::TopRow() const {
    const int rows = int(m_host.Index().Rows().size());
    if (rows == 0) return -1;
    return std::min(m_position / RowHeight(), rows - 1);
}

// Fully visible rows only: at position 30, rows of 20 and height 100, first is (30+19)/20 = 2 and
// last is 130/20 − 1 = 5. When no row fits whole, both ends fall back to TopRow.
std::pair<int, int> CDayWnd::RowsInView() const {
    const int rows = int(m_host.Index().Rows().size());
    if (rows == 0) return {-1, -1};
    const int rh = RowHeight();
    const int first = std::min((m_position + rh - 1) / rh, rows - 1);
    const int last = std::min((m_position + height()) / rh - 1, rows - 1);
    if (last < first) return {TopRow(), TopRow()};
    return {first, last};
}

// Signals are blocked so these updates do not feed back into the scroll handlers, and the value is
// left alone while the user holds the thumb.
void CDayWnd::SyncScrollBar() {
    if (!m_scrollBar) return;
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setRange(0, Maximum());
    m_scrollBar->setPageStep(std::max(1, height()));
    m_scrollBar->setSingleStep(RowHeight());
    if (!m_scrollBar->isSliderDown()) m_scrollBar->setValue(m_position);
}

// Turns each bar action into a new target for the smooth scroll instead of letting the bar move
// the list itself.
void CDayWnd::OnScrollAction(int action) {
    int target = m_target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target += RowHeight(); break;
    case QAbstractSlider::SliderSingleStepSub: target -= RowHeight(); break;
    case QAbstractSlider::SliderPageStepAdd: target += height(); break;
    case QAbstractSlider::SliderPageStepSub: target -= height(); break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = Maximum(); break;
    // A move with the thumb not held, such as one made by the bar programmatically, is animated
    // like the other actions.
    case QAbstractSlider::SliderMove:
        if (m_scrollBar->isSliderDown()) {
            // Dragging the thumb moves the list at once.
            m_scrollTimer->stop();
            m_position = m_target = Clamp(m_scrollBar->sliderPosition());
            update();
            emit viewMoved();
            return;
        }
        target = m_scrollBar->sliderPosition();
        break;
    default: return;
    }
    // The bar follows the smooth scroll instead of jumping.
    m_scrollBar->setSliderPosition(m_position);
    ScrollToTarget(target);
}

// On releasing the thumb the list glides to the nearest row boundary.
void CDayWnd::OnSliderReleased() { ScrollToTarget(SnapToRow(m_position)); }

// ---- Rows ----------------------------------------------------------------------------------

int CDayWnd::RowAt(const QPoint& pos) const {
    // y in list coordinates; points above the list or below the last row give -1.
    const int y = pos.y() + m_position;
    if (y < 0) return -1;
    const int row = y / RowHeight();
    return row < int(m_host.Index().Rows().size()) ? row : -1;
}

// In widget coordinates, so the rectangle may lie partly or wholly outside the view.
QRect CDayWnd::RowRect(int row) const { return QRect(0, row * RowHeight() - m_position, width(), RowHeight()); }

// The first non-empty of title (in its stored colour), body (grey) and holiday name (pink) is
// shown; otherwise empty text.
CDayWnd::SRowText CDayWnd::TextOfRow(int row) const {
    const auto& rows = m_host.Index().Rows();
    if (row < 0 || row >= int(rows.size())) return {};
    const SDayRow& r = rows[row];
    if (!r.title.isEmpty()) return {r.title, FromColorRef(r.colours.text)};
    if (!r.body.isEmpty()) return {r.body, kBodyColour};
    const QString holiday = m_host.HolidayName(CCalendar::MakeDate(m_host.DisplayedYear(), r.month, r.day));
    if (!holiday.isEmpty()) return {holiday, kHolidayColour};
    return {QString(), QColor(Qt::black)};
}

// Icons appear only when dayBarDispThumbnail is 1 and the row has any attachment. They are taken
// in order while they fit into the width minus kIconsReserve, then laid out so the group ends
// kIconsRightGap from the right edge. Unscaled example: width 300 leaves 200; five pictures use
// 170 and a sixth would need 204, so five show, starting at x = 300 − 36 − 170 = 94.
std::vector<CDayWnd::SIcon> CDayWnd::IconsOfRow(int row) const {
    std::vector<SIcon> icons;
    const auto& rows = m_host.Index().Rows();
    if (row < 0 || row >= int(rows.size()) || m_host.Settings().dayBarDispThumbnail != 1) return icons;
    const SDayRow& r = rows[row];
    if (!r.hasFile && !r.hasPicture) return icons;
    const int room = width() - S(kIconsReserve);
    int used = 0;
    for (SYearAttachment& a : m_host.Index().AttachmentsOf(r.month, r.day)) {
        const int slot = S(a.isPicture ? kPictureSlot : kFileSlot);
        if (used + slot > room) break;
        used += slot;
        icons.push_back({std::move(a), QRect()});
    }
    const QRect rect = RowRect(row);
    int x = width() - S(kIconsRightGap) - used;
    for (SIcon& icon : icons) {
        if (icon.attachment.isPicture) {
            const int h = S(kPictureBoxHeight);
            icon.box = QRect(x, rect.top() + (rect.height() - h) / 2, S(kPictureBoxWidth), h);
            x += S(kPictureSlot);
        } else {
            const int side = S(kFileIconSize);
            icon.box = QRect(x, rect.top() + (rect.height() - side) / 2, side, side);
            x += S(kFileSlot);
        }
    }
    return icons;
}

// Recomputes the row's layout, so the hit test matches what is currently painted.
std::optional<SYearAttachment> CDayWnd::IconAt(const QPoint& pos) const {
    const int row = RowAt(pos);
    if (row < 0) return std::nullopt;
    for (const SIcon& icon : IconsOfRow(row)) {
        if (icon.box.contains(pos)) return icon.attachment;
    }
    return std::nullopt;
}

// Empty text means no tooltip: outside the list, in the strip or below the last row. Over an icon
// the attachment's name is shown, elsewhere the row's title.
QString CDayWnd::ToolTipAt(const QPoint& pos) const {
    if (!rect().contains(pos) || InDayStrip(pos)) return {};
    const int row = RowAt(pos);
    if (row < 0) return {};
    if (const auto icon = IconAt(pos)) return icon->name;
    return m_host.Index().Rows()[row].title;
}

std::optional<std::uint32_t> CDayWnd::NeighbourPicture(int month, int day, std::uint32_t number, bool next) const {
    return m_host.Index().NeighbourPicture(month, day, number, next);
}

// Below the last row the strip counts as month 12.
int CDayWnd::MonthOfRowOrLast(int row) const {
    const auto& rows = m_host.Index().Rows();
    return row >= 0 && row < int(rows.size()) ? rows[row].month : 12;
}

// Repaints only when the hovered row really changes.
void CDayWnd::SetHoverRow(int row) {
    if (row == m_hoverRow) return;
    m_hoverRow = row;
    update();
}

// ---- Mouse ---------------------------------------------------------------------------------

void CDayWnd::mousePressEvent(QMouseEvent* event) {
    // Only the left button is tracked here; the right button acts on release.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_pressed = true;
    m_pressPoint = pos;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressRow = RowAt(pos);
    m_pressPosition = m_position;
    m_pressInStrip = InDayStrip(pos);
    // Presses in the strip never take an attachment, so the strip cannot start an attachment drag.
    m_pressAttachment = m_pressInStrip ? std::nullopt : IconAt(pos);
    m_dragScrolling = false;
    m_moved = false;
    // The row is selected at once, though its click only runs later.
    if (m_pressRow >= 0) {
        m_selectedRow = m_pressRow;
        update();
    }
    // The click is held back for the double-click interval so that a double click can cancel it.
    m_clickTimer->start(QApplication::doubleClickInterval());
}

void CDayWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // With no left drag in progress the mouse only tracks hover; the strip shows no hover.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        SetHoverRow(InDayStrip(pos) ? -1 : RowAt(pos));
        return;
    }
    const int dx = pos.x() - m_pressPoint.x();
    const int dy = pos.y() - m_pressPoint.y();
    const int distance = QApplication::startDragDistance();
    // Any move beyond the drag distance marks the press as moved, which keeps RunClick from
    // opening the diary.
    if (std::abs(dx) > distance || std::abs(dy) > distance) m_moved = true;
    // Presses in the strip neither drag nor scroll.
    if (m_pressInStrip) return;
    // An attachment drag needs a horizontal move past the drag distance that is larger than the
    // vertical one, and is no longer possible once drag-scrolling has begun.
    if (m_pressAttachment && !m_dragScrolling && std::abs(dx) > distance && std::abs(dx) > std::abs(dy)) {
        m_clickTimer->stop();
        // The press state is cleared before the drag starts, so later moves are not read as a
        // continuing press.
        m_pressed = false;
        const SYearAttachment attachment = *m_pressAttachment;
        m_pressAttachment.reset();
        StartAttachmentDrag(attachment);
        return;
    }
    // A vertical move past the drag distance turns the press into drag-scrolling and cancels the
    // click.
    if (!m_dragScrolling && std::abs(dy) > distance) {
        m_dragScrolling = true;
        m_clickTimer->stop();
    }
    // The content follows the pointer: moving 50 pixels down sets the target 50 pixels above the
    // offset at the press.
    if (m_dragScrolling) ScrollToTarget(m_pressPosition + m_pressPoint.y() - pos.y());
}

void CDayWnd::mouseReleaseEvent(QMouseEvent* event) {
    // With the context menu event suppressed, the right button's release opens the date menus.
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->position().toPoint(), event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_pressed = false;
    // Drag-scrolling ends by gliding to the nearest row boundary of the target.
    if (m_dragScrolling) {
        m_dragScrolling = false;
        ScrollToTarget(SnapToRow(m_target));
    }
}

void CDayWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Cancels the single click started by the first press.
    m_clickTimer->stop();
    m_pressed = false;
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos);
    if (row >= 0) {
        m_selectedRow = row;
        update();
    }
    const int year = m_host.DisplayedYear();
    // A double click in the strip opens the month's diary (day 0), using December below the last
    // row.
    if (InDayStrip(pos)) {
        m_host.OpenDiary(year, MonthOfRowOrLast(row), 0, true);
        return;
    }
    if (row < 0) return;
    // r is a copy, so it stays usable even if a host call below rebuilds the index.
    const SDayRow r = m_host.Index().Rows()[row];
    if (const auto icon = IconAt(pos)) {
        // Pictures go to the internal viewer through attachmentActivated unless
        // etcNoUseInternalPicViewer is 1; files, and pictures with that setting, run OpenWithApp
        // on the attachment.
        if (icon->isPicture && m_host.Settings().etcNoUseInternalPicViewer != 1)
            emit attachmentActivated(year, r.month, r.day, icon->number, true);
        else
            m_host.RunDateCommand(CmdId::OpenWithApp, year, r.month, r.day, icon->number);
        return;
    }
    m_host.OpenDiary(year, r.month, r.day, true);
}

bool CDayWnd::HasPendingClick() const { return m_clickTimer->isActive(); }

// Runs a waiting click at once instead of after the double-click interval; does nothing when none
// waits.
void CDayWnd::FirePendingClick() {
    if (!m_clickTimer->isActive()) return;
    m_clickTimer->stop();
    RunClick();
}

void CDayWnd::RunClick() {
    m_clickTimer->stop();
    const auto& rows = m_host.Index().Rows();
    const int year = m_host.DisplayedYear();
    // A strip click shows that month and opens the month menu through the optional showMonthMenu
    // callback.
    if (m_pressInStrip) {
        const int month = MonthOfRowOrLast(m_pressRow);
        m_host.SetDisplayedMonthFromList(month);
        if (showMonthMenu) showMonthMenu(month, m_pressGlobal);
        return;
    }
    // The pressed row may be -1 or out of range after the index changed.
    if (m_pressRow < 0 || m_pressRow >= int(rows.size())) return;
    // The host may rebuild the index: keep the date.
    const int month = rows[m_pressRow].month;
    const int day = rows[m_pressRow].day;
    const bool moved = m_moved;
    m_host.SetDisplayedMonthFromList(month);
    // A click that moved still sets the displayed month but opens no diary.
    if (!moved) m_host.OpenDiary(year, month, day, false);
}

void CDayWnd::wheelEvent(QWheelEvent* event) {
    // Deltas add up until a full notch of 120 is reached, so a fine-grained wheel sending 40 per
    // event scrolls once every three events; the rest carries over.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    // Turning the wheel toward the user (negative delta) scrolls down by kWheelRows rows per
    // notch.
    if (notches != 0) ScrollRows(-notches * kWheelRows);
    event->accept();
}

void CDayWnd::leaveEvent(QEvent* event) {
    SetHoverRow(-1);
    QWidget::leaveEvent(event);
}

void CDayWnd::focusInEvent(QFocusEvent* event) {
    // Modified diaries are saved whenever the list gains focus.
    m_host.SaveModifiedDiaries();
    QWidget::focusInEvent(event);
}

void CDayWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Maximum depends on the height, so both offsets are re-clamped on each resize.
    m_position = Clamp(m_position);
    m_target = Clamp(m_target);
    if (m_position == m_target) m_scrollTimer->stop();
    SyncScrollBar();
    emit viewMoved();
}

// ---- Context menus -------------------------------------------------------------------------

void CDayWnd::ShowContextMenu(const QPoint& pos, const QPoint& globalPos) {
    // Modified diaries are saved before any menu command can run.
    m_host.SaveModifiedDiaries();
    const auto& rows = m_host.Index().Rows();
    const int row = RowAt(pos);
    if (row >= 0) {
        m_selectedRow = row;
        update();
    }
    const int year = m_host.DisplayedYear();
    DayMenus::EKind kind = DayMenus::EKind::kDay;
    std::optional<SYearAttachment> icon;
    int month = 0;
    int day = 0;
    // The strip gives the month menu; its day stays 0.
    if (InDayStrip(pos)) {
        kind = DayMenus::EKind::kMonth;
        month = MonthOfRowOrLast(row);
    } else {
        icon = IconAt(pos);
        // Over an icon the picture or file menu is chosen instead of the day menu.
        if (icon) kind = icon->isPicture ? DayMenus::EKind::kPicture : DayMenus::EKind::kFile;
        if (row >= 0) {
            month = rows[row].month;
            day = rows[row].day;
        }
    }
    // No date only below the last row outside the strip, because the strip always yields a month.
    const bool hasDate = month != 0;

    DayMenus::SState state;
    state.onRow = row >= 0;
    state.writable = !m_host.ReadOnly();
    state.hasStickyNote = hasDate && m_host.HasStickyNote(year, month, day);
    // The list keeps "今日に移動" in the day menus and offers no exit there; the month menu of
    // the strip has no "今月に移動".
    state.withMoveToToday = kind != DayMenus::EKind::kMonth;
    state.withExit = kind == DayMenus::EKind::kMonth;
    state.internalViewer = m_host.Settings().etcNoUseInternalPicViewer != 1;

    const std::unique_ptr<QMenu> menu = DayMenus::Make(kind, state, this);
    // The optional execMenu hook takes the place of QMenu::exec when it is set.
    QAction* chosen = execMenu ? execMenu(*menu, globalPos) : menu->exec(globalPos);
    // A cancelled menu or a disabled item runs nothing.
    if (!chosen || !chosen->isEnabled()) return;
    const int command = chosen->data().toInt();
    if (!hasDate) {
        // Below the last row only the commands that need no date run.
        if (command == CmdId::MoveToToday || command == CmdId::Exit) m_host.RunDateCommand(command, year, 0, 0);
        return;
    }
    std::optional<std::uint32_t> attachment;
    if (icon) attachment = icon->number;
    m_host.RunDateCommand(command, year, month, day, attachment);
}

// ---- Dragging attachments out --------------------------------------------------------------

std::unique_ptr<QMimeData> CDayWnd::MimeDataForAttachment(int year, int month, int day, std::uint32_t number,
                                                          const QString& filePath) {
    // The internal format is 16 bytes: year, month, day and attachment number, each a
    // little-endian 32-bit integer in that order.
    QByteArray internal(16, '\0');
    const qint32 values[4] = {year, month, day, qint32(number)};
    for (int i = 0; i < 4; ++i) qToLittleEndian<qint32>(values[i], internal.data() + 4 * i);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kInternalFormat), internal);
    // A file URL is added only when a path was exported, so other programs get a real file to
    // receive.
    if (!filePath.isEmpty()) data->setUrls({QUrl::fromLocalFile(filePath)});
    return data;
}

// Without the exportAttachmentFile hook the drag carries only the internal format.
void CDayWnd::StartAttachmentDrag(const SYearAttachment& attachment) {
    const int year = m_host.DisplayedYear();
    const QString file = exportAttachmentFile
                             ? exportAttachmentFile(year, attachment.month, attachment.day, attachment.number)
                             : QString();
    auto* drag = new QDrag(this);
    drag->setMimeData(
        MimeDataForAttachment(year, attachment.month, attachment.day, attachment.number, file).release());
    if (execDrag)
        execDrag(*drag);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// ---- Tooltips ------------------------------------------------------------------------------

bool CDayWnd::event(QEvent* event) {
    // Tooltips are worked out per point: empty text hides any shown tip and ignores the event, and
    // the event counts as handled either way.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- Painting ------------------------------------------------------------------------------

void CDayWnd::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The buffer uses the screen's pixel ratio so text and lines stay sharp; the whole widget is
    // covered, matching WA_OpaquePaintEvent.
    QImage buffer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(ratio);
    {
        QPainter p(&buffer);
        p.setFont(font());
        PaintList(p);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CDayWnd::PaintList(QPainter& p) const {
    p.fillRect(rect(), Qt::white);
    const auto& rows = m_host.Index().Rows();
    if (rows.empty() || height() <= 0) return;
    const int rh = RowHeight();
    // first and last include rows that are only partly visible, unlike RowsInView.
    const int first = std::min(m_position / rh, int(rows.size()) - 1);
    const int last = std::min(int(rows.size()) - 1, (m_position + height() - 1) / rh);

    // Backgrounds come first, then the month labels over the strip, then each row's content.
    for (int row = first; row <= last; ++row) PaintRowBackground(p, row, RowRect(row));
    PaintMonthLabels(p, first, last);
    for (int row = first; row <= last; ++row) PaintRowContent(p, row, RowRect(row));

    // Frame lines: the bottom line of each row, across the strip where a month ends.
    const int strip = DayStripWidth();
    p.setPen(kLineColour);
    for (int row = first; row <= last; ++row) {
        const QRect r = RowRect(row);
        // Lines inside a month stop at the strip, so the strip reads as one block per month; the
        // last row of a month draws its line across the strip too.
        const bool monthEnds = row + 1 >= int(rows.size()) || rows[row + 1].month != rows[row].month;
        p.drawLine(monthEnds ? 0 : strip, r.bottom(), width() - 1, r.bottom());
    }
    // The current entry's row.
    if (const auto current = m_host.CurrentEntryDay(); current && current->isValid() &&
                                                        current->year() == m_host.DisplayedYear()) {
        // The dotted frame is drawn only when the current entry's row is on screen.
        const int row = m_host.Index().RowOf(current->month(), current->day());
        if (row >= first && row <= last) {
            const QRect r = RowRect(row);
            QPen pen(kCurrentFrameColour);
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(strip, r.top(), width() - strip - 1, r.height() - 2));
        }
    }
}

void CDayWnd::PaintRowBackground(QPainter& p, int row, const QRect& rect) const {
    const SDayRow& r = m_host.Index().Rows()[row];
    const int strip = DayStripWidth();
    // The strip is painted on every row, even blinking ones.
    p.fillRect(QRect(rect.left(), rect.top(), strip, rect.height()), DayStripColour(r.month, r.day));

    const QRect area(strip, rect.top(), rect.width() - strip, rect.height());
    const QDate date = CCalendar::MakeDate(m_host.DisplayedYear(), r.month, r.day);
    const bool hover = row == m_hoverRow;
    const bool today = date.isValid() && date == m_host.Today();
    const int weekday = CCalendar::WeekdayOf(date);

    // Rows with blink set are drawn plain white during the off phase.
    if (r.colours.blink != 0 && !m_host.BlinkPhase()) {
        p.fillRect(area, Qt::white);
        return;
    }
    if (r.colours.hasBackground) {
        QColor c = FromColorRef(r.colours.background);
        // Hover darkens a custom background by lowering red by 25, but only when red is at least
        // 25.
        if (hover && c.red() >= 25) c.setRed(c.red() - 25);
        p.fillRect(area, c);
        return;
    }
    // Weekday 0 and host holidays use the pink gradient; weekday 6 gets the blue one only when
    // etcEnableSaturdayColor is 1.
    const bool holiday = weekday == 0 || (date.isValid() && m_host.IsHoliday(date));
    const bool saturday = !holiday && weekday == 6 && m_host.Settings().etcEnableSaturdayColor == 1;
    if (holiday || saturday) {
        // A horizontal gradient toward white: 1 more green and blue every 4 pixels from
        // (255,200,200), or 1 more red and green every 16 pixels from (240,240,255).
        const int stepWidth = holiday ? 4 : 16;
        for (int x = area.left(); x <= area.right(); x += stepWidth) {
            // k counts bands from the left: a holiday band 40 pixels in has k = 10, giving
            // (255,210,210); hover sets red to 230, and today sets red to 215 and lowers green by
            // 40, giving (215,170,210).
            const int k = (x - area.left()) / stepWidth;
            QColor c = holiday ? QColor(255, std::min(255, 200 + k), std::min(255, 200 + k))
                               : QColor(std::min(255, 240 + k), std::min(255, 240 + k), 255);
            if (holiday) {
                if (hover) c = WithRed(c, 230);
                if (today) {
                    c = WithRed(c, 215);
                    c.setGreen(std::max(0, c.green() - 40));
                }
            } else {
                // Saturday bands darken relative to their own red: at k = 3, (243,243,255) becomes
                // red 218 on hover.
                if (hover) c = WithRed(c, c.red() - 25);
                if (today) {
                    c = WithRed(c, c.red() - 40);
                    c.setGreen(std::max(0, c.green() - 40));
                }
            }
            // The last band is cut to the area's right edge.
            p.fillRect(QRect(x, area.top(), std::min(stepWidth, area.right() - x + 1), area.height()), c);
        }
        return;
    }
    QColor c = Qt::white;
    // On plain rows today wins over hover.
    if (today)
        c = QColor(215, 215, 255);
    else if (hover)
        c = QColor(230, 255, 255);
    p.fillRect(area, c);
}

void CDayWnd::PaintRowContent(QPainter& p, int row, const QRect& rect) const {
    const SDayRow& r = m_host.Index().Rows()[row];
    const int strip = DayStripWidth();
    const int weekdayWidth = WeekdayWidth();
    const QDate date = CCalendar::MakeDate(m_host.DisplayedYear(), r.month, r.day);

    // Day number above, weekday below.
    p.setPen(Qt::black);
    // The day number fills the upper half and the weekday in brackets the lower half.
    const int half = rect.height() / 2;
    p.drawText(QRect(strip, rect.top(), weekdayWidth, half), Qt::AlignCenter, QString::number(r.day));
    p.drawText(QRect(strip, rect.top() + half, weekdayWidth, rect.height() - half), Qt::AlignCenter,
               u'(' + CCalendar::WeekdayName(CCalendar::WeekdayOf(date)) + u')');

    // The marker sits at the top-left corner of the area just right of the strip.
    if (r.HasMarker()) FillTriangle(p, strip, rect.top(), S(kMarkerSize), kMarkerColour);

    const std::vector<SIcon> icons = IconsOfRow(row);
    int textRight = rect.right() - S(kTextRightGap);
    // Text stops 2 scaled pixels left of the first icon, or kTextRightGap from the edge when the
    // row has none.
    if (!icons.empty()) textRight = std::min(textRight, icons.front().box.left() - S(2));
    const int textLeft = strip + weekdayWidth + S(kTextLeftGap);
    const SRowText text = TextOfRow(row);
    if (!text.text.isEmpty() && textRight > textLeft) {
        const QRect box(textLeft, rect.top(), textRight - textLeft, rect.height());
        p.setPen(text.colour);
        // Only the first line of the text is drawn, cut with an ellipsis to fit the box.
        const QString line = text.text.section(u'\n', 0, 0);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(line, Qt::ElideRight, box.width()));
    }

    for (const SIcon& icon : icons) {
        if (icon.attachment.isPicture) {
            const QImage& thumb = Thumbnail(icon.attachment.month, icon.attachment.day, icon.attachment.number);
            if (!thumb.isNull()) {
                // The thumbnail is fitted inside the frame's 1-pixel border and centred; the frame
                // is drawn even when no thumbnail decodes.
                const QRect inner = icon.box.adjusted(1, 1, -1, -1);
                const QSize size = thumb.size().scaled(inner.size(), Qt::KeepAspectRatio);
                const QRect target(inner.left() + (inner.width() - size.width()) / 2,
                                   inner.top() + (inner.height() - size.height()) / 2, size.width(), size.height());
                p.drawImage(target, thumb);
            }
            p.setPen(kIconFrameColour);
            p.setBrush(Qt::NoBrush);
            p.drawRect(icon.box.adjusted(0, 0, -1, -1));
        } else {
            p.drawPixmap(icon.box, FileIcon(icon.attachment.name));
        }
    }
}

void CDayWnd::PaintMonthLabels(QPainter& p, int firstRow, int lastRow) const {
    const auto& rows = m_host.Index().Rows();
    const int rh = RowHeight();
    const int strip = DayStripWidth();
    const int line = S(kLabelLine);
    p.setPen(Qt::black);
    int row = firstRow;
    while (row <= lastRow) {
        const int month = rows[row].month;
        // The month's full range is found even beyond the view, so the label can be placed
        // relative to the whole month.
        int begin = row;
        while (begin > 0 && rows[begin - 1].month == month) --begin;
        int end = row;
        while (end + 1 < int(rows.size()) && rows[end + 1].month == month) ++end;

        const QString digits = QString::number(month);
        // The label takes one line per digit plus one for the month sign: month 12 needs 45 pixels
        // unscaled.
        const int labelHeight = (int(digits.size()) + 1) * line;
        // Held at the top while the month's rows scroll past, pushed up by the next month.
        int top = std::max(begin * rh - m_position, 0);
        if (end + 1 < int(rows.size())) top = std::min(top, (end + 1) * rh - m_position - labelHeight);
        for (int i = 0; i < int(digits.size()); ++i)
            p.drawText(QRect(0, top + i * line, strip, line), Qt::AlignCenter, digits.mid(i, 1));
        // The month sign under the digits.
        p.drawText(QRect(0, top + int(digits.size()) * line, strip, line), Qt::AlignCenter, QStringLiteral("月"));
        // The corner marker flags a month whose note has content.
        if (m_host.Index().MonthNote(month).HasContent()) FillTriangle(p, 0, top, S(kMarkerSize), kMarkerColour);
        // Continues with the first row of the next month.
        row = end + 1;
    }
}

const QImage& CDayWnd::Thumbnail(int month, int day, std::uint32_t number) const {
    // Keyed by month, day and number; a missing or undecodable picture is cached as a null image
    // too, so the list of thumbnails is not searched again until Refresh clears the cache.
    const ThumbKey key(month, day, number);
    auto it = m_thumbImages.find(key);
    if (it != m_thumbImages.end()) return it->second;
    QImage image;
    for (const SYearThumbnail& t : m_host.Index().Thumbnails()) {
        if (t.month == month && t.day == day && t.number == number) {
            image = QImage::fromData(t.bitmap);
            break;
        }
    }
    // Kept at the size it is drawn at.
    const QSize inner(S(kPictureBoxWidth) - 2, S(kPictureBoxHeight) - 2);
    // Images are only shrunk to fit the box, never enlarged.
    if (!image.isNull() && (image.width() > inner.width() || image.height() > inner.height()))
        image = image.scaled(inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return m_thumbImages.emplace(key, std::move(image)).first->second;
}

QPixmap CDayWnd::FileIcon(const QString& name) const {
    // Cached by lower-case suffix, so every file with the same extension shares one icon.
    const QString suffix = QFileInfo(name).suffix().toLower();
    auto it = m_fileIcons.find(suffix);
    if (it != m_fileIcons.end()) return it->second;
    const int side = S(kFileIconSize);
    // Tries the theme icon for the MIME type found from the extension, then the platform's file
    // icon, then the style's generic file icon.
    QIcon icon = QIcon::fromTheme(QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName());
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileInfo(name));
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileIcon);
    QPixmap pixmap = icon.pixmap(side, side);
    return m_fileIcons.emplace(suffix, pixmap).first->second;
}
