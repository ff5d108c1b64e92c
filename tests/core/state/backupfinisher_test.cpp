// The automatic backup finished on a worker thread: the outcome reaches the owner once,
// through its event loop or from Wait; a failure leaves the old backup whole.
#include "core/state/backupfinisher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/store/filecopy.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

class BackupFinisherTest : public ::testing::Test {
protected:
    // The store holds 300000 bytes and the old backup 1000, so each check can tell which content
    // the backup has.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Write(Store(), QByteArray(300000, 's'));
        Write(Backup(), QByteArray(1000, 'b'));
    }
    QString Store() const { return QDir(m_dir.path()).filePath(u"LumVan42.dat"_s); }
    QString Backup() const { return QDir(m_dir.path()).filePath(u"LumVan42(日).backup"_s); }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs the copy of the store to the backup up to its last step, leaving the unfinished copy
    // for the finisher to complete.
    std::unique_ptr<CUnfinishedCopy> Copied() {
        auto copy = CFileCopy::CopyUnfinished(m_fs, Store(), Backup(), m_ui, std::nullopt);
        EXPECT_TRUE(copy);
        return copy;
    }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    CFaultyFileSystem m_fs;
    CScriptedUiPort m_ui;
    std::vector<std::pair<QString, EIoError>> m_outcomes;
    // Each delivered outcome is appended, so the count shows how often the callback ran.
    CBackupFinisher::FDone Record() {
        return [this](const QString& target, EIoError e) { m_outcomes.emplace_back(target, e); };
    }
};

TEST_F(BackupFinisherTest, WaitDeliversTheOutcomeOnceAndTheBackupIsInPlace) {
    CBackupFinisher finisher;
    finisher.Start(Copied(), Record());
    // Pending from Start until the outcome has been delivered.
    EXPECT_TRUE(finisher.IsPending());
    finisher.Wait();
    finisher.Wait();  // nothing more to deliver
    EXPECT_FALSE(finisher.IsPending());
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0], std::make_pair(Backup(), EIoError::Ok));
    EXPECT_EQ(Read(Backup()), QByteArray(300000, 's'));
    // Only the two files remain, so no temporary copy is left.
    EXPECT_EQ(Files(), (QStringList{u"LumVan42(日).backup"_s, u"LumVan42.dat"_s}));
}

TEST_F(BackupFinisherTest, AFailedFinishIsDeliveredAndLeavesTheOldBackup) {
    CBackupFinisher finisher;
    auto copy = Copied();
    // The copy is made before the fault is armed, so the write counted is the finisher's.
    m_fs.FailAt(1, CFaultyFileSystem::EFault::IoError);  // the rename
    finisher.Start(std::move(copy), Record());
    finisher.Wait();
    m_fs.Disarm();
    ASSERT_EQ(m_outcomes.size(), 1u);
    // A failed finish delivers Other and leaves the 1000-byte backup unchanged.
    EXPECT_EQ(m_outcomes[0].second, EIoError::Other);
    EXPECT_EQ(Read(Backup()), QByteArray(1000, 'b'));
    EXPECT_EQ(Files(), (QStringList{u"LumVan42(日).backup"_s, u"LumVan42.dat"_s}));
}

TEST_F(BackupFinisherTest, TheEventLoopDeliversWithoutWaitAndASecondStartWaitsForTheFirst) {
    int argc = 1;
    char name[] = "backupfinisher_test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // Delivery without Wait goes through the event loop, which needs a QCoreApplication; one is
    // made only if the process has none.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    CBackupFinisher finisher;
    finisher.Start(Copied(), Record());
    const QDeadlineTimer deadline(30000);
    // Events are processed for up to 30 seconds, until the outcome arrives.
    while (m_outcomes.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].second, EIoError::Ok);
    EXPECT_FALSE(finisher.IsPending());

    // Two in a row: the first is delivered before the second starts, each once.
    Write(Store(), QByteArray(5000, 't'));
    finisher.Start(Copied(), Record());
    Write(Store(), QByteArray(7000, 'u'));
    finisher.Wait();  // lets the previous copy go before copying over its target again
    finisher.Start(Copied(), Record());
    finisher.Wait();
    // Processes any delivery still queued; exactly three outcomes in all show that none was
    // repeated.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_outcomes.size(), 3u);
    EXPECT_EQ(m_outcomes[2].second, EIoError::Ok);
    // The backup holds the last store content, 7000 bytes of 'u'.
    EXPECT_EQ(Read(Backup()), QByteArray(7000, 'u'));
}

}  // namespace
