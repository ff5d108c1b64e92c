// CExportDlg: the text export dialog (dialog 168 "日記データのエクスポート"): the folder to
// export into, what to export (bodies, attachments), the text format of the bodies and an
// optional date range.
//
// The dialog starts from the last export folder (EXPORT/LOCATION), both targets checked,
// Shift-JIS and no range. OK checks the folder (202, 194) and, with the range on, the range
// (CExportRange: 58113, 58114, 203, 205, 207, 110), stopping at the first error with the
// focus on the offending field; when everything passes it writes EXPORT/LOCATION and
// closes. Options() is then what the export engine takes. Cancel changes nothing. Messages
// go through the UI port; the folder browser is a public seam for tests.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>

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
    static constexpr int kDialogId = 168;
    static constexpr int kFolderId = 1041;
    static constexpr int kBrowseId = 4;
    static constexpr int kBodiesId = 1021;
    static constexpr int kAttachmentsId = 1022;
    static constexpr int kShiftJisId = 1023;
    static constexpr int kUtf16Id = 1024;
    static constexpr int kRichTextId = 1025;  // hidden and disabled
    static constexpr int kRangeId = 1107;
    static constexpr int kFromYearId = 1101;
    static constexpr int kFromMonthId = 1102;
    static constexpr int kFromDayId = 1103;
    static constexpr int kToYearId = 1104;
    static constexpr int kToMonthId = 1105;
    static constexpr int kToDayId = 1106;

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
