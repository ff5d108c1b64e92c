// CColorSettingDlg: the title colour dialog (dialog 180 "色の設定"): text colour, background
// flag and colour, and blink mode of an entry title or of the title colour defaults, shown on
// a sample that blinks with the process-wide blink phase.
//
// The dialog edits a copy of the colours it is given; Colours() answers the values taken by
// OK (the given ones until then, and after Cancel). The own-colours flag is not edited and
// passes through unchanged. The colour chooser is a public seam so that tests script it; it
// answers nothing when the user cancelled. The dialog takes no typed input and shows no
// messages.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "core/store/entryrecord.h"

class QCheckBox;
class QPushButton;
class QWidget;

class CColorSettingDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::ColorSetting;
    static constexpr int kSampleId = CtrlId::ColorSetting::Sample;
    static constexpr int kBackColourId = CtrlId::ColorSetting::BackColour;
    static constexpr int kTextColourId = CtrlId::ColorSetting::TextColour;
    static constexpr int kBackgroundFlagId = CtrlId::ColorSetting::BackgroundFlag;
    static constexpr int kBlinkTextId = CtrlId::ColorSetting::BlinkText;
    static constexpr int kBlinkBothId = CtrlId::ColorSetting::BlinkBoth;

    // `sample` is the text drawn in the sample area ("サンプル" when empty); `blinkPhase` the
    // blink phase at the moment the dialog opens (true: on, the sample drawn as it is).
    CColorSettingDlg(const QString& sample, const STitleColours& colours, bool blinkPhase = true,
                     QWidget* parent = nullptr);
    ~CColorSettingDlg() override;

    // The colours taken by OK; the given ones before OK and after Cancel.
    STitleColours Colours() const { return m_result; }
    // The text the sample area shows.
    QString SampleText() const { return m_sample; }
    bool BlinkPhase() const { return m_phase; }

    // How the sample area is drawn now (colours 0x00BBGGRR): filled with the background colour
    // while "背景色を設定する" is checked, else white; the text in the text colour. In the off
    // blink phase blink mode 1 hides the text and blink mode 2 inverts fill and text.
    struct SSampleLook {
        std::uint32_t fill = 0xFFFFFF;
        std::uint32_t text = 0;
        bool textShown = true;
        friend bool operator==(const SSampleLook&, const SSampleLook&) = default;
    };
    SSampleLook SampleLook() const;

    // The colour chooser: starts from `current` (0x00BBGGRR) and answers the chosen colour,
    // or nothing when the user cancelled. By default Qt's colour dialog.
    std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)>
        chooseColour;

public slots:
    // The blink phase changed (false: the off phase, in which a sample with blink mode 1
    // hides its text and one with blink mode 2 is drawn inverted); repaints the sample.
    void SetBlinkPhase(bool on);

private:
    void OnTextColour();
    void OnBackColour();
    void OnBackgroundFlag();
    void OnBlinkToggled(QCheckBox* box, bool checked);
    void OnOk();
    int BlinkMode() const;

    QString m_sample;
    STitleColours m_result;
    std::uint32_t m_text = 0;
    std::uint32_t m_background = 0;
    bool m_phase = true;
    QWidget* m_sampleArea = nullptr;
    QPushButton* m_backButton = nullptr;
    QCheckBox* m_backgroundFlag = nullptr;
    QCheckBox* m_blinkText = nullptr;
    QCheckBox* m_blinkBoth = nullptr;
};
