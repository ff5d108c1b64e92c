/*
 * Builds the backup file names from the store's name, finds the backup folder from the settings,
 * and chooses among the eight candidate files by last-write stamp. BackupFilePath and
 * NewestBackupFile both go through BackupFolder, so they share its folder rule and its trailing
 * slash. Stamps pack local times into one decimal number, so comparing integers compares times.
 */
#include "core/state/backupfiles.h"

#include <QDateTime>
#include <QFileInfo>

#include "core/settings/appsettings.h"
#include "core/calendar/calendar.h"

namespace {

const QString kStoreFileName = QStringLiteral("LumVan42.dat");
const QString kBackupSuffix = QStringLiteral(".backup");

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

}  // namespace

QString CBackupFiles::Stem() { return kStoreFileName.chopped(4); }

// Indexes 1..7 map to weekdays 0..6 of CCalendar::WeekdayName; index 3, for instance, uses
// WeekdayName(2).
QString CBackupFiles::FileName(int index) {
    if (index == 0) return Stem() + kBackupSuffix;
    if (index < 1 || index >= kNameCount) return {};
    return Stem() + u'(' + CCalendar::WeekdayName(index - 1) + u')' + kBackupSuffix;
}

std::optional<QString> CBackupFiles::BackupFolder(const CAppSettings& s,
                                                  const QString& programFolder) {
    // A nonzero default flag wins even when a location is set; the program folder is not checked
    // for existence.
    if (s.backupLocationDefault != 0) return WithSlash(programFolder);
    if (s.backupLocation.isEmpty() || !QFileInfo(s.backupLocation).isDir()) return std::nullopt;
    return WithSlash(s.backupLocation);
}

std::optional<QString> CBackupFiles::BackupFilePath(const CAppSettings& s,
                                                    const QString& programFolder,
                                                    const QDate& calendarToday) {
    const std::optional<QString> folder = BackupFolder(s, programFolder);
    if (!folder) return std::nullopt;
    // With weekday copies off, the date is not examined, so an invalid date still gives the plain
    // path.
    if (s.backupWeekday == 0) return *folder + FileName(0);
    const int weekday = CCalendar::WeekdayOf(calendarToday);
    if (weekday < 0) return std::nullopt;
    return *folder + FileName(1 + weekday);
}

std::optional<QString> CBackupFiles::NewestBackupFile(const CAppSettings& s,
                                                      const QString& programFolder) {
    const std::optional<QString> folder = BackupFolder(s, programFolder);
    if (!folder) return std::nullopt;
    std::optional<QString> newest;
    // The starting 0 is never compared, because the first file found is always taken through the
    // !newest test.
    std::int64_t newestStamp = 0;
    for (int i = 0; i < kNameCount; ++i) {
        const QString path = *folder + FileName(i);
        const std::optional<std::int64_t> stamp = LastWriteStamp(path);
        if (!stamp) continue;
        // Strictly greater: on equal times the name earlier in the table stays.
        if (!newest || *stamp > newestStamp) {
            newest = path;
            newestStamp = *stamp;
        }
    }
    return newest;
}

bool CBackupFiles::IsUpToDate(const QString& backupPath, const QDate& logicalToday) {
    const QFileInfo info(backupPath);
    if (!info.isFile() || !logicalToday.isValid()) return false;
    return info.lastModified().toLocalTime().date() == logicalToday;
}

std::optional<std::int64_t> CBackupFiles::LastWriteStamp(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    const QDateTime local = info.lastModified().toLocalTime();
    if (!local.isValid()) return std::nullopt;
    const QDate d = local.date();
    const QTime t = local.time();
    // Each field gets two decimal places below the one before (the year is multiplied by 10^10),
    // so numeric order is time order; milliseconds are dropped, and the value needs 64 bits.
    return ((((std::int64_t(d.year()) * 100 + d.month()) * 100 + d.day()) * 100 + t.hour()) * 100 +
            t.minute()) *
               100 +
           t.second();
}
