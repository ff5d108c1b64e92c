/*
 * Builds the export dialog and turns its controls into SExportOptions. The constructor lays out
 * the folder row, the bodies and attachments checkboxes, the encoding radios and six date fields,
 * then wires the checkboxes to UpdateEnabling. UpdateEnabling keeps the range fields and the
 * encoding radios enabled only while their checkbox is on. OnBrowse fills the folder through the
 * replaceable browseFolder function. OnOk validates the folder, then the range when it is on, and
 * only when both pass does it fill m_options, store the folder in the settings and accept.
 */
#include "shell/dialogs/exportdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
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
#include "core/maintenance/exportrange.h"
#include "core/store/uiport.h"

namespace {

// Passed to the export as the from and to keys when the range checkbox is off; OnOk never runs
// CExportRange on them.
constexpr char kNoStart[] = "00000000";
constexpr char kNoEnd[] = "99999999";

}  // namespace

CExportDlg::CExportDlg(CAppSettings& settings, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_settings(settings), m_ui(ui) {
    // Default browser; a test can assign another function to browseFolder before OnBrowse runs,
    // and OnBrowse does nothing when it is empty.
    browseFolder = [this](const QString& start, const QString& title) {
        return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    };
    const auto caption = [](int id) { return ControlCaption(kDialogId, id); };
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    // Folder.
    layout->addWidget(new QLabel(caption(CtrlId::Export::FolderLabel), this));
    // The folder is shown with a trailing separator; OnBrowse and OnOk strip it again with
    // TrimFolder before using the text.
    m_folder = new QLineEdit(CFolderHistory::WithTrailingSlash(settings.exportLocation), this);
    const auto [browse, folderRow] = MakeFolderRow(this, kDialogId, m_folder, kFolderId, kBrowseId);
    layout->addLayout(folderRow);

    // Targets and text format.
    auto* targets = new QGroupBox(caption(CtrlId::Export::ContentGroup), this);
    auto* targetsLayout = new QHBoxLayout(targets);
    m_bodies = new QCheckBox(caption(kBodiesId), targets);
    SetControlId(m_bodies, kBodiesId);
    m_bodies->setChecked(true);
    m_attachments = new QCheckBox(caption(kAttachmentsId), targets);
    SetControlId(m_attachments, kAttachmentsId);
    m_attachments->setChecked(true);
    targetsLayout->addWidget(m_bodies);
    targetsLayout->addWidget(m_attachments);
    layout->addWidget(targets);

    // radios[] follows the order of the id list, so index 0 is Shift-JIS, 1 is UTF-16 and 2 is
    // rich text.
    const SRadioGroup formats = MakeRadioGroup(this, kDialogId, CtrlId::Export::FormatGroup, {kShiftJisId, kUtf16Id, kRichTextId});
    QGroupBox* format = formats.box;
    m_shiftJis = formats.radios[0];
    m_utf16 = formats.radios[1];
    m_richText = formats.radios[2];
    // Rich text can never be chosen; OnOk treats every state other than UTF-16 checked as
    // MultiByte.
    m_richText->setEnabled(false);
    m_richText->hide();
    m_shiftJis->setChecked(true);
    layout->addWidget(format);

    // Range.
    m_range = new QCheckBox(caption(kRangeId), this);
    SetControlId(m_range, kRangeId);
    layout->addWidget(m_range);
    auto* rangeRow = new QHBoxLayout;
    constexpr std::array<int, 6> kFieldIds = {kFromYearId, kFromMonthId, kFromDayId,
                                              kToYearId,   kToMonthId,   kToDayId};
    constexpr std::array<int, 3> kUnitLabels = {CtrlId::Export::RangeYearLabel,
                                                CtrlId::Export::RangeMonthLabel,
                                                CtrlId::Export::RangeDayLabel};
    // The six fields go in kFieldIds order, and i % 3 picks the unit label and width. For example,
    // i = 4 (to month) gets the month label and a 2-character field; the dash is inserted just
    // before i = 3 to split the from and to parts.
    for (size_t i = 0; i < kFieldIds.size(); ++i) {
        if (i == 3) rangeRow->addWidget(new QLabel(caption(CtrlId::Export::RangeDash), this));
        const bool year = i % 3 == 0;
        auto* field = new QLineEdit(this);
        SetControlId(field, kFieldIds[i]);
        field->setMaxLength(year ? 4 : 2);
        // Each field is sized two characters wider than its limit plus 8 pixels: 6 average
        // characters for a year, 4 for a month or day.
        field->setFixedWidth(field->fontMetrics().averageCharWidth() * (year ? 6 : 4) + 8);
        m_rangeFields[i] = field;
        rangeRow->addWidget(field);
        rangeRow->addWidget(new QLabel(caption(kUnitLabels[i % 3]), this));
    }
    rangeRow->addStretch();
    layout->addLayout(rangeRow);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CExportDlg::OnBrowse);
    connect(m_bodies, &QCheckBox::toggled, this, &CExportDlg::UpdateEnabling);
    connect(m_range, &QCheckBox::toggled, this, &CExportDlg::UpdateEnabling);
    connect(ok, &QPushButton::clicked, this, &CExportDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Applies the initial state: the range box starts unchecked, so all six date fields start
    // disabled.
    UpdateEnabling();
}

CExportDlg::~CExportDlg() = default;


void CExportDlg::UpdateEnabling() {
    const bool range = m_range->isChecked();
    // Disabled fields keep their text; OnOk ignores that text only because it checks m_range
    // first.
    for (QLineEdit* field : m_rangeFields) field->setEnabled(range);
    // The text format matters only for bodies; rich text is never offered.
    const bool bodies = m_bodies->isChecked();
    m_shiftJis->setEnabled(bodies);
    m_utf16->setEnabled(bodies);
}

// Maps the field that CExportRange reports as failing to its edit, so the indices must match
// kFieldIds order. EField::None gives nullptr, which ShowFieldError then receives as the field.
QLineEdit* CExportDlg::RangeField(CExportRange::EField field) const {
    using EField = CExportRange::EField;
    switch (field) {
        case EField::FromYear:
            return m_rangeFields[0];
        case EField::FromMonth:
            return m_rangeFields[1];
        case EField::FromDay:
            return m_rangeFields[2];
        case EField::ToYear:
            return m_rangeFields[3];
        case EField::ToMonth:
            return m_rangeFields[4];
        case EField::ToDay:
            return m_rangeFields[5];
        case EField::None:
            break;
    }
    return nullptr;
}

void CExportDlg::OnBrowse() {
    if (!browseFolder) return;
    // Strips the trailing separator so the browser starts at the folder itself; an empty result
    // from a cancelled browse leaves the text unchanged.
    const QString start = CFolderHistory::TrimFolder(m_folder->text());
    const QString chosen = browseFolder(start, CStringTable::Text(StrId::SelectFolder));
    if (!chosen.isEmpty()) m_folder->setText(CFolderHistory::WithTrailingSlash(chosen));
}

void CExportDlg::OnOk() {
    const QString folder = CFolderHistory::TrimFolder(m_folder->text());
    // CheckFolder returns a string id, with 0 meaning the folder passes; the range is checked only
    // after that, so at most one error is shown per OK.
    if (const int message = CExportDiary::CheckFolder(folder); message != 0) {
        ShowFieldError(m_ui, message, m_folder);
        return;
    }

    QString fromKey = QString::fromLatin1(kNoStart);
    QString toKey = QString::fromLatin1(kNoEnd);
    // With the range off, the six fields are never read, even if they hold invalid text.
    if (m_range->isChecked()) {
        const auto& f = m_rangeFields;
        const CExportRange::SResult range =
            CExportRange::Check({f[0]->text(), f[1]->text(), f[2]->text()},
                                {f[3]->text(), f[4]->text(), f[5]->text()});
        if (!range.Ok()) {
            ShowFieldError(m_ui, range.messageId, RangeField(range.field));
            return;
        }
        fromKey = range.fromKey;
        toKey = range.toKey;
    }

    // m_options and the settings change only here, after every check has passed; an early return
    // above leaves both untouched.
    m_options.folder = folder;
    m_options.withBodies = m_bodies->isChecked();
    m_options.withAttachments = m_attachments->isChecked();
    // The encoding is taken from the radios even when bodies are unchecked and the radios are
    // disabled; Shift-JIS becomes MultiByte.
    m_options.encoding = m_utf16->isChecked() ? CTextEntryFile::EEncoding::Utf16
                                              : CTextEntryFile::EEncoding::MultiByte;
    m_options.fromKey = fromKey;
    m_options.toKey = toKey;
    m_settings.exportLocation = folder;
    accept();
}
