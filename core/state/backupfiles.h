// CBackupFiles: the names of the backup copies of the store and the choice among them.
//
// The store "LumVan42.dat" is copied to a backup file in the backup folder (the program
// folder, or the folder the user chose). With weekday backups on, there is one copy per
// weekday, "LumVan42(日).backup" .. "LumVan42(土).backup", named by the calendar date of the
// copy; otherwise the single "LumVan42.backup". Restoring takes the newest of the eight;
// the once-a-day automatic backup is skipped while the day's copy is up to date.
//
// Times are compared in local time, to the second: the last-write time as the number
// YYYYMMDDhhmmss, so two copies written within the same second are equally new.
//
// Contract on failure: nothing here changes files. A backup folder that does not exist, or
// a date without a weekday, gives nothing (std::nullopt); a file that cannot be examined
// counts as missing.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class CAppSettings;

class CBackupFiles {
public:
    static constexpr int kNameCount = 8;

    // "LumVan42.dat" without its last four characters.
    static QString Stem();
    // 0: "LumVan42.backup"; 1..7: "LumVan42(日).backup" .. "LumVan42(土).backup" (Sunday ..
    // Saturday); empty outside 0..7.
    static QString FileName(int index);

    // The program folder when BACKUP/LOCATION_DEFAULT is set, else BACKUP/LOCATION, which
    // must be an existing folder (nothing otherwise); the result ends with "/".
    static std::optional<QString> BackupFolder(const CAppSettings& s, const QString& programFolder);
    // The folder, the stem, "(曜)" of `calendarToday` when BACKUP/WEEKDAY is set, and
    // ".backup". Nothing when there is no folder, or the weekday is wanted and the date is
    // invalid.
    static std::optional<QString> BackupFilePath(const CAppSettings& s,
                                                 const QString& programFolder,
                                                 const QDate& calendarToday);
    // Among the eight names in table order, the existing file whose last-write time (local,
    // as YYYYMMDDhhmmss) is the greatest; on equal times the earlier name wins. Nothing when
    // the folder is missing or holds none of them.
    static std::optional<QString> NewestBackupFile(const CAppSettings& s,
                                                   const QString& programFolder);
    // Whether the file exists and its last write was on `logicalToday` (local date).
    static bool IsUpToDate(const QString& backupPath, const QDate& logicalToday);

    // The last-write time of a file as the local YYYYMMDDhhmmss; nothing when the path is
    // not an existing file.
    static std::optional<std::int64_t> LastWriteStamp(const QString& path);
};
