// The program folder a benchmark runs the application in: settings that open the store being
// measured where it lies, with no automatic backup and no today's entry at start-up.
#pragma once

#include <QFileInfo>
#include <QString>

#include "core/settings/appsettings.h"
#include "core/settings/settingsfile.h"

// Writes the settings into `programFolder`; false when they cannot be written. With
// `autoBackup` every start makes the automatic backup, into the program folder.
inline bool PointSettingsAtStore(const QString& programFolder, const QString& storePath,
                                 bool autoBackup = false) {
    CAppSettings settings;
    const CSettingsFile file(programFolder);
    (void)file.LoadSettings(settings);
    settings.fileLocationDefault = 0;
    settings.fileLocation = QFileInfo(storePath).absolutePath();
    settings.backupAutoBackup = autoBackup ? 1 : 0;
    settings.backupOnceDay = 0;
    settings.backupLocationDefault = 1;
    settings.etcTodayOpen = 0;
    return file.SaveSettings(settings);
}
