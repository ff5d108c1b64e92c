/*
 * Draws the diary context's shared tab list as a row of tabs and turns mouse input into
 * activation, pin toggles, reordering, close requests and menu requests. TabRect is the base
 * geometry: it adds up tab widths from the first visible tab and gives an empty rectangle once a
 * tab starts inside the scroll area. CloseRect, TabAt, painting and hover all build on it. A left
 * press records an SPress that the move and release handlers consult, so dragging reorders tabs
 * while a release at the exact press point closes a tab or toggles its pin. Scroll steps shift the
 * list's first visible tab and repaint every diary window's header, guarded by a flag shared
 * across the file.
 */
#include "shell/diary/tabstrip.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/diarycontext.h"
#include "shell/common/diaryframebase.h"
#include "core/state/tablist.h"

namespace {

// Shared by every strip instance; only CScrollStep sets and clears it, and ScrollStepRunning reads
// it.
bool s_scrollStepRunning = false;

// Marks one scroll step as running for its lifetime.
class CScrollStep {
public:
    // Setting on construction and clearing on destruction means every return of a scroll step
    // clears the flag, early ones included; copying is deleted so one guard belongs to one step.
    CScrollStep() { s_scrollStepRunning = true; }
    ~CScrollStep() { s_scrollStepRunning = false; }
    CScrollStep(const CScrollStep&) = delete;
    CScrollStep& operator=(const CScrollStep&) = delete;
};

}  // namespace

// Mouse tracking lets mouseMoveEvent keep the hover state current with no button held; the
// opaque-paint attribute relies on paintEvent filling the whole rectangle first.
CTabStrip::CTabStrip(CDiaryContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(S(kHeight));
    m_left = new QToolButton(this);
    m_left->setArrowType(Qt::LeftArrow);
    m_right = new QToolButton(this);
    m_right->setArrowType(Qt::RightArrow);
    SetControlId(m_left, kScrollLeftId);
    SetControlId(m_right, kScrollRightId);
    for (QToolButton* b : {m_left, m_right}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
    }
    // The scroll result is dropped here; a refused step from a button click simply does nothing.
    connect(m_left, &QToolButton::clicked, this, [this]() { (void)ScrollLeft(); });
    connect(m_right, &QToolButton::clicked, this, [this]() { (void)ScrollRight(); });
}

// Converts a 96-dpi size to the context's dpi through CAppSettings::Scaled; every geometry
// constant in this file passes through it.
int CTabStrip::S(int size) const { return CAppSettings::Scaled(size, m_context.Dpi()); }

// Clamped at zero, so a strip narrower than the scroll area has no room for tabs rather than a
// negative width: at 96 dpi a width of 40 gives 0.
int CTabStrip::TabAreaWidth() const { return std::max(0, width() - S(kScrollArea)); }

// Example at 96 dpi: with first visible tab 2 and tabs 2 and 3 of widths 80 and 90, tab 4 starts
// at x = 4 + 80 + 90 = 174. With a tab area of 150, that tab gets an empty rectangle. A tab
// starting before the area's end keeps its full width, and painting clips it.
QRect CTabStrip::TabRect(int index) const {
    const CTabList& tabs = m_context.Tabs();
    if (index < tabs.FirstVisible() || index >= tabs.Count()) return {};
    int x = S(kLeft);
    for (int i = tabs.FirstVisible(); i < index; ++i) x += tabs.At(i).width;
    if (x >= TabAreaWidth()) return {};
    return QRect(x, S(kTabTop), tabs.At(index).width, height() - S(kTabTop));
}

// right() + 1 is the tab's exclusive right edge: a tab at x 4 of width 80 has right() 83, so at 96
// dpi its close mark spans x 70 to 83.
QRect CTabStrip::CloseRect(int index) const {
    const QRect tab = TabRect(index);
    if (tab.isEmpty()) return {};
    const int close = S(kCloseWidth);
    return QRect(tab.right() + 1 - close, tab.top(), close, tab.height());
}

// The loop can stop at the first empty rectangle because every later tab starts further right.
int CTabStrip::TabAt(const QPoint& pos) const {
    if (pos.x() >= TabAreaWidth() || pos.y() < 0 || pos.y() >= height()) return -1;
    const CTabList& tabs = m_context.Tabs();
    for (int i = tabs.FirstVisible(); i < tabs.Count(); ++i) {
        const QRect r = TabRect(i);
        if (r.isEmpty()) break;
        // The whole height of the strip counts, so the gap above the tabs hits them too.
        if (pos.x() >= r.left() && pos.x() <= r.right()) return i;
    }
    return -1;
}

// Matches the tab to an open diary window by date, and the first match decides; a tab with no open
// diary counts as unmodified.
bool CTabStrip::IsModified(int index) const {
    const STab& tab = m_context.Tabs().At(index);
    for (CDiaryFrameBase* diary : m_context.DiaryWindows())
        if (diary->Year() == tab.year && diary->Month() == tab.month && diary->Day() == tab.day)
            return diary->IsModified();
    return false;
}

// The right button takes the remainder, so an odd scaled area loses no pixel: 51 splits into 25
// and 26.
void CTabStrip::resizeEvent(QResizeEvent*) {
    const int half = S(kScrollArea) / 2;
    const int x = width() - S(kScrollArea);
    const int top = S(kTabTop);
    m_left->setGeometry(x, top, half, height() - top);
    m_right->setGeometry(x + half, top, S(kScrollArea) - half, height() - top);
}

void CTabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(kStripColour));
    // The clip keeps a partly visible last tab from painting under the scroll buttons.
    p.setClipRect(QRect(0, 0, TabAreaWidth(), height()));

    const CTabList& tabs = m_context.Tabs();
    // At least one pixel, even if scaling rounds a line to zero.
    const int line = std::max(1, S(1));
    for (int i = tabs.FirstVisible(); i < tabs.Count(); ++i) {
        const QRect r = TabRect(i);
        if (r.isEmpty()) break;
        const STab& tab = tabs.At(i);
        const bool active = i == tabs.Active();
        // The tab's face, then its outline (no bottom line under the active tab, which
        // opens into the title row), then the marks on top of both.
        p.fillRect(r, QColor::fromRgb(active ? kActiveColour : i == m_hover ? kHoverColour : kTabColour));
        const QColor border = QColor::fromRgb(kBorderColour);
        p.fillRect(QRect(r.left(), r.top(), line, r.height()), border);
        p.fillRect(QRect(r.left(), r.top(), r.width(), line), border);
        // The right bar starts at right() + 1 - line so it stays inside the tab's rectangle.
        p.fillRect(QRect(r.right() + 1 - line, r.top(), line, r.height()), border);
        if (!active) p.fillRect(QRect(r.left(), r.bottom() + 1 - line, r.width(), line), border);

        if (active)
            p.fillRect(QRect(r.left() + line, r.top() + line, r.width() - 2 * line, std::max(1, S(2))),
                       QColor::fromRgb(kActiveMarkColour));
        if (tab.pinned)
            p.fillRect(QRect(r.left() + S(2), r.top() + S(5), std::max(1, S(4)), S(10)),
                       QColor::fromRgb(kPinnedMarkColour));

        const QRect close = CloseRect(i);
        // The text ends at the close mark's left edge, so an elided caption never runs into the
        // cross.
        const QRect text(r.left() + S(CTabList::kTextMarginLeft), r.top(),
                         close.left() - r.left() - S(CTabList::kTextMarginLeft), r.height());
        p.setPen(Qt::black);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(tab.caption, Qt::ElideRight, text.width()));
        // Over the text, so that it shows whatever the caption is.
        if (IsModified(i))
            p.fillRect(QRect(text.left(), r.bottom() - S(4), text.width() - S(2), std::max(1, S(2))),
                       QColor::fromRgb(kModifiedMarkColour));

        // The close mark: a cross, white on red while the pointer is over it.
        const bool hot = i == m_hover && m_closeHot;
        const int size = S(8);
        const QRect cross(close.center().x() - size / 2, close.center().y() - size / 2, size, size);
        if (hot) p.fillRect(cross.adjusted(-S(2), -S(2), S(2), S(2)), QColor::fromRgb(kCloseHotColour));
        p.setPen(QPen(hot ? QColor(Qt::white) : QColor(96, 96, 96), std::max(1, S(1))));
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

// Other diary windows show the same shared list, so their headers repaint along with this strip.
void CTabStrip::RepaintEveryStrip() {
    update();
    for (CDiaryFrameBase* diary : m_context.DiaryWindows()) diary->RepaintHeader();
}

void CTabStrip::TogglePin(int index) {
    CTabList& tabs = m_context.Tabs();
    // Out-of-range indices are ignored. The flag lives in the shared list, so the signal goes out
    // before every strip repaints.
    if (index < 0 || index >= tabs.Count()) return;
    tabs.At(index).pinned = !tabs.At(index).pinned;
    emit pinToggled(index);
    RepaintEveryStrip();
}

void CTabStrip::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = TabAt(pos);
    if (index < 0) return;
    CTabList& tabs = m_context.Tabs();
    const STab& tab = tabs.At(index);
    if (event->button() == Qt::LeftButton) {
        // wasActive has to be captured here, before SetActive below changes the active tab.
        m_press = SPress{true, pos, index, tabs.Active() == index, false, false, false};
        if (!m_press.wasActive && CloseRect(index).contains(pos)) {
            // The close mark of another tab: its diary closes on the release. Bringing it up
            // first would put another window's strip under the pointer for the release, and
            // close the windows that nobody kept on the way.
            m_press.closeOnly = true;
            return;
        }
        // The comparison is by date, which stays with a tab when reordering changes its index.
        const bool sameTab = tab.year == m_clickYear && tab.month == m_clickMonth && tab.day == m_clickDay;
        if (sameTab && !m_context.TabClickClosed()) {
            // A second click inside the click window toggles the pin instead.
            m_press.pinToggled = true;
            TogglePin(index);
            return;
        }
        // Recording the date and restarting the click window means a next press on this tab within
        // the window toggles its pin.
        m_clickYear = tab.year;
        m_clickMonth = tab.month;
        m_clickDay = tab.day;
        m_context.StartTabClickTimer();
        tabs.SetActive(index);
        RepaintEveryStrip();
        // The signal goes out only when activation actually changed; a press on the active tab
        // just restarts the click window.
        if (!m_press.wasActive) emit tabActivated(tab.year, tab.month, tab.day);
    } else if (event->button() == Qt::RightButton) {
        // The tab becomes active and its diary comes up with the focus in its body.
        tabs.SetActive(index);
        RepaintEveryStrip();
        emit tabActivated(tab.year, tab.month, tab.day);
    }
}

void CTabStrip::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_press.active && !m_press.closeOnly && (event->buttons() & Qt::LeftButton)) {
        const int over = TabAt(pos);
        if (over >= 0 && over != m_press.index) {
            // The pressed tab takes the place of the one under the pointer; the tabs in
            // between shift by one towards its old place.
            m_context.Tabs().Move(m_press.index, over);
            // The press follows the tab, so the next move compares against its new place, and the
            // reordered flag makes the release do nothing.
            m_press.index = over;
            m_press.reordered = true;
            RepaintEveryStrip();
        }
    }
    UpdateHover(pos);
}

void CTabStrip::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // The press is copied and cleared first, so every return below leaves no press followed.
        // Any movement between press and release, even one pixel, cancels the action.
        const SPress press = m_press;
        m_press = SPress{};
        if (!press.active || pos != press.pos || press.reordered || press.pinToggled) return;
        const int index = TabAt(pos);
        if (index < 0) return;
        if (CloseRect(index).contains(pos)) {
            const STab& tab = m_context.Tabs().At(index);
            emit tabCloseRequested(tab.year, tab.month, tab.day);
        } else if (press.wasActive) {
            TogglePin(index);
        }
    } else if (event->button() == Qt::RightButton) {
        const int index = TabAt(pos);
        if (index >= 0) emit tabMenuRequested(index, event->globalPosition().toPoint());
    }
}

void CTabStrip::UpdateHover(const QPoint& pos) {
    const int hover = TabAt(pos);
    const bool hot = hover >= 0 && CloseRect(hover).contains(pos);
    // A repaint happens only when the hovered tab or the close-mark state changes, so movement
    // within one tab costs nothing.
    if (hover == m_hover && hot == m_closeHot) return;
    m_hover = hover;
    m_closeHot = hot;
    update();
}

void CTabStrip::leaveEvent(QEvent*) { ClearHover(); }

void CTabStrip::ClearHover() {
    if (m_hover < 0 && !m_closeHot) return;
    m_hover = -1;
    m_closeHot = false;
    update();
}

bool CTabStrip::ScrollStepRunning() { return s_scrollStepRunning; }

bool CTabStrip::ScrollLeft() {
    // A step started while this one delivers posted events below is refused with false.
    if (s_scrollStepRunning) return false;
    const CScrollStep step;
    // Paint what is pending before the step, as the strip shows it now.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    CTabList& tabs = m_context.Tabs();
    if (tabs.FirstVisible() <= 0) return false;
    tabs.SetFirstVisible(tabs.FirstVisible() - 1);
    ClearHover();
    RepaintEveryStrip();
    return true;
}

bool CTabStrip::ScrollRight() {
    if (s_scrollStepRunning) return false;
    const CScrollStep step;
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    CTabList& tabs = m_context.Tabs();
    // Example: from the first visible tab, widths 100 and 80 give 180, which exceeds a tab area of
    // 150, so the strip scrolls. The last tab is never made the first visible one.
    int total = 0;
    for (int i = tabs.FirstVisible(); i < tabs.Count(); ++i) total += tabs.At(i).width;
    // Only while the tabs from the first visible one do not all fit.
    if (total <= TabAreaWidth() || tabs.FirstVisible() + 1 >= tabs.Count()) return false;
    tabs.SetFirstVisible(tabs.FirstVisible() + 1);
    ClearHover();
    RepaintEveryStrip();
    return true;
}

// Example at 96 dpi: with widths 60, 60 and 60, active tab 2, first visible 0 and an area of 150,
// right is 184, so the first visible tab becomes 1 and right drops to 124. Only this strip
// repaints.
void CTabStrip::ScrollToActive() {
    CTabList& tabs = m_context.Tabs();
    const int active = tabs.Active();
    if (active < 0) return;
    if (active < tabs.FirstVisible()) tabs.SetFirstVisible(active);
    // Move on until the whole active tab lies left of the scroll buttons.
    while (tabs.FirstVisible() < active) {
        int right = S(kLeft);
        for (int i = tabs.FirstVisible(); i <= active; ++i) right += tabs.At(i).width;
        if (right <= TabAreaWidth()) break;
        tabs.SetFirstVisible(tabs.FirstVisible() + 1);
    }
    update();
}
