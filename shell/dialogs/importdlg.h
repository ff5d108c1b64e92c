// CImportDlg: the text import dialog (dialog 288 "日記データのインポート"): the folder to import
// from and the text format of its files.
//
// The dialog starts from the last import (IMPORT/LOCATION, IMPORT/TEXT_KIND: 0 Shift-JIS,
// 1 UTF-16). OK removes the white space around the folder, writes both settings and closes;
// whether the folder holds anything is the import command's question (297). Cancel changes
// nothing. The button 1215 opens the maker's page about importing the data of other programs
// (CWebPages) and is hidden when the build has no such page. The folder browser is a public
// seam.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/webpages.h"
#include "core/maintenance/importdiary.h"

class CAppSettings;
class QLineEdit;
class QRadioButton;

class CImportDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::Import;
    static constexpr int kFolderId = CtrlId::Import::Folder;
    static constexpr int kBrowseId = CtrlId::Import::Browse;
    static constexpr int kShiftJisId = CtrlId::Import::ShiftJis;
    static constexpr int kUtf16Id = CtrlId::Import::Utf16;
    static constexpr int kRichTextId = CtrlId::Import::RichText;  // hidden and disabled
    static constexpr int kOtherSoftwareId = CtrlId::Import::OtherSoftware;

    explicit CImportDlg(CAppSettings& settings, QWidget* parent = nullptr,
                        const CWebPages& pages = CWebPages());
    ~CImportDlg() override;

    // What to import, as confirmed by OK: the folder without surrounding white space and the
    // encoding. Before OK it holds the engine's defaults.
    const SImportOptions& Options() const { return m_options; }

    // The folder browser: returns the chosen folder, or an empty text when none was chosen.
    std::function<QString(const QString& start, const QString& title)> browseFolder;

private:
    void OnBrowse();
    void OnOk();

    CAppSettings& m_settings;
    QLineEdit* m_folder = nullptr;
    QRadioButton* m_shiftJis = nullptr;
    QRadioButton* m_utf16 = nullptr;
    QUrl m_otherSoftwarePage;
    SImportOptions m_options;
};
