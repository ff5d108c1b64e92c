#include "shell/frame/singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr char kRaiseMessage[] = "raise\n";

// A per-user folder for the lock: the runtime folder when the session has one.
QString LockFolder() {
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) return QDir::tempPath();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
}  // namespace

CSingleInstance::CSingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

CSingleInstance::~CSingleInstance() { Release(); }

QString CSingleInstance::LockPath() const {
    return QDir(LockFolder()).filePath(QStringLiteral("%1-%2.lock").arg(m_name).arg(getuid()));
}

QString CSingleInstance::ServerName() const {
    return QStringLiteral("%1-%2").arg(m_name).arg(getuid());
}

bool CSingleInstance::Acquire() {
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock is stale only when its process is gone, never because of its age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(ServerName());
    if (m_server->listen(ServerName())) {
        connect(m_server.get(), &QLocalServer::newConnection, this, [this]() {
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
                    if (socket->readAll().startsWith("raise")) emit raiseRequested();
                });
            }
        });
    }
    return true;
}

bool CSingleInstance::SignalFirstCopy() const {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kRaiseMessage);
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

void CSingleInstance::Release() {
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
