#include "shell/frame/firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace {

// Notes the first paint event of the watched window itself.
class CPaintSeen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen = true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool CFirstPaint::WaitForPaint(QWidget& window, std::chrono::milliseconds limit) {
    if (!window.isVisible() || window.isMinimized()) return false;
    CPaintSeen paint;
    window.installEventFilter(&paint);
    // A window already exposed (some platforms expose at the show) paints at once.
    window.repaint();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(limit);
    // The deadline's timer wakes the wait when nothing else arrives; the user's input waits
    // in the window system's queue until the loop runs with it again.
    while (!paint.seen && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    window.removeEventFilter(&paint);
    return paint.seen;
}
