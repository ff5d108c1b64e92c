/*
 * Builds the merge dialog from the MERGE settings and, on OK, checks the typed folder and writes
 * it back. The constructor fills an editable combo box with the non-empty history entries and the
 * current location, each shown with a trailing separator, and sets the check box from the stored
 * delete flag. OnBrowse and OnOk both pass the box text through CFolderHistory::TrimFolder first,
 * so the separator shown in the box never reaches the settings or Choice(). OnOk writes nothing
 * until both checks pass, so a refused folder leaves the settings and m_choice as they were.
 */
#include "shell/dialogs/mergedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/state/folderhistory.h"
#include "core/resources/stringtable.h"
#include "core/store/uiport.h"

CMergeDlg::CMergeDlg(CAppSettings& settings, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_settings(settings), m_ui(ui) {
    // The default browser is Qt's directory picker; because the member is public, a test can
    // replace it, and OnBrowse does nothing when it has been cleared.
    browseFolder = [this](const QString& start, const QString& title) {
        return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    };
    const auto caption = [](int id) { return ControlCaption(kDialogId, id); };
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(caption(CtrlId::Merge::FolderLabel), this));
    m_folder = new QComboBox(this);
    m_folder->setEditable(true);
    // With NoInsert, pressing Enter in the box does not add the typed text to the list; the
    // history changes only through OnOk.
    m_folder->setInsertPolicy(QComboBox::NoInsert);
    m_folder->setMinimumContentsLength(40);
    // Empty history slots are skipped so they do not show up as blank rows in the list.
    for (const QString& entry : settings.mergeLocationHist)
        if (!entry.isEmpty()) m_folder->addItem(CFolderHistory::WithTrailingSlash(entry));
    m_folder->setEditText(CFolderHistory::WithTrailingSlash(settings.mergeLocation));
    // MakeFolderRow returns the browse button, connected below, and the row layout that holds the
    // box and the button.
    const auto [browse, folderRow] = MakeFolderRow(this, kDialogId, m_folder, kFolderId, kBrowseId);
    layout->addLayout(folderRow);

    m_deleteFromSource = new QCheckBox(caption(kDeleteFromSourceId), this);
    SetControlId(m_deleteFromSource, kDeleteFromSourceId);
    m_deleteFromSource->setChecked(settings.mergeDaiartDelete != 0);
    layout->addWidget(m_deleteFromSource);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CMergeDlg::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &CMergeDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CMergeDlg::~CMergeDlg() = default;


void CMergeDlg::OnBrowse() {
    if (!browseFolder) return;
    // The picker starts at the trimmed text, so it gets the folder without the separator the box
    // shows.
    const QString start = CFolderHistory::TrimFolder(m_folder->currentText());
    const QString chosen = browseFolder(start, CStringTable::Text(StrId::SelectFolder));
    // An empty result means the picker was cancelled, and the box keeps its text.
    if (!chosen.isEmpty()) m_folder->setEditText(CFolderHistory::WithTrailingSlash(chosen));
}

void CMergeDlg::OnOk() {
    const QString folder = CFolderHistory::TrimFolder(m_folder->currentText());
    if (folder.isEmpty()) {
        ShowFieldError(m_ui, StrId::FolderNameRequired, m_folder);
        return;
    }
    // isDir() is false both for a path that does not exist and for a path that names a file, so
    // both get the same message.
    if (!QFileInfo(folder).isDir()) {
        ShowFieldError(m_ui, StrId::FolderNameInvalid, m_folder);
        return;
    }
    // m_choice is only set here, so after Cancel or a refused OK it still holds its default
    // values.
    m_choice = {folder, m_deleteFromSource->isChecked()};
    // The flag is stored as 1 or 0; the constructor treats any non-zero value as checked.
    m_settings.mergeDaiartDelete = m_choice.deleteFromSource ? 1 : 0;
    m_settings.mergeLocation = folder;
    // Entries written with a trailing separator name the same folder as the trimmed text.
    for (QString& entry : m_settings.mergeLocationHist) entry = CFolderHistory::TrimFolder(entry);
    // This runs after the loop above, so the folder is moved to the front of a history whose
    // entries are in the same trimmed form.
    CFolderHistory::PushFront(m_settings.mergeLocationHist, folder);
    accept();
}
