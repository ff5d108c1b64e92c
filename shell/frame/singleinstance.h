// CSingleInstance: one running copy of the program per user.
//
// The first copy holds a lock file (never stale while its process lives) and listens on a
// local socket of the same name; a second copy finds the lock taken, asks the first copy
// through the socket to bring its main window to the front, and ends without a message.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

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
    QString ServerName() const;

signals:
    // A second copy asked this one to come to the front.
    void raiseRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
