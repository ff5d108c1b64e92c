// CSignalWatch: ends the program cleanly when the system or the desktop asks it to.
//
// SIGTERM and SIGHUP (a `kill`, the end of a terminal or of the session) and the desktop's
// logout request (QGuiApplication::commitDataRequest) are turned into one request in the
// event loop: the handlers only write the signal's number into a pipe, which a
// QSocketNotifier reads. The request closes the main window the way the user does (every
// modified diary is saved, the placement recorded) and then quits the event loop, after
// which the program's exit steps write the settings. It waits while a long operation's
// progress window is up, so nothing it does runs in the middle of another write; a modal
// window waiting for the user is closed as its close button would close it, so that the end
// comes before the desktop gives up on the program. The handlers stay in place until the
// watch is destroyed: a second signal while the program saves only repeats the request, it
// never cuts a write short.
//
// Contract on failure: when the pipe cannot be made, the signals keep their default action
// (Install returns false); nothing throws.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QSocketNotifier;

class CSignalWatch : public QObject {
    Q_OBJECT

public:
    explicit CSignalWatch(QObject* parent = nullptr);
    ~CSignalWatch() override;
    CSignalWatch(const CSignalWatch&) = delete;
    CSignalWatch& operator=(const CSignalWatch&) = delete;

    // Installs the handlers for SIGTERM and SIGHUP (one watch per process) and listens to
    // the desktop's logout request. A signal that comes before Watch is kept until then.
    bool Install();
    // The window whose closing saves everything; the request acts from now on.
    void Watch(QWidget* mainWindow);
    // Whether an end was asked for (by a signal or the desktop).
    bool Requested() const { return m_requested; }
    // Asks for the end, as a signal or the desktop's logout does; later calls change nothing.
    void Request();

signals:
    // Emitted once, when the window has been asked to close and the loop to quit.
    void finished();

private:
    void OnSignal();
    void TryToFinish();
    // A long operation's progress window is up.
    static bool ProgressShown();
    // Before the main window is watched: ends the program as the signal would have.
    void EndBeforeStartupIsOver();

    QSocketNotifier* m_notifier = nullptr;
    QPointer<QWidget> m_window;
    QTimer m_retry;
    bool m_installed = false;
    bool m_watching = false;
    bool m_requested = false;
    bool m_done = false;
    int m_signal = 0;  // the last signal received, 0 for the desktop's logout
};
