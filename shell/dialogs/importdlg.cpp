/*
 * Asks for an import folder and a text encoding, starting from the IMPORT settings and writing
 * both back when OK is pressed. The folder browser is a replaceable function member, set to a
 * directory chooser in the constructor. OK only stores the choices in m_options and the settings
 * and accepts the dialog; it runs no import and checks nothing.
 */
#include "shell/dialogs/importdlg.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/state/folderhistory.h"
#include "core/resources/stringtable.h"

namespace {

// IMPORT/TEXT_KIND holds the encoding's number.
constexpr int kTextKindUtf16 = int(CTextEntryFile::EEncoding::Utf16);

}  // namespace

CImportDlg::CImportDlg(CAppSettings& settings, QWidget* parent, const CWebPages& pages)
    : CInputMethodOffDialog(parent), m_settings(settings), m_otherSoftwarePage(pages.OtherSoftwarePage()) {
    // A directory-only chooser owned by this dialog; it returns an empty string when cancelled,
    // which OnBrowse ignores.
    browseFolder = [this](const QString& start, const QString& title) {
        return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    };
    const auto caption = [](int id) { return ControlCaption(kDialogId, id); };
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(caption(CtrlId::Import::FolderLabel), this));
    m_folder = new QLineEdit(settings.importLocation, this);
    const auto [browse, folderRow] = MakeFolderRow(this, kDialogId, m_folder, kFolderId, kBrowseId);
    layout->addLayout(folderRow);

    const SRadioGroup formats = MakeRadioGroup(this, kDialogId, CtrlId::Import::FormatGroup, {kShiftJisId, kUtf16Id, kRichTextId});
    QGroupBox* format = formats.box;
    m_shiftJis = formats.radios[0];
    m_utf16 = formats.radios[1];
    QRadioButton* richText = formats.radios[2];
    // The rich-text radio stays in the group but is disabled and hidden, so the choice is
    // multi-byte or UTF-16. A stored kind equal to UTF-16's number checks UTF-16; any other stored
    // value checks the multi-byte radio.
    richText->setEnabled(false);
    richText->hide();
    (settings.importTextKind == kTextKindUtf16 ? m_utf16 : m_shiftJis)->setChecked(true);
    layout->addWidget(format);

    auto* other = new QPushButton(caption(kOtherSoftwareId), this);
    SetControlId(other, kOtherSoftwareId);
    other->setAutoDefault(false);
    // A build without web pages has nothing to offer here.
    other->setVisible(!m_otherSoftwarePage.isEmpty());
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(other);
    otherRow->addStretch();
    layout->addLayout(otherRow);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CImportDlg::OnBrowse);
    // The page is opened and the call's result is ignored.
    connect(other, &QPushButton::clicked, this, [this] { (void)CWebPages::Open(m_otherSoftwarePage); });
    connect(ok, &QPushButton::clicked, this, &CImportDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CImportDlg::~CImportDlg() = default;


void CImportDlg::OnBrowse() {
    if (!browseFolder) return;
    // The browser starts from the edit's text as CFolderHistory::TrimFolder returns it.
    const QString start = CFolderHistory::TrimFolder(m_folder->text());
    const QString chosen = browseFolder(start, CStringTable::Text(StrId::SelectFolder));
    if (!chosen.isEmpty()) m_folder->setText(chosen);
}

void CImportDlg::OnOk() {
    // The folder is trimmed of surrounding white space, and an empty folder is accepted as it is.
    m_options.folder = m_folder->text().trimmed();
    m_options.encoding = m_utf16->isChecked() ? CTextEntryFile::EEncoding::Utf16
                                              : CTextEntryFile::EEncoding::MultiByte;
    // The settings are written before accept, so they already hold the choices when the caller
    // regains control.
    m_settings.importLocation = m_options.folder;
    m_settings.importTextKind = int(m_options.encoding);
    accept();
}
