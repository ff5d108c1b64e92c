#include "shell/frame/signalwatch.h"

#include "shell/common/progresswnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>

namespace {

// The pipe the handlers write into: [0] read by the notifier, [1] written by the handlers.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGTERM, SIGHUP};

extern "C" void OnTerminationSignal(int signal) {
    // Only async-signal-safe calls here; errno is the interrupted code's.
    const int saved = errno;
    const char byte = char(signal);
    if (g_pipe[1] >= 0) (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

CSignalWatch::CSignalWatch(QObject* parent) : QObject(parent) {
    m_retry.setInterval(100);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CSignalWatch::TryToFinish);
}

CSignalWatch::~CSignalWatch() {
    if (!m_installed) return;
    for (int i = 0; i < 2; ++i) (void)::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool CSignalWatch::Install() {
    if (m_installed || g_pipe[0] >= 0) return m_installed;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CSignalWatch::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) (void)::sigaction(kSignals[i], &action, &g_previous[i]);
    m_installed = true;
#ifndef QT_NO_SESSIONMANAGER
    // The desktop's logout: save now, as for a signal. The answer to the session manager
    // is that this program needs no further interaction.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        Request();
    });
#endif
    return true;
}

void CSignalWatch::Watch(QWidget* mainWindow) {
    m_window = mainWindow;
    m_watching = true;
    // From the event loop, which may not run yet.
    if (m_requested) m_retry.start(0);
}

void CSignalWatch::OnSignal() {
    char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) m_signal = bytes[got - 1];
    Request();
}

void CSignalWatch::Request() {
    // A second request while the first is being carried out changes nothing.
    if (m_requested) return;
    m_requested = true;
    if (m_watching)
        TryToFinish();
    else
        m_retry.start(0);
}

bool CSignalWatch::ProgressShown() {
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows)
        if (w->isVisible() && qobject_cast<const CProgressWnd*>(w)) return true;
    return false;
}

void CSignalWatch::EndBeforeStartupIsOver() {
    // The desktop's logout needs nothing from a program that has no window yet.
    if (m_signal == 0) {
        m_requested = false;
        return;
    }
    m_done = true;
    ::signal(m_signal, SIG_DFL);
    ::raise(m_signal);
}

void CSignalWatch::TryToFinish() {
    if (m_done) return;
    if (!m_watching) {
        // Start-up is not over (a question may be waiting for an answer): no diary is open,
        // so nothing typed can be lost. Only a copy or other long write under its progress
        // window is let finish.
        if (ProgressShown()) {
            m_retry.start();
            return;
        }
        EndBeforeStartupIsOver();
        return;
    }
    if (ProgressShown()) {
        // A long operation finishes its writes first.
        m_retry.start();
        return;
    }
    if (QWidget* waiting = QApplication::activeModalWidget()) {
        // A window waiting for the user's answer would hold the end until the desktop kills
        // the program, and the typed words with it. It is closed as its close button closes
        // it (a question gets its Esc answer, a dialog is cancelled), and whatever asked for
        // it goes on from there; the end comes once no such window is left.
        waiting->close();
        m_retry.start();
        return;
    }
    m_done = true;
    // The user's own way out: the window saves every diary before it closes. Should it
    // refuse, the program still ends; what could be saved was saved.
    if (m_window) m_window->close();
    QCoreApplication::quit();
    emit finished();
}
