// The one-copy guard: the first copy holds the instance and a socket only its user may use;
// a second copy cannot take it and reaches the first; a socket left by a copy that died does
// not keep the next one from listening; what is not a second copy's request raises nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <cstring>

#include "shell/frame/singleinstance.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // A short private folder, as the session's runtime folder is (0700).
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

    // Pumps events until `spy` has a signal or about a second has passed.
    static bool WaitFor(QSignalSpy& spy) {
        for (int i = 0; i < 100 && spy.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !spy.isEmpty();
    }
    // Connects to `path` and sends `bytes`; false when nothing listens there.
    static bool Send(const QString& path, const QByteArray& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(a.sun_path, native.constData(), std::size_t(native.size()));
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                        ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
        ::close(fd);
        return ok;
    }

    const QString m_name = QStringLiteral("lumivane-test-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QTemporaryDir m_runtime{QStringLiteral("/tmp/lvsi-XXXXXX")};
    QByteArray m_oldRuntime;
};

TEST_F(SingleInstanceTest, ASecondCopyIsRefusedAndRaisesTheFirst) {
    CSingleInstance first(m_name);
    ASSERT_TRUE(first.Acquire());
    QSignalSpy raised(&first, &CSingleInstance::raiseRequested);

    CSingleInstance second(m_name);
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.SignalFirstCopy());
    EXPECT_TRUE(WaitFor(raised));
    EXPECT_EQ(raised.count(), 1);

    // The socket is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first.SocketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Once the first copy is gone, the next one holds the instance and nobody listens.
    first.Release();
    EXPECT_FALSE(QFile::exists(first.SocketPath()));
    EXPECT_FALSE(second.SignalFirstCopy());
    EXPECT_TRUE(second.Acquire());
}

TEST_F(SingleInstanceTest, ASocketLeftByACopyThatDiedDoesNotStopTheNext) {
    {
        CSingleInstance probe(m_name);
        // What a killed copy leaves: a socket file nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(probe.SocketPath());
        std::memcpy(a.sun_path, native.constData(), std::size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(probe.SocketPath()));
    }
    CSingleInstance first(m_name);
    ASSERT_TRUE(first.Acquire());
    QSignalSpy raised(&first, &CSingleInstance::raiseRequested);
    EXPECT_TRUE(CSingleInstance(m_name).SignalFirstCopy());
    EXPECT_TRUE(WaitFor(raised));
}

TEST_F(SingleInstanceTest, OnlyTheRaiseRequestRaises) {
    CSingleInstance first(m_name);
    ASSERT_TRUE(first.Acquire());
    QSignalSpy raised(&first, &CSingleInstance::raiseRequested);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"nothing", QByteArray()},
        {"other words", QByteArrayLiteral("hello there, first copy\n")},
        {"a long line", QByteArray(4096, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Send(first.SocketPath(), c.bytes));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(raised.isEmpty());
    }
    // And the copy still listens afterwards.
    EXPECT_TRUE(Send(first.SocketPath(), QByteArrayLiteral("raise\n")));
    EXPECT_TRUE(WaitFor(raised));
}

TEST_F(SingleInstanceTest, AFolderTooDeepForASocketStillGivesOneCopy) {
    const QString deep = m_runtime.path() + QStringLiteral("/") + QString(120, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
    CSingleInstance first(m_name);
    ASSERT_TRUE(first.LockPath().startsWith(deep));
    ASSERT_TRUE(first.Acquire());
    CSingleInstance second(m_name);
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.SignalFirstCopy());  // nothing to reach; the second copy still ends
}

}  // namespace
