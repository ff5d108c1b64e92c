// CStartupSequence: finding, checking and opening the store at start-up.
//
// It owns the run's data location (data folder, store path), the store-wide settings read
// when the store opens (password entry without Enter, plain-text mode, picture settings),
// the start-up-in-progress counter, and the steps that make the one store usable: resolve
// the data folder, create, validate, restore or repair "LumVan42.dat", ask for the password, make
// the automatic backup, offer old-version data, ask once for plain-text mode and make sure a
// weather list exists. The same steps serve a later switch of the data location.
//
// Contract on failure: every step answers with its outcome (Exit, Continue or Retry, or a
// bool) after it has shown its own message through the UI port; nothing throws. On Exit the
// store is closed; on success it is open and stays open.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/state/startuphost.h"

class CAppSettings;
class CDiaryStore;
class CFileSystem;
class CUiPort;

class CStartupSequence {
public:
    enum class EOutcome { Exit, Continue, Retry };
    using FClock = std::function<QDateTime()>;

    static constexpr char kStoreFileName[] = "LumVan42.dat";
    static constexpr int kPasswordAttempts = 3;
    static constexpr int kDefaultWeatherCount = 4;

    // `programFolder` ends with '/'. `now` is the clock (local time); empty means the real one.
    CStartupSequence(CDiaryStore& store, CAppSettings& settings, CUiPort& ui, CFileSystem& fs,
                     CStartupHost& host, const QString& programFolder, FClock now = {});

    // Steps 14-27 of start-up: loops until the store is usable. False ends the program.
    [[nodiscard]] bool OpenDataAtStartup();
    [[nodiscard]] EOutcome ResolveDataFolder();
    [[nodiscard]] EOutcome OpenStoreAtStartup();
    // True when a backup copy was copied over the store file.
    [[nodiscard]] bool OfferRestoreFromBackup();
    // After the damaged-store message: offers to rescue what still reads whole into a new
    // store beside it, shows what was lost and, when the user confirms, puts the new store
    // in the place of the damaged one (kept renamed). True when the store was replaced.
    [[nodiscard]] bool OfferRepair();
    // True when the backup file is up to date (copied, or already made today).
    [[nodiscard]] bool RunBackup(bool manual);
    std::optional<QString> BackupFilePath() const;
    std::optional<QString> NewestBackupFile() const;
    // The data settings dialog. At start-up true on OK; otherwise true only when the data
    // location (FILE/LOCATION_DEFAULT or FILE/LOCATION) changed.
    [[nodiscard]] bool ChooseDataLocation(bool atStartup);

    // The password prompt offers its data-settings button only during the first start-up.
    void SetInitialStartup(bool on) { m_initialStartup = on; }

    QString ProgramFolder() const { return m_programFolder; }
    QString DataFolder() const { return m_dataFolder; }
    QString StorePath() const { return m_storePath; }
    bool IsReadOnly() const { return m_readOnly; }
    bool PasswordWithoutEnter() const { return m_withoutEnter; }
    void SetPasswordWithoutEnter(bool on) { m_withoutEnter = on; }
    bool PlainTextMode() const { return m_plainTextMode; }
    bool ShrinkPictures() const { return m_shrinkPictures; }
    int MaxPictureSide() const { return m_maxPictureSide; }
    // The picture settings take effect at once when changed (plain-text mode only at the
    // next start).
    void SetPictureSettings(bool shrink, int maxSide) {
        m_shrinkPictures = shrink;
        m_maxPictureSide = maxSide;
    }
    // While not zero, sticky-note windows made from the store are not written back.
    int StartupInProgress() const { return m_startupCounter; }
    QDateTime Now() const;

private:
    enum class EOpenState { Missing, InUse, Valid, Damaged };

    EOutcome AskChangeLocation();
    EOutcome CreateMissingStore(bool askFirst);
    EOpenState ProbeStore();
    bool ReadHeaderSettings();
    bool CheckPassword(const QString& stored);
    std::optional<QString> SwitchDataLocationFromPrompt(QString& checked);
    bool SameFolder(const QString& a, const QString& b) const;

    CDiaryStore& m_store;
    CAppSettings& m_settings;
    CUiPort& m_ui;
    CFileSystem& m_fs;
    CStartupHost& m_host;
    QString m_programFolder;
    FClock m_now;

    QString m_dataFolder;
    QString m_storePath;
    bool m_readOnly = false;
    bool m_withoutEnter = false;
    bool m_plainTextMode = false;
    bool m_shrinkPictures = false;
    int m_maxPictureSide = 1280;
    int m_startupCounter = 0;
    bool m_initialStartup = false;
};
