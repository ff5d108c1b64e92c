// CAppearanceDlg: the display settings dialog (dialog 133 "表示の設定"): weekday in tabs, body
// text in the sidebar, picture viewer options, sticky-note transparency, the background scheme
// of the bars with its body-background preset, the title colour defaults, the body background
// colour and the weather field, with "デフォルトに戻す".
//
// The dialog edits a copy of the values (SAppearance); Values() answers what OK took. Some
// controls are hidden (Saturday colour, translucent notes, blink interval, attachments in the
// sidebar, sidebar side, body colour mode): their values pass through unchanged. OK checks the
// transparency rate (0..99, message 191) and the blink interval (above 0, message 192),
// focusing the offending edit; the dialog stays open then. The colour choosers, the title
// colour dialog and the weather choices are public seams so that tests script them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "core/store/entryrecord.h"
#include "shell/common/dialogcontrols.h"

class CAppSettings;
class CUiPort;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The values the display settings edit (keys of the application settings).
struct SAppearance {
    int tabWeekday = 0;            // TAB/WEEKDAY
    int textInSidebar = 1;         // ETC/TEXT_IN_SIDEBAR
    int noInternalViewer = 0;      // ETC/NOUSE_INTERNAL_PICVIEWER
    int picAlwaysMaxDisp = 1;      // ETC/PIC_ALWAYS_MAXDISP
    int tagTransparent = 1;        // TAG/TRANSPARENT
    int tagTransparentSetAll = 1;  // TAG/TRANSPARENT_SETALL
    int tagTransparentRate = 40;   // TAG/TRANSPARENT_RATE
    int styleColor = 1;            // STYLE/COLOR
    STitleColours titleColours;    // TITLECOL/TITLECOLOR32, BACKCOL_SPEC, BACKCOLOR, BLINK
    int blinkInterval = 500;       // TITLECOL/BLINK_INTERVAL
    std::uint32_t bodyBackColour = 0xFFFFF5;  // MAIN_WINDOW/BACK_COLOR
    int weatherEnable = 0;         // ETC/WEATHER_ENABLE
    int saturdayColour = 1;        // ETC/ENABLE_SATURDAY_COLOR
    int dispThumbnail = 1;         // DAYBAR/DISP_THUMBNAIL
    int dayBarLeft = 1;            // DAYBAR/LEFT
    int colorSpecify = 1;          // MAIN_WINDOW/COLOR_SPECIFY

    static SAppearance FromSettings(const CAppSettings& settings);
    void ToSettings(CAppSettings& settings) const;
    friend bool operator==(const SAppearance&, const SAppearance&) = default;
};

class CAppearanceDlg : public CInputMethodOffDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::Appearance;

    // The body background preset of a scheme (STYLE/COLOR 0..3; others as yellow).
    static std::uint32_t BodyPreset(int styleColor);

    // `translucency`: the window system can show translucent windows.
    CAppearanceDlg(const SAppearance& values, bool translucency, CUiPort& ui, QWidget* parent = nullptr);

    SAppearance Values() const { return m_values; }
    // The body background colour and title colour defaults as edited so far.
    std::uint32_t BodyBackColour() const { return m_body; }
    STitleColours TitleColours() const { return m_title; }

    std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)> chooseColour;
    std::function<std::optional<STitleColours>(const STitleColours& current, bool blinkPhase, QWidget* parent)>
        chooseTitleColours;
    // "選択肢の編集": edits the weather choices (the application writes them to the store).
    std::function<void(QWidget* parent)> editWeather;

public slots:
    void SetBlinkPhase(bool on);

private:
    QCheckBox* Check(int id, bool on);
    void UpdateEnabling();
    void OnScheme(int styleColor);
    void OnRestoreDefaults();
    int CheckedScheme() const;
    void OnOk();

    CUiPort& m_ui;
    SAppearance m_values;
    bool m_translucency = false;
    bool m_phase = true;
    std::uint32_t m_body = 0;
    STitleColours m_title;
    QCheckBox* m_tabWeekday = nullptr;
    QCheckBox* m_textInSidebar = nullptr;
    QCheckBox* m_noViewer = nullptr;
    QCheckBox* m_maxDisp = nullptr;
    QCheckBox* m_translucent = nullptr;
    QGroupBox* m_transparencyGroup = nullptr;
    QRadioButton* m_each = nullptr;
    QRadioButton* m_all = nullptr;
    QLineEdit* m_rate = nullptr;
    QSpinBox* m_rateSpin = nullptr;
    QRadioButton* m_schemes[4] = {};
    QPushButton* m_titleButton = nullptr;
    QPushButton* m_bodyButton = nullptr;
    QCheckBox* m_weather = nullptr;
    QPushButton* m_weatherEdit = nullptr;
    QCheckBox* m_saturday = nullptr;
    QLineEdit* m_interval = nullptr;
    QCheckBox* m_thumbnails = nullptr;
    QRadioButton* m_left = nullptr;
    QRadioButton* m_right = nullptr;
    QRadioButton* m_systemColours = nullptr;
    QRadioButton* m_customColour = nullptr;
};
