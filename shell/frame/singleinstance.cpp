/*
 * Keeps one running copy per user and name. Acquire takes a lock file without waiting and, only
 * when that succeeds, opens a Unix socket through Listen. Each readable event on that socket
 * accepts every waiting connection. Each connection's bytes are gathered until they begin with the
 * raise word, which drops the connection and emits raiseRequested. A copy that lost the lock calls
 * SignalFirstCopy to send that word, and Release, which the destructor also runs, closes the
 * connections, removes the socket file and unlocks.
 */
#include "shell/frame/singleinstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {
constexpr char kRaiseMessage[] = "raise\n";
// Serves both as the listen backlog and as the cap on connections held at once.
constexpr int kMaxClients = 8;  // a second copy says one line and goes: more is not a copy of ours

// A per-user folder for the lock: the runtime folder when the session has one.
QString LockFolder() {
    // Without XDG_RUNTIME_DIR, or when Qt reports no runtime location, the lock and socket go to
    // the temporary folder.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) return QDir::tempPath();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// The socket address of `path`; none when the path does not fit one.
std::optional<sockaddr_un> AddressOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps a terminating zero only when the path is shorter than sun_path, so
    // a path of that length or longer is refused.
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return address;
}

void CloseFd(int fd) {
    while (::close(fd) != 0 && errno == EINTR) {
    }
}
}  // namespace

CSingleInstance::CSingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

CSingleInstance::~CSingleInstance() { Release(); }

QString CSingleInstance::LockPath() const {
    // The user id in the name keeps users apart: name "x" and uid 1000 give "x-1000.lock".
    return QDir(LockFolder()).filePath(QStringLiteral("%1-%2.lock").arg(m_name).arg(getuid()));
}

QString CSingleInstance::SocketPath() const {
    return QDir(LockFolder()).filePath(QStringLiteral("%1-%2.socket").arg(m_name).arg(getuid()));
}

bool CSingleInstance::Acquire() {
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock is stale only when its process is gone, never because of its age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Dropping the unheld lock leaves m_lock empty, so Release never unlocks a lock this
        // process did not take.
        m_lock.reset();
        return false;
    }
    Listen();
    return true;
}

void CSingleInstance::Listen() {
    const auto address = AddressOf(SocketPath());
    if (!address) return;  // the copy runs; a second one just cannot reach it
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    // Holding the lock, any socket file there is a leftover of a copy that died.
    ::unlink(address->sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, kMaxClients) != 0) {
        CloseFd(fd);
        ::unlink(address->sun_path);
        return;
    }
    m_listenFd = fd;
    m_listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, &CSingleInstance::AcceptPending);
}

void CSingleInstance::AcceptPending() {
    for (;;) {
        // Non-blocking accepts repeat until EAGAIN, so one notification takes every queued
        // connection.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: nothing more waiting
        }
        // Once kMaxClients connections are open, each further one is closed at once.
        if (m_clients.size() >= std::size_t(kMaxClients)) {
            CloseFd(fd);
            continue;
        }
        SClient& client = m_clients[fd];
        client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { ReadClient(fd); });
    }
}

void CSingleInstance::ReadClient(int fd) {
    auto it = m_clients.find(fd);
    if (it == m_clients.end()) return;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            it->second.received.append(buffer, qsizetype(n));
            // Bytes pile up across reads, so "rai" followed by "se\n" still matches, and the
            // newline is not required.
            if (it->second.received.startsWith("raise")) {
                DropClient(fd);
                emit raiseRequested();
                return;
            }
            // sizeof kRaiseMessage counts the terminating zero, so 7; more bytes than that without
            // the word drops the connection.
            if (it->second.received.size() > qsizetype(sizeof kRaiseMessage)) break;  // not ours
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;  // the rest comes later
        break;                                  // closed, or failed
    }
    DropClient(fd);
}

void CSingleInstance::DropClient(int fd) {
    auto it = m_clients.find(fd);
    if (it == m_clients.end()) return;
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // number.
    it->second.notifier.reset();
    m_clients.erase(it);
    CloseFd(fd);
}

bool CSingleInstance::SignalFirstCopy() const {
    const auto address = AddressOf(SocketPath());
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (r != 0 && errno == EINTR);
    bool written = false;
    if (r == 0) {
        const std::size_t length = sizeof kRaiseMessage - 1;
        ssize_t n;
        do {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; success
            // needs all 6 bytes in a single call.
            n = ::send(fd, kRaiseMessage, length, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        written = n == ssize_t(length);
    }
    CloseFd(fd);
    return written;
}

void CSingleInstance::Release() {
    while (!m_clients.empty()) DropClient(m_clients.begin()->first);
    if (m_listenFd >= 0) {
        m_listenNotifier.reset();
        CloseFd(m_listenFd);
        m_listenFd = -1;
        // The socket file is removed only when this object was listening, so a second copy's
        // Release leaves the first copy's socket in place.
        if (const auto address = AddressOf(SocketPath())) ::unlink(address->sun_path);
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
