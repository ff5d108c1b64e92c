#include "shell/common/progresswnd.h"

#include <QApplication>
#include <QCloseEvent>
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
        if (receiver == &m_wnd || receiver == m_wnd.windowHandle()) return false;
        if (auto* w = qobject_cast<QWidget*>(receiver); w && m_wnd.isAncestorOf(w)) return false;
        return true;  // discarded
    }

private:
    CProgressWnd& m_wnd;
};

}  // namespace

CProgressWnd::SLayout CProgressWnd::LayoutFor(int dpi) {
    const auto s = [dpi](int size) { return CAppSettings::Scaled(size, dpi); };
    SLayout l;
    l.client = QSize(s(300) + s(2), s(66) + s(46) + s(2));
    const int barWidth = s(253);
    l.bar = QRect((l.client.width() - barWidth) / 2 - s(3), s(11), barWidth, s(15));
    const int left = s(105);
    l.cancel = QRect(left, l.client.height() - s(68), s(190) - left, s(20));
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

    QScreen* screen = ScreenOf(owner);
    const SLayout l = LayoutFor(DpiOf(screen));
    setFixedSize(l.client);

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(l.bar);

    m_cancel = new QPushButton(CStringTable::Text(StrId::Cancel), this);
    SetControlId(m_cancel, kCancelId);
    m_cancel->setGeometry(l.cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelPressed = true; });

    show();
    // Centred once shown, so that the window frame counts as well.
    QRect area;
    if (owner) {
        area = owner->window()->frameGeometry();
    } else if (screen) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

CProgressWnd::~CProgressWnd() = default;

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
        CPumpFilter filter(wnd);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return wnd.CancelPressed() ? kPumpCancel : kPumpGoOn;
}
