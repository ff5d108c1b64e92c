// lumivane-cli migrate run as a separate process, and its UI port (progress line and
// password lines) in this process.
#include "testpaths.h"
#include "tools/climigration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/core/migration/oldstorebuilder.h"
#include "tools/cliports.h"

namespace {

struct SRun {
    int exitCode = -1;
    QString out;
    QString err;
};

SRun RunCli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.setProgram(QStringLiteral(LUMIVANE_CLI_PATH));
    p.setArguments(args);
    p.start();
    SRun r;
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "lumivane-cli did not start";
        return r;
    }
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "lumivane-cli did not finish";
        return r;
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
    return r;
}

constexpr CDateKey kDay = CDateKey::Day(1998, 7, 6);

class CliMigration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Old()));
        CDiaryStore s;
        s.SetStoreKey(CStoreKey::Application());
        ASSERT_TRUE(s.CreateStore(Store()));
    }
    QString Store() const { return QDir(m_dir.path()).filePath(QStringLiteral("LumVan42.dat")); }
    QString Old() const { return QDir(m_dir.path()).filePath(QStringLiteral("old")); }
    QString OldFile(const char* name) const {
        return QDir(Old()).filePath(QString::fromLatin1(name));
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool SaveOld(const char* name, int version, const QByteArray& password = {}) {
        COldStoreBuilder b;
        if (!password.isEmpty()) b.SetPassword(password);
        b.Append(COldStoreBuilder::Entry(version, kDay, QStringLiteral("昔の題"),
                                         QStringLiteral("晴れ"), 1, {}));
        b.Append(COldStoreBuilder::PlainText(version, kDay, QStringLiteral("昔の本文")));
        return b.Save(OldFile(name));
    }
    QString TitleInStore() {
        CDiaryStore s;
        s.SetStoreKey(CStoreKey::Application());
        if (s.OpenStore(Store(), true) != CDiaryStore::kOpened)
            return QStringLiteral("<cannot open>");
        CEntryRecord e;
        return s.ReadEntry(kDay, &e) ? e.title : QString();
    }
    static QString Line(int id, const QList<QVariant>& args = {}) {
        return QStringLiteral("[%1] ").arg(id) + CStringTable::Format(id, args);
    }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(CliMigration, MigratesWithYesAndLeavesTheOldFileAsBackup) {
    ASSERT_TRUE(SaveOld("LumVan30.dat", 8));
    const SRun r = RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("migrated into %1\n").arg(Store()));
    const QString backup = QDir(Old()).filePath(QStringLiteral("LumVan30.backup"));
    EXPECT_TRUE(r.err.contains(Line(StrId::AskMigrate, {QStringLiteral("LumVan30.dat")}) +
                               QStringLiteral(" -> Yes")));
    EXPECT_TRUE(r.err.contains(Line(StrId::MigratedWithBackup, {backup})));
    EXPECT_FALSE(r.err.contains(QStringLiteral("%")));  // no progress line when not on a terminal
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(TitleInStore(), QStringLiteral("昔の題"));
}

TEST_F(CliMigration, WithoutYesNothingIsMigrated) {
    ASSERT_TRUE(SaveOld("LumVan40.dat", 10));
    const QByteArray before = Bytes(Store());
    const SRun r = RunCli({QStringLiteral("migrate"), Store(), Old()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(Line(StrId::AskMigrate, {QStringLiteral("LumVan40.dat")}) +
                               QStringLiteral(" -> No")));
    EXPECT_EQ(Bytes(Store()), before);
    EXPECT_TRUE(QFile::exists(OldFile("LumVan40.dat")));
}

TEST_F(CliMigration, PasswordsAreReadFromStandardInput) {
    struct SCase {
        QByteArray input;
        int exitCode;
        int wrong;
    };
    const SCase cases[] = {{"wrong\npw\n", 0, 1}, {"a\nb\nc\n", 1, 3}, {"", 1, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        ASSERT_TRUE(SaveOld("LumVan22.dat", 6, "pw"));
        const SRun r =
            RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()}, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.err.count(Line(StrId::WrongPassword)), c.wrong);
        EXPECT_FALSE(r.err.contains(QStringLiteral("pw\n")));
        if (c.exitCode != 0) {
            EXPECT_TRUE(r.err.contains(Line(StrId::MigrationFailed)));
        }
        QFile::remove(OldFile("LumVan22.dat"));
        QFile::remove(QDir(Old()).filePath(QStringLiteral("LumVan22.backup")));
    }
}

TEST_F(CliMigration, ConverterFilesWithoutAConverterAndEmptyFolders) {
    {
        const SRun r = RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(Line(StrId::NoOldData)));
    }
    QFile f(OldFile("LumVal14.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not read by this program");
    f.close();
    const SRun r = RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(Line(StrId::ConverterMissing) + u'\n' +
                               QStringLiteral("lumivane-cli: ") +
                               Line(StrId::MigrationFailed)));
    EXPECT_TRUE(QFile::exists(OldFile("LumVal14.mdb")));
    const SRun usage =
        RunCli({QStringLiteral("migrate"), Store(), QDir(Old()).filePath(QStringLiteral("nope"))});
    EXPECT_EQ(usage.exitCode, 2);
}

// ---- The port ------------------------------------------------------------------------------

namespace {

// Runs `call` on a port writing into memory and reading `input`; returns what it wrote.
QString Captured(const QByteArray& input, bool progressLine,
                 const std::function<void(CCliMigration&)>& call) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&buffer, &size);
    std::FILE* in = fmemopen(const_cast<char*>(input.isEmpty() ? "" : input.constData()),
                             std::size_t(input.size()), "r");
    if (!err) return QStringLiteral("<no stream>");
    {
        CTerminalUiPort terminal(err);
        CCliMigration port(terminal, err, input.isEmpty() ? nullptr : in, progressLine);
        call(port);
    }
    std::fclose(err);
    if (in) std::fclose(in);
    const QString text = QString::fromUtf8(buffer, qsizetype(size));
    std::free(buffer);
    return text;
}

}  // namespace

TEST(CliMigrationPort, DrawsOneProgressLineOnATerminalOnly) {
    auto run = [](CCliMigration& p) {
        p.ProgressOpen(StrId::Migrating);
        EXPECT_FALSE(p.ProgressPump(10));
        EXPECT_FALSE(p.ProgressPump(10));
        EXPECT_FALSE(p.ProgressPump(55));
        p.Warn(StrId::StoreInvalid);
        EXPECT_FALSE(p.ProgressPump(60));
        p.ProgressClose();
    };
    const QString title = CStringTable::Text(StrId::Migrating);
    const QString message =
        QStringLiteral("lumivane-cli: [142] ") + CStringTable::Format(StrId::StoreInvalid, {});
    EXPECT_EQ(Captured({}, true, run),
              QStringLiteral("\rlumivane-cli: %1  10%").arg(title) +
                  QStringLiteral("\rlumivane-cli: %1  55%\n").arg(title) + message +
                  QStringLiteral("\n\rlumivane-cli: %1  60%\n").arg(title));
    EXPECT_EQ(Captured({}, false, run), message + u'\n');
}

TEST(CliMigrationPort, ReadsOnePasswordLineEachAndCancelsAtTheEnd) {
    std::vector<std::optional<QString>> got;
    const QString shown = Captured("first\r\n日本語\n", false, [&](CCliMigration& p) {
        for (int i = 0; i < 3; ++i) got.push_back(p.AskPassword(StrId::OldDataPassword));
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], QStringLiteral("first"));
    EXPECT_EQ(got[1], QStringLiteral("日本語"));
    EXPECT_EQ(got[2], std::nullopt);
    EXPECT_EQ(shown.count(QStringLiteral("[204]")), 3);
    EXPECT_FALSE(shown.contains(QStringLiteral("first")));
    // Without an input every prompt is cancelled.
    std::optional<QString> none = QStringLiteral("x");
    Captured({}, false,
             [&](CCliMigration& p) { none = p.AskPassword(StrId::OldDataPassword); });
    EXPECT_EQ(none, std::nullopt);
}
