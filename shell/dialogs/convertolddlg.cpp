/*
 * Asks for the folder in which older-version diary data is looked for, starting from the current
 * data folder and keeping a trailing separator in the field. Browse and OK both trim the field
 * first; OK validates the folder and only then stores it in m_chosen and accepts. The folder
 * browser is a replaceable function member filled with Qt's folder dialog by default.
 */
#include "shell/dialogs/convertolddlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/state/folderhistory.h"
#include "core/migration/oldversionmigration.h"
#include "core/resources/stringtable.h"
#include "core/store/uiport.h"

CConvertOldDlg::CConvertOldDlg(const CAppSettings& settings, const QString& programFolder,
                               CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_ui(ui) {
    browseFolder = [this](const QString& start, const QString& title) {
        return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    };
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    // A non-zero default flag means the data lives in the program folder; otherwise the stored
    // location is used.
    const QString dataFolder =
        settings.fileLocationDefault != 0 ? programFolder : settings.fileLocation;
    m_folder = new QLineEdit(CFolderHistory::WithTrailingSlash(dataFolder), this);
    const auto [browse, folderRow] = MakeFolderRow(this, kDialogId, m_folder, kFolderId, kBrowseId);
    layout->addLayout(folderRow);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CConvertOldDlg::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &CConvertOldDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CConvertOldDlg::~CConvertOldDlg() = default;


void CConvertOldDlg::OnBrowse() {
    if (!browseFolder) return;
    // Trimmed so the browser starts from a plain folder path.
    const QString start = CFolderHistory::TrimFolder(m_folder->text());
    const QString chosen = browseFolder(start, CStringTable::Text(StrId::SelectFolder));
    // An empty answer means the browser was cancelled, so the field stays as it was.
    if (!chosen.isEmpty()) m_folder->setText(CFolderHistory::WithTrailingSlash(chosen));
}

void CConvertOldDlg::OnOk() {
    const QString folder = CFolderHistory::TrimFolder(m_folder->text());
    // Zero means every check passed; the checks stop at the first failure, the existence test on
    // disk only running for a non-empty name.
    int message = 0;
    if (folder.isEmpty())
        message = StrId::FolderNameRequired;
    else if (!QFileInfo(folder).isDir())
        message = StrId::FolderNameInvalid;
    else if (!COldVersionMigration::HoldsOldData(folder))
        message = StrId::NoOldData;
    if (message != 0) {
        ShowFieldError(m_ui, message, m_folder);
        return;
    }
    m_folder->setText(CFolderHistory::WithTrailingSlash(folder));
    // Stored without trailing separators while the field shows one.
    m_chosen = folder;
    accept();
}
