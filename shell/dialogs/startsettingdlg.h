// CStartSettingDlg: the other settings (dialog 163 "その他の設定"): what start-up does, the
// day-change hour, where the cursor goes in a newly opened entry, and the store's picture
// and plain-text settings.
//
// The dialog works on a copy of the values it is given; Values() returns them as taken by
// OK (until then, and after Cancel, as given). OK checks the hour field (1039): a number
// outside 0..23 shows 127, a text that is no number counts as 0; then the size field
// (1246): a number below 100 shows 500, again a text that is no number counts as 0. The
// size is checked whether or not picture resizing is on. A failed check shows its text as
// a warning, selects the field and keeps the dialog open. The four hidden check boxes
// (1065, 1108, 1052, 1053) are kept and their values returned unchanged. The caller writes
// the settings and the store and tells the user about a restart.
//
// The "ヘルプ" link (1247) calls the public seam openHelp, which opens the shipped help page.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CUiPort;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CStartSettingDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::StartSetting;
    static constexpr int kTodayOpenId = CtrlId::StartSetting::TodayOpen;
    static constexpr int kImeEnableId = CtrlId::StartSetting::ImeEnable;
    static constexpr int kTodayRangeId = CtrlId::StartSetting::TodayRange;
    static constexpr int kFocusTitleId = CtrlId::StartSetting::FocusTitle;
    static constexpr int kFocusBodyId = CtrlId::StartSetting::FocusBody;
    static constexpr int kShrinkPicturesId = CtrlId::StartSetting::ShrinkPictures;
    static constexpr int kMaxPictureSideId = CtrlId::StartSetting::MaxPictureSide;
    static constexpr int kPlainTextId = CtrlId::StartSetting::PlainText;
    static constexpr int kSepBeforeLineId = CtrlId::StartSetting::SepBeforeLine;
    static constexpr int kSepAfterLineId = CtrlId::StartSetting::SepAfterLine;
    static constexpr int kViewModeId = CtrlId::StartSetting::ViewMode;
    static constexpr int kAutoCloseId = CtrlId::StartSetting::AutoClose;
    static constexpr int kHelpId = CtrlId::StartSetting::Help;
    static constexpr int kSmallestPictureSide = 100;
    // The help page about these settings.

    // The values the dialog shows: ETC keys of the settings file (0 or 1 unless noted) and
    // the store's picture and plain-text settings.
    struct SStartSettings {
        int todayOpen = 1;           // ETC/TODAYOPEN
        int imeEnable = 1;           // ETC/IMEENABLE
        int todayRange = 3;          // ETC/TODAYRANGE, the day-change hour 0..23
        int firstFocusTitle = 0;     // ETC/FIRST_FOCUS_TITLE: 1 title, 0 body
        bool shrinkPictures = true;  // the store's picture-resize setting
        int maxPictureSide = 1280;   // the store's largest picture size in pixels
        bool plainTextMode = true;   // the store's plain-text mode
        int sepBeforeLine = 1;       // ETC/SEP_BEFORE_LINE (hidden)
        int sepAfterLine = 1;        // ETC/SEP_AFTER_LINE (hidden)
        int viewMode = 1;            // ETC/VIEWMODE (hidden)
        int autoClose = 1;           // ETC/AUTO_CLOSE (hidden)

        bool operator==(const SStartSettings&) const = default;
    };

    CStartSettingDlg(const SStartSettings& values, CUiPort& ui, QWidget* parent = nullptr);
    ~CStartSettingDlg() override;

    SStartSettings Values() const { return m_values; }

    // Opens the help page.
    std::function<void()> openHelp;

private:
    QCheckBox* AddCheckBox(int id, bool checked);
    void OnOk();

    CUiPort& m_ui;
    SStartSettings m_values;
    QCheckBox* m_todayOpen = nullptr;
    QCheckBox* m_imeEnable = nullptr;
    QLineEdit* m_todayRange = nullptr;
    QRadioButton* m_focusTitle = nullptr;
    QCheckBox* m_shrinkPictures = nullptr;
    QLineEdit* m_maxPictureSide = nullptr;
    QCheckBox* m_plainText = nullptr;
};
