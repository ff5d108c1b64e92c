// CExportDlg: the text export dialog (dialog 168 "日記データのエクスポート"): the folder to
// export into, what to export (bodies, attachments), the text format of the bodies and an
// optional date range.
//
// The dialog starts from the last export folder (EXPORT/LOCATION), both targets checked,
// Shift-JIS and no range. OK checks the folder (StrId::FolderNameRequired,
// StrId::FolderNameInvalid) and, with the range on, the range (CExportRange: StrId::YearRequired,
// StrId::YearTooEarly, StrId::MonthRequired, StrId::MonthInvalid, StrId::DayInvalid,
// StrId::StartAfterEnd), stopping at the first error with the focus on the offending field; when
// everything passes it writes EXPORT/LOCATION and closes. Options() is then what the export engine
// takes. Cancel changes nothing. Messages go through the UI port; the folder browser is a public
// seam for tests.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"
#include "core/maintenance/exportdiary.h"
#include "core/maintenance/exportrange.h"

class CAppSettings;
class CUiPort;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CExportDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::Export;
    static constexpr int kFolderId = CtrlId::Export::Folder;
    static constexpr int kBrowseId = CtrlId::Export::Browse;
    static constexpr int kBodiesId = CtrlId::Export::Bodies;
    static constexpr int kAttachmentsId = CtrlId::Export::Attachments;
    static constexpr int kShiftJisId = CtrlId::Export::ShiftJis;
    static constexpr int kUtf16Id = CtrlId::Export::Utf16;
    static constexpr int kRichTextId = CtrlId::Export::RichText;  // hidden and disabled
    static constexpr int kRangeId = CtrlId::Export::Range;
    static constexpr int kFromYearId = CtrlId::Export::FromYear;
    static constexpr int kFromMonthId = CtrlId::Export::FromMonth;
    static constexpr int kFromDayId = CtrlId::Export::FromDay;
    static constexpr int kToYearId = CtrlId::Export::ToYear;
    static constexpr int kToMonthId = CtrlId::Export::ToMonth;
    static constexpr int kToDayId = CtrlId::Export::ToDay;

    CExportDlg(CAppSettings& settings, CUiPort& ui, QWidget* parent = nullptr);
    ~CExportDlg() override;

    // What to export, as confirmed by OK: the folder without trailing separators, the
    // targets, the encoding and the range keys ("00000000" to "99999999" without a range).
    // Before OK it holds the engine's defaults.
    const SExportOptions& Options() const { return m_options; }

    // The folder browser: returns the chosen folder, or an empty text when none was chosen.
    std::function<QString(const QString& start, const QString& title)> browseFolder;

private:
    void UpdateEnabling();
    QLineEdit* RangeField(CExportRange::EField field) const;
    void OnBrowse();
    void OnOk();

    CAppSettings& m_settings;
    CUiPort& m_ui;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_bodies = nullptr;
    QCheckBox* m_attachments = nullptr;
    QRadioButton* m_shiftJis = nullptr;
    QRadioButton* m_utf16 = nullptr;
    QRadioButton* m_richText = nullptr;
    QCheckBox* m_range = nullptr;
    std::array<QLineEdit*, 6> m_rangeFields{};  // from year, month, day, to year, month, day
    SExportOptions m_options;
};
