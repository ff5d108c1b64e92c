// CConvertOldDlg: the old-version migration dialog (dialog 179 "旧バージョンデータの移行"):
// the folder in which to look for the diary files of older versions.
//
// The dialog starts from the data folder: the program folder when FILE/LOCATION_DEFAULT is
// not 0, else FILE/LOCATION, shown with a trailing separator. OK trims the folder (white
// space, trailing separators) and refuses an empty one (202), one that is not an existing
// folder (194) and one that holds none of the old file names (105), selecting the field's
// text; otherwise the field shows the folder with a trailing separator and the dialog
// closes. Folder() is then what COldVersionMigration::MigrateFolder takes. The dialog writes
// no settings. The folder browser is a public seam.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CAppSettings;
class CUiPort;
class QLineEdit;

class CConvertOldDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::ConvertOld;
    static constexpr int kFolderId = CtrlId::ConvertOld::Folder;
    static constexpr int kBrowseId = CtrlId::ConvertOld::Browse;

    // `programFolder` is the program's own folder (the data folder when
    // FILE/LOCATION_DEFAULT is not 0).
    CConvertOldDlg(const CAppSettings& settings, const QString& programFolder, CUiPort& ui,
                   QWidget* parent = nullptr);
    ~CConvertOldDlg() override;

    // The folder confirmed by OK, without trailing separators; empty before OK.
    const QString& Folder() const { return m_chosen; }

    // The folder browser: returns the chosen folder, or an empty text when none was chosen.
    std::function<QString(const QString& start, const QString& title)> browseFolder;

private:
    void OnBrowse();
    void OnOk();

    CUiPort& m_ui;
    QLineEdit* m_folder = nullptr;
    QString m_chosen;
};
