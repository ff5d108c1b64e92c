// CSingleInstance: one running copy of the program per user.
//
// The first copy holds a lock file (never stale while its process lives) and listens on a
// Unix socket beside it, readable and writable by the user only; a second copy finds the lock
// taken, asks the first copy through the socket to bring its main window to the front, and
// ends without a message. The socket is the kernel's own (no Qt network module), so starting
// the program loads no network libraries.
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <map>
#include <memory>

class QSocketNotifier;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit CSingleInstance(const QString& name, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this process is the first copy (it now holds the instance).
    [[nodiscard]] bool Acquire();
    // Asks the first copy to raise its window; true when it was reached.
    bool SignalFirstCopy() const;
    void Release();

    QString LockPath() const;
    QString SocketPath() const;

signals:
    // A second copy asked this one to come to the front.
    void raiseRequested();

private:
    struct SClient {
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray received;
    };
    void Listen();
    void AcceptPending();
    void ReadClient(int fd);
    void DropClient(int fd);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<int, SClient> m_clients;
};
