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
    static constexpr int kDialogId = 166;
    static constexpr int kDataProgramFolderId = 1049;
    static constexpr int kDataBelowFolderId = 1052;
    static constexpr int kDataFolderId = 1064;
    static constexpr int kDataBrowseId = 4;
    static constexpr int kDataOpenId = 1002;
    static constexpr int kBackupProgramFolderId = 1056;
    static constexpr int kBackupBelowFolderId = 1059;
    static constexpr int kBackupFolderId = 1020;
    static constexpr int kBackupBrowseId = 6;
    static constexpr int kBackupOpenId = 1004;
    static constexpr int kAutoBackupId = 1037;
    static constexpr int kOnceADayId = 1226;
    static constexpr int kWeekdayId = 1225;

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
