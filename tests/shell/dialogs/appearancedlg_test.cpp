// The display settings dialog by control number: how the values fill it, the enabling rules,
// the scheme presets and "デフォルトに戻す", the checks of OK and what OK takes, hidden values
// passing through.
#include "shell/dialogs/appearancedlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

namespace A = CtrlId::Appearance;

// A missing control records a failure naming the id without ending the test; the null is still
// returned to the caller.
template <class W>
W* Ctl(QWidget& dlg, int id) {
    W* w = FindControl<W>(&dlg, id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// The values of default settings, used as the baseline that each test changes.
SAppearance Values() { return SAppearance::FromSettings(CAppSettings()); }

// Settings read into values, written to fresh settings and read again must give equal values; the
// three direct checks cover fields that could be lost on the way back.
TEST(AppearanceDlgTest, SettingsRoundTripThroughTheValues) {
    CAppSettings s;
    s.tabWeekday = 1;
    s.styleColor = 2;
    s.titleColTitleColor32 = 0x0000FF;
    s.titleColBackColSpec = 1;
    s.titleColBackColor = 0x00FFFF;
    s.titleColBlink = 2;
    s.titleColBlinkInterval = 700;
    s.mainWindowBackColor = 0x123456;
    s.dayBarLeft = 0;
    s.tagTransparentRate = 12;
    const SAppearance v = SAppearance::FromSettings(s);
    CAppSettings back;
    v.ToSettings(back);
    EXPECT_EQ(SAppearance::FromSettings(back), v);
    EXPECT_EQ(back.titleColBlinkInterval, 700);
    EXPECT_EQ(back.dayBarLeft, 0);
    EXPECT_EQ(back.mainWindowBackColor, 0x123456);
}

// A scheme click replaces the body background with that scheme's preset; grey and white share one
// preset, and OK takes the index of the last scheme clicked, white, which is 3.
TEST(AppearanceDlgTest, SchemeButtonsSetTheBodyPresetAndOkTakesTheScheme) {
    CScriptedUiPort ui;
    SAppearance v = Values();
    v.styleColor = 7;  // anything else shows "黄"
    v.bodyBackColour = 0x010203;
    // true: translucent windows are available, as in the enabling test below.
    CAppearanceDlg dlg(v, true, ui);
    EXPECT_EQ(dlg.windowTitle(), u"表示の設定"_s);
    EXPECT_TRUE(Ctl<QRadioButton>(dlg, A::StyleYellow)->isChecked());
    EXPECT_EQ(dlg.BodyBackColour(), 0x010203u);
    Ctl<QRadioButton>(dlg, A::StyleGrey)->click();
    EXPECT_EQ(dlg.BodyBackColour(), 0xF7F7F7u);
    Ctl<QRadioButton>(dlg, A::StyleWhite)->click();
    EXPECT_EQ(dlg.BodyBackColour(), 0xF7F7F7u);
    Ctl<QPushButton>(dlg, CtrlId::Ok)->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Values().styleColor, 3);
    EXPECT_EQ(dlg.Values().bodyBackColour, 0xF7F7F7u);

    // The other two schemes each set a preset of their own.
    const std::pair<int, std::uint32_t> presets[] = {{A::StyleYellow, 0xE6FFFF}, {A::StyleBlue, 0xFFFFF5}};
    for (const auto& [id, colour] : presets) {
        CAppearanceDlg d(v, true, ui);
        Ctl<QRadioButton>(d, id)->click();
        EXPECT_EQ(d.BodyBackColour(), colour) << id;
    }
}

// Restoring defaults resets the body colour to the preset of the current scheme, equal here to the
// yellow preset, and sets the title colours to one fixed set whatever they were.
TEST(AppearanceDlgTest, RestoreDefaultsTakesTheSchemePresetAndPlainTitleColours) {
    CScriptedUiPort ui;
    SAppearance v = Values();
    v.styleColor = 0;
    v.bodyBackColour = 0x000000;
    v.titleColours = {0x0000FF, true, 0x00FF00, 2, false};
    CAppearanceDlg dlg(v, true, ui);
    Ctl<QPushButton>(dlg, A::RestoreDefaults)->click();
    EXPECT_EQ(dlg.BodyBackColour(), 0xE6FFFFu);  // RGB(255,255,230)
    EXPECT_EQ(dlg.TitleColours(), (STitleColours{0, false, 0xFFFFFF, 0, false}));
}

// The all or each choice is enabled only when translucency is available and the transparent value
// is nonzero; the rate edit and spin box also need the one-rate mode; the translucent notes box
// follows availability alone.
TEST(AppearanceDlgTest, EnablingFollowsTranslucencyTheModeAndTheWeatherBox) {
    CScriptedUiPort ui;
    struct SCase {
        const char* name;
        bool translucency;
        int transparent, setAll;
        bool group, rate;
    };
    const SCase cases[] = {
        {"translucent, one rate", true, 1, 1, true, true},
        {"translucent, each its own", true, 1, 0, true, false},
        {"translucency switched off", true, 0, 1, false, false},
        {"no translucent windows", false, 1, 1, false, false},
    };
    for (const SCase& c : cases) {
        SAppearance v = Values();
        v.tagTransparent = c.transparent;
        v.tagTransparentSetAll = c.setAll;
        CAppearanceDlg dlg(v, c.translucency, ui);
        EXPECT_EQ(Ctl<QRadioButton>(dlg, A::TransparencyAll)->isEnabled(), c.group) << c.name;
        EXPECT_EQ(Ctl<QRadioButton>(dlg, A::TransparencyEach)->isEnabled(), c.group) << c.name;
        EXPECT_EQ(Ctl<QLineEdit>(dlg, A::Transparency)->isEnabled(), c.rate) << c.name;
        EXPECT_EQ(Ctl<QSpinBox>(dlg, A::TransparencySpin)->isEnabled(), c.rate) << c.name;
        EXPECT_EQ(Ctl<QCheckBox>(dlg, A::TranslucentNotes)->isEnabled(), c.translucency) << c.name;
    }
    // The enabling also follows live clicks: choosing one rate enables the rate edit, and the
    // weather box switches the weather choices button.
    SAppearance v = Values();
    v.tagTransparentSetAll = 0;
    CAppearanceDlg dlg(v, true, ui);
    Ctl<QRadioButton>(dlg, A::TransparencyAll)->click();
    EXPECT_TRUE(Ctl<QLineEdit>(dlg, A::Transparency)->isEnabled());
    auto* weather = Ctl<QCheckBox>(dlg, A::ShowWeather);
    weather->setChecked(false);
    EXPECT_FALSE(Ctl<QPushButton>(dlg, A::EditWeatherChoices)->isEnabled());
    weather->setChecked(true);
    EXPECT_TRUE(Ctl<QPushButton>(dlg, A::EditWeatherChoices)->isEnabled());
}

// Accepted rates are 0 to 99; 100 and -1 give a message and put the focus on the rate edit. A rate
// that is not a number reads as 0, and only the leading digits of 12x count. An interval of 0 or
// one that is not a number is refused.
TEST(AppearanceDlgTest, OkChecksTheRateAndTheBlinkInterval) {
    struct SCase {
        const char* name;
        QString rate, interval;
        int message;
        int focused;  // 0: the edit is hidden and cannot take the focus
        int takenRate;
    };
    const SCase cases[] = {
        {"rate 99", u"99"_s, u"500"_s, 0, 0, 99},
        {"rate 100", u"100"_s, u"500"_s, StrId::TransparencyInvalid, A::Transparency, 0},
        {"rate -1", u"-1"_s, u"500"_s, StrId::TransparencyInvalid, A::Transparency, 0},
        {"rate that is no number reads 0", u"abc"_s, u"500"_s, 0, 0, 0},
        {"rate with trailing text", u"12x"_s, u"500"_s, 0, 0, 12},
        {"interval 0", u"40"_s, u"0"_s, StrId::BlinkIntervalInvalid, 0, 0},
        {"interval that is no number", u"40"_s, u"x"_s, StrId::BlinkIntervalInvalid, 0, 0},
    };
    for (const SCase& c : cases) {
        // A fresh port for each case, so MessageIds holds only this case's message.
        CScriptedUiPort ui;
        CAppearanceDlg dlg(Values(), true, ui);
        // The dialog is shown so that a refused value can move the focus to its edit.
        dlg.show();
        Ctl<QLineEdit>(dlg, A::Transparency)->setText(c.rate);
        Ctl<QLineEdit>(dlg, A::BlinkInterval)->setText(c.interval);
        Ctl<QPushButton>(dlg, CtrlId::Ok)->click();
        if (c.message == 0) {
            ASSERT_EQ(dlg.result(), QDialog::Accepted) << c.name;
            EXPECT_EQ(dlg.Values().tagTransparentRate, c.takenRate) << c.name;
        } else {
            // Exactly one message, so a refused rate does not also trigger the interval message.
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message}) << c.name;
            EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name;
            if (c.focused != 0) {
                EXPECT_EQ(dlg.focusWidget(), Ctl<QLineEdit>(dlg, c.focused)) << c.name;
            }
        }
    }
}

// Controls that are hidden must keep the values they were given, while OK takes every visible
// control that the test changes.
TEST(AppearanceDlgTest, OkTakesTheVisibleControlsAndKeepsTheHiddenValues) {
    CScriptedUiPort ui;
    SAppearance v = Values();
    v.saturdayColour = 0;
    v.dispThumbnail = 0;
    v.dayBarLeft = 0;
    v.colorSpecify = 0;
    v.blinkInterval = 321;
    v.tagTransparent = 1;
    CAppearanceDlg dlg(v, true, ui);
    for (int hidden : {A::SaturdayColour, A::TranslucentNotes, A::BlinkInterval, A::ShowThumbnails, A::SidebarLeft,
                       A::SidebarRight, A::BodySystemColour, A::BodyCustomColour})
        EXPECT_TRUE(Ctl<QWidget>(dlg, hidden)->isHidden()) << hidden;
    Ctl<QCheckBox>(dlg, A::TabWeekday)->setChecked(true);
    Ctl<QCheckBox>(dlg, A::TextInSidebar)->setChecked(false);
    Ctl<QCheckBox>(dlg, A::NoInternalViewer)->setChecked(true);
    Ctl<QCheckBox>(dlg, A::FitPicturesToDesktop)->setChecked(false);
    Ctl<QCheckBox>(dlg, A::ShowWeather)->setChecked(true);
    Ctl<QRadioButton>(dlg, A::TransparencyEach)->click();
    // The hook stands in for the colour chooser; the body background button uses the colour it
    // returns.
    dlg.chooseColour = [](std::uint32_t, QWidget*) -> std::optional<std::uint32_t> { return 0x336699; };
    Ctl<QPushButton>(dlg, A::BodyBackground)->click();
    // The title colours chooser is replaced in the same way, and its result becomes the dialog's
    // title colours.
    dlg.chooseTitleColours = [](const STitleColours&, bool, QWidget*) -> std::optional<STitleColours> {
        return STitleColours{0x0000FF, true, 0xFFFF00, 1, false};
    };
    Ctl<QPushButton>(dlg, A::TitleColourDefault)->click();
    Ctl<QPushButton>(dlg, CtrlId::Ok)->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // The expectation starts from the input, so every untouched field, the hidden ones included,
    // must come back unchanged.
    SAppearance expected = v;
    expected.tabWeekday = 1;
    expected.textInSidebar = 0;
    expected.noInternalViewer = 1;
    expected.picAlwaysMaxDisp = 0;
    expected.weatherEnable = 1;
    expected.tagTransparentSetAll = 0;
    expected.bodyBackColour = 0x336699;
    expected.titleColours = {0x0000FF, true, 0xFFFF00, 1, false};
    EXPECT_EQ(dlg.Values(), expected);
}

}  // namespace
