// lumivane-cli migrate run as a separate process: questions, passwords on standard input,
// old files that cannot be read here, and the exit codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/core/migration/oldstorebuilder.h"
#include "tests/support/clirun.h"

namespace {

// The single date on which SaveOld writes every old entry and from which TitleInStore reads the
// migrated title back.
constexpr CDateKey kDay = CDateKey::Day(1998, 7, 6);

// Each test gets its own temporary folder holding a new empty store, made in this process with the
// application key, and an empty "old" folder that SaveOld fills; the tool then runs as a separate
// process on those two paths.
class CliMigration : public ::testing::Test {
protected:
    // The store must already exist before migrate runs; ASSERT stops the test at once if the
    // folder or the store cannot be made.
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
    // A file that cannot be opened reads as an empty array, so a missing store compares as empty.
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes an old-format file of the given version with one entry record and its plain text,
    // both on kDay. The password is set only when one is given, so the default builds an
    // unprotected file. Returns whether the file was written.
    bool SaveOld(const char* name, int version, const QByteArray& password = {}) {
        COldStoreBuilder b;
        if (!password.isEmpty()) b.SetPassword(password);
        b.Append(COldStoreBuilder::Entry(version, kDay, QStringLiteral("昔の題"),
                                         QStringLiteral("晴れ"), 1, {}));
        b.Append(COldStoreBuilder::PlainText(version, kDay, QStringLiteral("昔の本文")));
        return b.Save(OldFile(name));
    }
    // Opens the store read-only. An unopenable store gives "<cannot open>", so it cannot be
    // mistaken for a store with no entry on kDay, which gives an empty title.
    QString TitleInStore() {
        CDiaryStore s;
        s.SetStoreKey(CStoreKey::Application());
        if (s.OpenStore(Store(), true) != CDiaryStore::kOpened)
            return QStringLiteral("<cannot open>");
        CEntryRecord e;
        return s.ReadEntry(kDay, &e) ? e.title : QString();
    }
    // The expected shape of a numbered message: "[id] " followed by the table text formatted with
    // the arguments.
    static QString Line(int id, const QList<QVariant>& args = {}) {
        return QStringLiteral("[%1] ").arg(id) + CStringTable::Format(id, args);
    }

    QTemporaryDir m_dir;
};

}  // namespace

// With --yes the migrate question is answered Yes and that answer is logged on the error stream.
// The old entry's title reaches the store, and a file with the same base name and a .backup suffix
// appears in the old folder.
TEST_F(CliMigration, MigratesWithYesAndLeavesTheOldFileAsBackup) {
    ASSERT_TRUE(SaveOld("LumVan30.dat", 8));
    const SCliRun r = RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.Out(), QStringLiteral("migrated into %1\n").arg(Store()));
    const QString backup = QDir(Old()).filePath(QStringLiteral("LumVan30.backup"));
    EXPECT_TRUE(r.Err().contains(Line(StrId::AskMigrate, {QStringLiteral("LumVan30.dat")}) +
                               QStringLiteral(" -> Yes")));
    EXPECT_TRUE(r.Err().contains(Line(StrId::MigratedWithBackup, {backup})));
    EXPECT_FALSE(r.Err().contains(QStringLiteral("%")));  // no progress line when not on a terminal
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(TitleInStore(), QStringLiteral("昔の題"));
}

TEST_F(CliMigration, WithoutYesNothingIsMigrated) {
    ASSERT_TRUE(SaveOld("LumVan40.dat", 10));
    // The store's bytes are taken before the run so that any write at all, not only a change of
    // content, fails the byte comparison.
    const QByteArray before = Bytes(Store());
    const SCliRun r = RunCli({QStringLiteral("migrate"), Store(), Old()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.Err().contains(Line(StrId::AskMigrate, {QStringLiteral("LumVan40.dat")}) +
                               QStringLiteral(" -> No")));
    EXPECT_EQ(Bytes(Store()), before);
    EXPECT_TRUE(QFile::exists(OldFile("LumVan40.dat")));
}

// Each input is a set of password lines for standard input, and `wrong` is how many wrong-password
// messages must appear. "wrong\npw\n" fails once and then succeeds (exit 0). "a\nb\nc\n" gives
// three wrong passwords and then fails. An empty input gives no attempts at all and fails.
TEST_F(CliMigration, PasswordsAreReadFromStandardInput) {
    struct SCase {
        QByteArray input;
        int exitCode;
        int wrong;
    };
    const SCase cases[] = {{"wrong\npw\n", 0, 1}, {"a\nb\nc\n", 1, 3}, {"", 1, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        // Every case starts from a newly built protected file. The old file and any backup are
        // removed at the end of each pass so the next case finds only its own file.
        ASSERT_TRUE(SaveOld("LumVan22.dat", 6, "pw"));
        const SCliRun r =
            RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()}, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.Err().count(Line(StrId::WrongPassword)), c.wrong);
        // The password text must never be echoed to the error stream.
        EXPECT_FALSE(r.Err().contains(QStringLiteral("pw\n")));
        if (c.exitCode != 0) {
            EXPECT_TRUE(r.Err().contains(Line(StrId::MigrationFailed)));
        }
        QFile::remove(OldFile("LumVan22.dat"));
        QFile::remove(QDir(Old()).filePath(QStringLiteral("LumVan22.backup")));
    }
}

// Three failures: an empty old folder gives NoOldData and exit 1. A file that needs a converter
// gives ConverterMissing, MigrationFailed on the very next line, exit 1, and the file is left in
// place. A folder that does not exist gives exit 2 rather than 1.
TEST_F(CliMigration, ConverterFilesWithoutAConverterAndEmptyFolders) {
    {
        const SCliRun r = RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.Err().contains(Line(StrId::NoOldData)));
    }
    QFile f(OldFile("LumVal14.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not read by this program");
    f.close();
    const SCliRun r = RunCli({QStringLiteral("--yes"), QStringLiteral("migrate"), Store(), Old()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.Err().contains(Line(StrId::ConverterMissing) + u'\n' +
                               QStringLiteral("lumivane-cli: ") +
                               Line(StrId::MigrationFailed)));
    EXPECT_TRUE(QFile::exists(OldFile("LumVal14.mdb")));
    const SCliRun usage =
        RunCli({QStringLiteral("migrate"), Store(), QDir(Old()).filePath(QStringLiteral("nope"))});
    EXPECT_EQ(usage.exitCode, 2);
}
