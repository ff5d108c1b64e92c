/*
 * Shows a progress window and keeps events flowing while a long operation runs on the same thread.
 * The constructor sizes the children with LayoutFor, shows the window and then centres it; the
 * cancel button and any attempt to close only set m_cancelPressed. PumpProgress sets the bar, runs
 * one processEvents pass under a CPumpFilter that drops user input not aimed at the window, then
 * reports the flag; the caller pumps after each step and destroys the window when done.
 */
#include "shell/common/progresswnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "core/resources/stringtable.h"

namespace {

QScreen* ScreenOf(QWidget* owner) {
    // The owner's screen, else the primary one; with neither it is nullptr, and DpiOf then falls
    // back to 96.
    if (owner && owner->screen()) return owner->screen();
    return QGuiApplication::primaryScreen();
}

int DpiOf(QScreen* screen) { return screen ? qRound(screen->logicalDotsPerInchY()) : 96; }

// Input that a running operation must not see unless it is aimed at the progress window.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        // Close counts as input, so other windows cannot be closed during a pump; the progress
        // window's own close still reaches its closeEvent.
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Installed on the application while PumpProgress handles events.
class CPumpFilter : public QObject {
public:
    explicit CPumpFilter(CProgressWnd& wnd) : m_wnd(wnd) { qApp->installEventFilter(this); }
    ~CPumpFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsUserInput(event->type())) return false;
        // Input for the window, for its QWindow, or for any widget inside it such as the cancel
        // button goes through; all other user input is discarded.
        if (receiver == &m_wnd || receiver == m_wnd.windowHandle()) return false;
        if (auto* w = qobject_cast<QWidget*>(receiver); w && m_wnd.isAncestorOf(w)) return false;
        return true;  // discarded
    }

private:
    CProgressWnd& m_wnd;
};

}  // namespace

CProgressWnd::SLayout CProgressWnd::LayoutFor(int dpi, int textHeight, int buttonHeight) {
    const auto s = [dpi](int size) { return CAppSettings::Scaled(size, dpi); };
    SLayout l;
    // Each constant is scaled on its own; if every size came out unchanged, width is 302 and left
    // is (302 - 253) / 2 - 3 = 21, so the text and bar span columns 21 to 273.
    const int width = s(300) + s(2);
    const int margin = s(11);
    const int barWidth = s(253);
    const int left = (width - barWidth) / 2 - s(3);
    // A negative text height counts as 0.
    l.text = QRect(left, margin, barWidth, std::max(textHeight, 0));
    // bottom() is the last row inside a rectangle, so bottom() + 1 is the first free row; the bar
    // starts s(8) below the text.
    l.bar = QRect(left, l.text.bottom() + 1 + s(8), barWidth, s(15));
    const int cancelLeft = s(105);
    // The button is at least s(20) high, taller when its size hint needs more; its width is the
    // scaled right edge minus the scaled left edge.
    l.cancel = QRect(cancelLeft, l.bar.bottom() + 1 + s(20), s(190) - cancelLeft, std::max(s(20), buttonHeight));
    l.client = QSize(width, l.cancel.bottom() + 1 + margin);
    return l;
}

CProgressWnd::CProgressWnd(QWidget* owner, const QString& caption)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         (owner ? Qt::WindowFlags() : Qt::WindowStaysOnTopHint)) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The system's button-face colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    m_text = new QLabel(caption, this);
    m_text->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(CStringTable::Text(StrId::Cancel), this);
    SetControlId(m_cancel, kCancelId);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelPressed = true; });

    QScreen* screen = ScreenOf(owner);
    const int dpi = DpiOf(screen);
    // The label's height is measured at the width the layout gives it, the bar's width.
    const int textWidth = CAppSettings::Scaled(253, dpi);
    const SLayout l = LayoutFor(dpi, m_text->heightForWidth(textWidth), m_cancel->sizeHint().height());
    setFixedSize(l.client);
    m_text->setGeometry(l.text);
    m_bar->setGeometry(l.bar);
    m_cancel->setGeometry(l.cancel);

    show();
    // Centred once shown, so that the window frame counts as well.
    QRect area;
    if (owner) {
        area = owner->window()->frameGeometry();
    } else if (screen) {
        area = screen->availableGeometry();
    }
    // Invalid when there is neither an owner nor a screen; the window then stays where show() put
    // it.
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

CProgressWnd::~CProgressWnd() = default;

// Out-of-range values are clamped: 150 shows 100, and -5 shows 0.
void CProgressWnd::SetPercent(int percent) { m_bar->setValue(std::clamp(percent, 0, 100)); }

int CProgressWnd::Percent() const { return m_bar->value(); }

void CProgressWnd::closeEvent(QCloseEvent* event) {
    // Closing the window asks the operation to stop, like its cancel button; the window
    // itself stays until the operation is over.
    m_cancelPressed = true;
    event->ignore();
}

int PumpProgress(CProgressWnd& wnd, int percent) {
    wnd.SetPercent(percent);
    {
        // The filter is removed when this block ends, so input is held back only during this one
        // pass.
        CPumpFilter filter(wnd);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return wnd.CancelPressed() ? kPumpCancel : kPumpGoOn;
}
