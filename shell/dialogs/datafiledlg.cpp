/*
 * Edits where the diary data and its backups are kept, each as a program-folder or chosen-folder
 * radio pair with an editable box of recent folders, plus the automatic-backup switches.
 * BuildFolderPart builds one group box and fills an SFolderPart; the constructor makes two,
 * appends the backup check boxes to the second, and OK validates both parts before writing
 * anything to the settings record. Browse and Open act on the part whose buttons were pressed. The
 * folder browser and folder opener are function members so they can be replaced.
 */
#include "shell/dialogs/datafiledlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/state/folderhistory.h"
#include "core/resources/stringtable.h"
#include "core/store/uiport.h"

namespace {

// The empty test comes first, so an empty name is never handed to QFileInfo.
bool IsExistingFolder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// Builds a check box captioned from the dialog's table, tags it with its id so OnOk can find it
// again, and appends it to the given layout.
QCheckBox* AddCheckBox(QWidget* parent, QVBoxLayout* layout, int id, bool checked) {
    auto* box = new QCheckBox(ControlCaption(CDataFileDlg::kDialogId, id), parent);
    SetControlId(box, id);
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

}  // namespace

CDataFileDlg::CDataFileDlg(CAppSettings& settings, const QString& programFolder, CUiPort& ui,
                           QWidget* parent)
    : CInputMethodOffDialog(parent), m_settings(settings), m_programFolder(programFolder), m_ui(ui) {
    browseFolder = [this](const QString& start, const QString& title) {
        return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    };
    openFolder = [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };

    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    // The part's layout is installed on its group box, so parentWidget() yields the group box to
    // add to the dialog.
    layout->addWidget(BuildFolderPart(m_data, CtrlId::DataFile::DataGroup, kDataProgramFolderId,
                                      kDataBelowFolderId, kDataFolderId, kDataBrowseId, kDataOpenId,
                                      settings.fileLocationDefault != 0, settings.fileLocation,
                                      settings.fileLocationHist)
                          ->parentWidget());

    QVBoxLayout* backup = BuildFolderPart(m_backup, CtrlId::DataFile::BackupGroup, kBackupProgramFolderId,
                                          kBackupBelowFolderId, kBackupFolderId, kBackupBrowseId,
                                          kBackupOpenId, settings.backupLocationDefault != 0,
                                          settings.backupLocation, settings.backupLocationHist);
    QWidget* backupGroup = backup->parentWidget();
    // The backup check boxes go into the backup group's layout below its folder row; their
    // pointers are not kept, OnOk looks them up by id.
    AddCheckBox(backupGroup, backup, kAutoBackupId, settings.backupAutoBackup != 0);
    AddCheckBox(backupGroup, backup, kOnceADayId, settings.backupOnceDay != 0);
    AddCheckBox(backupGroup, backup, kWeekdayId, settings.backupWeekday != 0);
    layout->addWidget(backupGroup);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CDataFileDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CDataFileDlg::~CDataFileDlg() = default;

QVBoxLayout* CDataFileDlg::BuildFolderPart(SFolderPart& part, int groupTextId, int programId,
                                           int belowId, int boxId, int browseId, int openId,
                                           bool programDefault, const QString& folder,
                                           const std::array<QString, 5>& history) {
    auto* group = new QGroupBox(ControlCaption(kDialogId, groupTextId), this);
    auto* layout = new QVBoxLayout(group);

    // Both "program folder" radios show text StrId::ProgramFolder instead of their template
    // caption.
    part.programFolder = new QRadioButton(CStringTable::Text(StrId::ProgramFolder), group);
    SetControlId(part.programFolder, programId);
    part.belowFolder = new QRadioButton(ControlCaption(kDialogId, belowId), group);
    SetControlId(part.belowFolder, belowId);
    auto* radios = new QButtonGroup(group);
    radios->addButton(part.programFolder);
    radios->addButton(part.belowFolder);
    (programDefault ? part.programFolder : part.belowFolder)->setChecked(true);
    layout->addWidget(part.programFolder);
    layout->addWidget(part.belowFolder);

    part.box = new QComboBox(group);
    SetControlId(part.box, boxId);
    part.box->setEditable(true);
    // Typed text is not added to the list; only OK records a folder in the history.
    part.box->setInsertPolicy(QComboBox::NoInsert);
    part.box->setMinimumContentsLength(40);
    for (const QString& entry : history)
        if (!entry.isEmpty()) part.box->addItem(entry);
    // Set after the items, so the edit shows the current folder rather than the first history
    // entry.
    part.box->setEditText(CFolderHistory::WithTrailingSlash(folder));

    auto* browse = new QPushButton(ControlCaption(kDialogId, browseId), group);
    SetControlId(browse, browseId);
    browse->setAutoDefault(false);
    auto* open = new QPushButton(ControlCaption(kDialogId, openId), group);
    SetControlId(open, openId);
    open->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(part.box, 1);
    row->addWidget(browse);
    row->addWidget(open);
    layout->addLayout(row);

    // Captures the part by reference; both parts are dialog members, so the reference lives as
    // long as the connection.
    connect(browse, &QPushButton::clicked, this, [this, &part] { OnBrowse(part); });
    connect(open, &QPushButton::clicked, this, [this, &part] { OnOpenFolder(part); });
    return layout;
}


void CDataFileDlg::OnBrowse(SFolderPart& part) {
    if (!browseFolder) return;
    const QString start = CFolderHistory::TrimFolder(part.box->currentText());
    const QString chosen = browseFolder(start, CStringTable::Text(StrId::SelectFolder));
    if (!chosen.isEmpty()) part.box->setEditText(chosen);
}

void CDataFileDlg::OnOpenFolder(SFolderPart& part) {
    // This notice is shown on every click, before any check of the folder.
    m_ui.ShowMessage(StrId::CloseProgramFirst, {}, CUiPort::EIcon::Information);
    QString folder;
    // The program folder is opened as given, without the existence check applied to a typed
    // folder.
    if (part.programFolder->isChecked()) {
        folder = m_programFolder;
    } else {
        folder = CFolderHistory::TrimFolder(part.box->currentText());
        if (!IsExistingFolder(folder)) {
            ShowFieldError(m_ui, StrId::FolderNameInvalid, part.box);
            return;
        }
    }
    // A missing opener is treated like a failed one.
    if (!openFolder || !openFolder(folder)) m_ui.Warn(StrId::FolderCannotOpen);
}

bool CDataFileDlg::CheckFolder(const SFolderPart& part, const QString& folder) {
    // With the program folder chosen, the typed folder is not checked.
    if (part.programFolder->isChecked()) return true;
    if (folder.isEmpty()) {
        ShowFieldError(m_ui, StrId::FolderNameRequired, part.box);
        return false;
    }
    if (!IsExistingFolder(folder)) {
        ShowFieldError(m_ui, StrId::FolderNameInvalid, part.box);
        return false;
    }
    return true;
}

void CDataFileDlg::OnOk() {
    const QString dataFolder = CFolderHistory::TrimFolder(m_data.box->currentText());
    const QString backupFolder = CFolderHistory::TrimFolder(m_backup.box->currentText());
    // The data part is checked first, so only its message shows when both are wrong; nothing is
    // written unless both pass.
    if (!CheckFolder(m_data, dataFolder) || !CheckFolder(m_backup, backupFolder)) return;

    const auto checked = [this](int id) {
        const auto* box = FindControl<QCheckBox>(this, id);
        // A box that cannot be found counts as unchecked.
        return box && box->isChecked() ? 1 : 0;
    };
    m_settings.fileLocationDefault = m_data.programFolder->isChecked() ? 1 : 0;
    // The typed folder is saved and pushed into the history even when the program-folder radio is
    // chosen.
    m_settings.fileLocation = dataFolder;
    CFolderHistory::PushFront(m_settings.fileLocationHist, dataFolder);
    m_settings.backupLocationDefault = m_backup.programFolder->isChecked() ? 1 : 0;
    m_settings.backupLocation = backupFolder;
    CFolderHistory::PushFront(m_settings.backupLocationHist, backupFolder);
    m_settings.backupAutoBackup = checked(kAutoBackupId);
    m_settings.backupOnceDay = checked(kOnceADayId);
    m_settings.backupWeekday = checked(kWeekdayId);
    accept();
}
