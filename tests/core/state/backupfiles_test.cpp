// Backup file names, the backup folder, the newest copy and the once-a-day check, with file
// times set to the millisecond in a time zone away from UTC.
#include "core/state/backupfiles.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/settings/appsettings.h"

using namespace Qt::StringLiterals;

namespace {

// Index 0 is the name without a weekday, and 1 to 7 add the weekdays from Sunday to Saturday.
// Indexes outside 0..7 give an empty name.
TEST(BackupFiles, NamesFollowTheWeekdaysFromSunday) {
    const QString names[] = {u"LumVan42.backup"_s,     u"LumVan42(日).backup"_s,
                             u"LumVan42(月).backup"_s, u"LumVan42(火).backup"_s,
                             u"LumVan42(水).backup"_s, u"LumVan42(木).backup"_s,
                             u"LumVan42(金).backup"_s, u"LumVan42(土).backup"_s};
    static_assert(CBackupFiles::kNameCount == 8);
    for (int i = 0; i < CBackupFiles::kNameCount; ++i)
        EXPECT_EQ(CBackupFiles::FileName(i), names[i]) << i;
    EXPECT_TRUE(CBackupFiles::FileName(-1).isEmpty());
    EXPECT_TRUE(CBackupFiles::FileName(8).isEmpty());
    EXPECT_EQ(CBackupFiles::Stem(), u"LumVan42"_s);
}

// A program folder and a backup folder of their own, with local time 9 hours ahead of UTC
// so that a date taken in UTC differs from the local one for nine hours of every day.
class BackupFilesFixture : public ::testing::Test {
protected:
    // TZ is set to JST-9, which in POSIX notation means UTC+9, and tzset makes the C library take
    // it up.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
        ASSERT_TRUE(QDir().mkpath(ChosenFolder()));
        m_oldTz = qgetenv("TZ");
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "JST-9");
        ::tzset();
        // Confirms that the zone took effect; otherwise the UTC-versus-local cases below would
        // prove nothing.
        ASSERT_EQ(Local(2024, 1, 4, 12, 0, 0).offsetFromUtc(), 9 * 3600);
    }
    // Restores TZ or unsets it, as it was before, so later tests see the original zone.
    void TearDown() override {
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        ::tzset();
    }

    QString ProgramFolder() const { return m_dir.path() + u"/プログラム"_s; }
    QString ChosenFolder() const { return m_dir.path() + u"/バックアップ先"_s; }

    // Writes `path` and sets its last-write time to the local time `when`.
    static void Touch(const QString& path, const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(f.write("backup"), 6);
        // Flushes the data before setting the time, so no buffered write at close can move the
        // time afterwards.
        f.flush();
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
        f.close();
        // Checks the time to the millisecond, so the tie cases below really differ in
        // milliseconds.
        ASSERT_EQ(QFileInfo(path).lastModified().toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
    }
    static QDateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
    }

    CAppSettings DefaultFolder() const {
        CAppSettings s;
        s.backupLocationDefault = 1;
        s.backupLocation = ChosenFolder();  // ignored while the default is chosen
        return s;
    }
    CAppSettings Chosen(const QString& folder) const {
        CAppSettings s;
        s.backupLocationDefault = 0;
        s.backupLocation = folder;
        return s;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

TEST_F(BackupFilesFixture, FolderIsTheProgramFolderOrAnExistingChosenOne) {
    // The returned folder always ends in exactly one slash, whether or not the given folder had
    // one.
    EXPECT_EQ(CBackupFiles::BackupFolder(DefaultFolder(), ProgramFolder()),
              ProgramFolder() + u"/"_s);
    EXPECT_EQ(CBackupFiles::BackupFolder(DefaultFolder(), ProgramFolder() + u"/"_s),
              ProgramFolder() + u"/"_s);
    EXPECT_EQ(CBackupFiles::BackupFolder(Chosen(ChosenFolder()), ProgramFolder()),
              ChosenFolder() + u"/"_s);
    EXPECT_EQ(CBackupFiles::BackupFolder(Chosen(ChosenFolder() + u"/"_s), ProgramFolder()),
              ChosenFolder() + u"/"_s);

    // A chosen folder that is missing, empty or a file gives none.
    EXPECT_FALSE(CBackupFiles::BackupFolder(Chosen(m_dir.path() + u"/なし"_s), ProgramFolder()));
    EXPECT_FALSE(CBackupFiles::BackupFolder(Chosen(QString()), ProgramFolder()));
    Touch(m_dir.path() + u"/file"_s, Local(2024, 1, 1, 12, 0, 0));
    EXPECT_FALSE(CBackupFiles::BackupFolder(Chosen(m_dir.path() + u"/file"_s), ProgramFolder()));
    // A missing chosen folder also gives no backup path and no newest file.
    EXPECT_FALSE(CBackupFiles::BackupFilePath(Chosen(m_dir.path() + u"/なし"_s), ProgramFolder(),
                                              QDate(2024, 1, 3)));
    EXPECT_FALSE(
        CBackupFiles::NewestBackupFile(Chosen(m_dir.path() + u"/なし"_s), ProgramFolder()));
}

TEST_F(BackupFilesFixture, PathCarriesTheWeekdayOfTheCalendarDate) {
    CAppSettings s = Chosen(ChosenFolder());
    s.backupWeekday = 1;
    // 2024-01-03 is a Wednesday, so with weekdays on the name is index 4 (水). 2024-01-07 and
    // 2024-01-06 give the Sunday and Saturday names at the two ends of the week.
    EXPECT_EQ(CBackupFiles::BackupFilePath(s, ProgramFolder(), QDate(2024, 1, 3)),
              ChosenFolder() + u"/LumVan42(水).backup"_s);
    EXPECT_EQ(CBackupFiles::BackupFilePath(s, ProgramFolder(), QDate(2024, 1, 7)),
              ChosenFolder() + u"/LumVan42(日).backup"_s);
    EXPECT_EQ(CBackupFiles::BackupFilePath(s, ProgramFolder(), QDate(2024, 1, 6)),
              ChosenFolder() + u"/LumVan42(土).backup"_s);
    // With weekdays on, an invalid date gives no path.
    EXPECT_FALSE(CBackupFiles::BackupFilePath(s, ProgramFolder(), QDate()));

    // With weekdays off the plain name is used, and the date does not matter.
    s.backupWeekday = 0;
    EXPECT_EQ(CBackupFiles::BackupFilePath(s, ProgramFolder(), QDate(2024, 1, 3)),
              ChosenFolder() + u"/LumVan42.backup"_s);
    EXPECT_EQ(CBackupFiles::BackupFilePath(s, ProgramFolder(), QDate()),
              ChosenFolder() + u"/LumVan42.backup"_s);

    CAppSettings d = DefaultFolder();
    d.backupWeekday = 1;
    // With the default folder chosen, the copy goes into the program folder.
    EXPECT_EQ(CBackupFiles::BackupFilePath(d, ProgramFolder(), QDate(2024, 1, 5)),
              ProgramFolder() + u"/LumVan42(金).backup"_s);
}

TEST_F(BackupFilesFixture, NewestIsTheLatestSecondAndTheTableOrderOnTies) {
    const CAppSettings s = Chosen(ChosenFolder());
    const QString folder = ChosenFolder() + u"/"_s;
    // The full path of the table entry at `index`.
    auto path = [&folder](int index) { return folder + CBackupFiles::FileName(index); };

    EXPECT_FALSE(CBackupFiles::NewestBackupFile(s, ProgramFolder())) << "no copy yet";
    // Files of other names and a folder of a backup's name do not count.
    Touch(folder + u"LumVan42.dat"_s, Local(2030, 1, 1, 0, 0, 0));
    Touch(folder + u"LumVan42(水).backup.lvpart"_s, Local(2030, 1, 1, 0, 0, 0));
    // A directory named like the Saturday copy.
    ASSERT_TRUE(QDir().mkpath(path(7)));
    EXPECT_FALSE(CBackupFiles::NewestBackupFile(s, ProgramFolder()));

    Touch(path(0), Local(2024, 5, 1, 10, 0, 0));
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()), path(0));

    // The Wednesday copy one second newer wins.
    Touch(path(4), Local(2024, 5, 1, 10, 0, 1));
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()), path(4));

    // Within the same second the earlier name of the table wins, whatever the milliseconds.
    Touch(path(0), Local(2024, 5, 1, 10, 0, 1, 100));
    Touch(path(4), Local(2024, 5, 1, 10, 0, 1, 900));
    // Worked example: 10:00:01.100 and 10:00:01.900 fall in the same second, so index 0 beats 4.
    // Moving index 0 back to 10:00:00.999 makes it a second older, and index 4 wins.
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()), path(0));
    Touch(path(0), Local(2024, 5, 1, 10, 0, 0, 999));
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()), path(4));

    // Among the weekday copies alike: Monday's is later in the table than Sunday's.
    Touch(path(2), Local(2024, 6, 1, 8, 30, 15, 999));
    Touch(path(1), Local(2024, 6, 1, 8, 30, 15, 1));
    // 08:30:15.999 and 08:30:15.001 fall in the same second, so index 1 (Sunday) beats 2 (Monday).
    // Index 6 at 08:30:16 is newer and wins outright.
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()), path(1));
    Touch(path(6), Local(2024, 6, 1, 8, 30, 16));
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()), path(6));
}

TEST_F(BackupFilesFixture, NewestComparesYearsBeforeSeconds) {
    const CAppSettings s = DefaultFolder();
    const QString folder = ProgramFolder() + u"/"_s;
    // A later month, day and time of day in 2023 must not beat 00:00:00 on 2024-01-01.
    Touch(folder + CBackupFiles::FileName(2), Local(2023, 12, 31, 23, 59, 59));
    Touch(folder + CBackupFiles::FileName(3), Local(2024, 1, 1, 0, 0, 0));
    Touch(folder + CBackupFiles::FileName(5), Local(2023, 11, 30, 23, 59, 59));
    EXPECT_EQ(CBackupFiles::NewestBackupFile(s, ProgramFolder()),
              folder + CBackupFiles::FileName(3));
}

TEST_F(BackupFilesFixture, UpToDateMeansWrittenOnTheLocalDay) {
    const QString path = ChosenFolder() + u"/LumVan42(水).backup"_s;
    EXPECT_FALSE(CBackupFiles::IsUpToDate(path, QDate(2024, 1, 3))) << "missing";

    struct SCase {
        QDateTime written;
        QDate today;
        bool upToDate;
    };
    // A copy is up to date when its local date equals `today`. 23:59:59.999 still belongs to its
    // own day and midnight to the next, and an invalid today is never up to date.
    const SCase cases[] = {
        {Local(2024, 1, 3, 23, 59, 59, 999), QDate(2024, 1, 3), true},
        {Local(2024, 1, 3, 23, 59, 59, 999), QDate(2024, 1, 4), false},
        {Local(2024, 1, 4, 0, 0, 0), QDate(2024, 1, 4), true},
        {Local(2024, 1, 4, 0, 0, 0), QDate(2024, 1, 3), false},
        // 08:59 local is the previous day in UTC, 09:00 the same day.
        {Local(2024, 1, 4, 8, 59, 0), QDate(2024, 1, 4), true},
        {Local(2024, 1, 4, 8, 59, 0), QDate(2024, 1, 3), false},
        {Local(2024, 1, 4, 9, 0, 0), QDate(2024, 1, 4), true},
        {Local(2023, 1, 4, 12, 0, 0), QDate(2024, 1, 4), false},
        {Local(2024, 1, 4, 12, 0, 0), QDate(), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.written.toString(Qt::ISODateWithMs).toStdString() + " on " +
                     c.today.toString(Qt::ISODate).toStdString());
        // The same file is rewritten for each case, so its time alone decides the result.
        Touch(path, c.written);
        EXPECT_EQ(CBackupFiles::IsUpToDate(path, c.today), c.upToDate);
    }

    // A folder of the name is no copy.
    const QString folder = ChosenFolder() + u"/LumVan42.backup"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    // A directory is never up to date, even on the date of its own modification time.
    EXPECT_FALSE(CBackupFiles::IsUpToDate(folder, QFileInfo(folder).lastModified().date()));
}

}  // namespace
