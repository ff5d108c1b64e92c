// CDataFileDlg: the data settings dialog (dialog 166 "日記データの設定"): where the diary
// data and its backups live, with five-entry folder histories, and the automatic backup.
//
// The dialog reads the settings record when it is built and writes it only when OK passes
// its checks; Cancel leaves the record untouched. Messages go through the UI port. The
// folder browser and the shell's folder opening are public seams so that tests can replace
// them.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CAppSettings;
class CUiPort;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QVBoxLayout;

class CDataFileDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::DataFile;
    static constexpr int kDataProgramFolderId = CtrlId::DataFile::DataProgramFolder;
    static constexpr int kDataBelowFolderId = CtrlId::DataFile::DataBelowFolder;
    static constexpr int kDataFolderId = CtrlId::DataFile::DataFolder;
    static constexpr int kDataBrowseId = CtrlId::DataFile::DataBrowse;
    static constexpr int kDataOpenId = CtrlId::DataFile::OpenDataFolder;
    static constexpr int kBackupProgramFolderId = CtrlId::DataFile::BackupProgramFolder;
    static constexpr int kBackupBelowFolderId = CtrlId::DataFile::BackupBelowFolder;
    static constexpr int kBackupFolderId = CtrlId::DataFile::BackupFolder;
    static constexpr int kBackupBrowseId = CtrlId::DataFile::BackupBrowse;
    static constexpr int kBackupOpenId = CtrlId::DataFile::OpenBackupFolder;
    static constexpr int kAutoBackupId = CtrlId::DataFile::AutoBackup;
    static constexpr int kOnceADayId = CtrlId::DataFile::OnceADay;
    static constexpr int kWeekdayId = CtrlId::DataFile::Weekday;

    CDataFileDlg(CAppSettings& settings, const QString& programFolder, CUiPort& ui,
                 QWidget* parent = nullptr);
    ~CDataFileDlg() override;

    // The folder browser: returns the chosen folder, or an empty text when none was chosen.
    std::function<QString(const QString& start, const QString& title)> browseFolder;
    // Opens a folder in the shell; false when that failed.
    std::function<bool(const QString& folder)> openFolder;

private:
    // One folder box with its radios and buttons.
    struct SFolderPart {
        QRadioButton* programFolder = nullptr;
        QRadioButton* belowFolder = nullptr;
        QComboBox* box = nullptr;
    };

    // The group of one folder box; its layout is returned for further rows.
    QVBoxLayout* BuildFolderPart(SFolderPart& part, int groupTextId, int programId, int belowId,
                                 int boxId, int browseId, int openId, bool programDefault,
                                 const QString& folder, const std::array<QString, 5>& history);
    void OnBrowse(SFolderPart& part);
    void OnOpenFolder(SFolderPart& part);
    // Checks a folder box for OK; false after showing the message.
    bool CheckFolder(const SFolderPart& part, const QString& folder);
    void OnOk();

    CAppSettings& m_settings;
    QString m_programFolder;
    CUiPort& m_ui;
    SFolderPart m_data;
    SFolderPart m_backup;
};
