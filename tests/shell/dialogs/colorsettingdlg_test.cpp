// The title colour dialog by control number: its controls and captions, how the given colours
// fill them, the two blink boxes that exclude each other, colour choices through a scripted
// chooser, the background flag, and the sample as drawn in both blink phases.
#include "shell/dialogs/colorsettingdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <cstdlib>
#include <deque>
#include <vector>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

using namespace Qt::StringLiterals;

namespace {

using Dlg = CColorSettingDlg;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A chooser that answers from a script (nothing: Cancel) and records where each call started.
struct SScriptedChooser {
    std::deque<std::optional<std::uint32_t>> answers;
    std::vector<std::uint32_t> starts;

    void Install(Dlg& dlg) {
        dlg.chooseColour = [this](std::uint32_t current, QWidget*) -> std::optional<std::uint32_t> {
            starts.push_back(current);
            if (answers.empty()) return std::nullopt;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

STitleColours Colours(std::uint32_t text, bool hasBackground, std::uint32_t background,
                      std::uint8_t blink, bool own = false) {
    return {text, hasBackground, background, blink, own};
}

QCheckBox* Check(Dlg& dlg, int id) { return FindControl<QCheckBox>(&dlg, id); }
QPushButton* Button(Dlg& dlg, int id) { return FindControl<QPushButton>(&dlg, id); }

STitleColours TakenByOk(Dlg& dlg) {
    Button(dlg, CtrlId::Ok)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    return dlg.Colours();
}

TEST(ColorSettingDlgTest, ControlsAndCaptions) {
    Dlg dlg(u"x"_s, STitleColours{});
    EXPECT_EQ(dlg.windowTitle(), u"色の設定"_s);
    ASSERT_NE(FindControl<QWidget>(&dlg, Dlg::kSampleId), nullptr);
    for (const auto& [id, caption] :
         {std::pair{Dlg::kTextColourId, u"文字色"_s}, std::pair{Dlg::kBackColourId, u"背景色"_s},
          std::pair{1, u"OK"_s}, std::pair{2, u"キャンセル"_s}}) {
        QPushButton* button = Button(dlg, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), caption) << id;
    }
    for (const auto& [id, caption] : {std::pair{Dlg::kBackgroundFlagId, u"背景色を設定する"_s},
                                      std::pair{Dlg::kBlinkTextId, u"文字を点滅させる"_s},
                                      std::pair{Dlg::kBlinkBothId, u"文字と背景を点滅させる"_s}}) {
        QCheckBox* box = Check(dlg, id);
        ASSERT_NE(box, nullptr) << id;
        EXPECT_EQ(box->text(), caption) << id;
    }
    EXPECT_TRUE(Button(dlg, CtrlId::Ok)->isDefault());
}

TEST(ColorSettingDlgTest, SampleTextEmptyIsTheDefaultSample) {
    EXPECT_EQ(Dlg(QString(), STitleColours{}).SampleText(), u"サンプル"_s);
    EXPECT_EQ(Dlg(u"旅行の日"_s, STitleColours{}).SampleText(), u"旅行の日"_s);
}

// The given colours fill the controls, and OK without a change gives them back (a blink mode
// the boxes cannot show comes back as no blinking; the own-colours flag passes through).
TEST(ColorSettingDlgTest, GivenColoursFillTheControls) {
    const struct {
        const char* name;
        STitleColours given;
        bool backEnabled;
        bool blinkText;
        bool blinkBoth;
        STitleColours taken;
    } cases[] = {
        {"defaults", Colours(0, false, kWhite, 0), false, false, false,
         Colours(0, false, kWhite, 0)},
        {"own background, no blink", Colours(0x0000FF, true, 0x00FFFF, 0, true), true, false, false,
         Colours(0x0000FF, true, 0x00FFFF, 0, true)},
        {"background kept while off", Colours(0x123456, false, 0x654321, 0), false, false, false,
         Colours(0x123456, false, 0x654321, 0)},
        {"blink text", Colours(0xFF0000, false, kWhite, 1), false, true, false,
         Colours(0xFF0000, false, kWhite, 1)},
        {"blink both", Colours(0x008000, true, 0x800080, 2), true, false, true,
         Colours(0x008000, true, 0x800080, 2)},
        {"unknown blink mode", Colours(0, true, 0x808080, 3, true), true, false, false,
         Colours(0, true, 0x808080, 0, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg dlg(u"x"_s, c.given);
        EXPECT_EQ(Check(dlg, Dlg::kBackgroundFlagId)->isChecked(), c.given.hasBackground);
        EXPECT_EQ(Button(dlg, Dlg::kBackColourId)->isEnabled(), c.backEnabled);
        EXPECT_EQ(Check(dlg, Dlg::kBlinkTextId)->isChecked(), c.blinkText);
        EXPECT_EQ(Check(dlg, Dlg::kBlinkBothId)->isChecked(), c.blinkBoth);
        EXPECT_EQ(dlg.Colours(), c.given);  // nothing taken before OK
        EXPECT_EQ(TakenByOk(dlg), c.taken);
    }
}

// Clicks on the blink boxes, in order: checking one clears the other, and clearing the
// checked one leaves no blinking.
TEST(ColorSettingDlgTest, BlinkBoxesExcludeEachOther) {
    const struct {
        const char* name;
        std::uint8_t given;
        std::vector<int> clicks;
        std::uint8_t taken;
    } cases[] = {
        {"check text", 0, {Dlg::kBlinkTextId}, 1},
        {"check both", 0, {Dlg::kBlinkBothId}, 2},
        {"text, then both", 0, {Dlg::kBlinkTextId, Dlg::kBlinkBothId}, 2},
        {"both, then text", 0, {Dlg::kBlinkBothId, Dlg::kBlinkTextId}, 1},
        {"text on and off", 0, {Dlg::kBlinkTextId, Dlg::kBlinkTextId}, 0},
        {"given text, clear it", 1, {Dlg::kBlinkTextId}, 0},
        {"given both, check text", 2, {Dlg::kBlinkTextId}, 1},
        {"given text, check both", 1, {Dlg::kBlinkBothId}, 2},
        {"given both, clear it", 2, {Dlg::kBlinkBothId}, 0},
        {"given both, text, then text again", 2, {Dlg::kBlinkTextId, Dlg::kBlinkTextId}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg dlg(u"x"_s, Colours(0, false, kWhite, c.given));
        for (int id : c.clicks) Check(dlg, id)->click();
        EXPECT_FALSE(Check(dlg, Dlg::kBlinkTextId)->isChecked() &&
                     Check(dlg, Dlg::kBlinkBothId)->isChecked());
        EXPECT_EQ(TakenByOk(dlg).blink, c.taken);
    }
}

// "文字色" and "背景色" through the scripted chooser: each call starts from the colour the
// dialog holds at that moment; Cancel keeps it; "背景色" does nothing while the background flag
// is clear.
TEST(ColorSettingDlgTest, ColourChoices) {
    struct SStep {
        int clickId;
        std::optional<std::uint32_t> answer;  // ignored for the flag box
    };
    const struct {
        const char* name;
        STitleColours given;
        std::vector<SStep> steps;
        std::vector<std::uint32_t> starts;  // where each chooser call started
        STitleColours taken;
    } cases[] = {
        {"text colour",
         Colours(0, false, kWhite, 0),
         {{Dlg::kTextColourId, 0x0000FF}},
         {0},
         Colours(0x0000FF, false, kWhite, 0)},
        {"text colour cancelled",
         Colours(0x112233, true, 0x445566, 1),
         {{Dlg::kTextColourId, std::nullopt}},
         {0x112233},
         Colours(0x112233, true, 0x445566, 1)},
        {"text colour twice starts from the first choice",
         Colours(0, false, kWhite, 0),
         {{Dlg::kTextColourId, 0x00FF00}, {Dlg::kTextColourId, 0xFF0000}},
         {0, 0x00FF00},
         Colours(0xFF0000, false, kWhite, 0)},
        {"background colour",
         Colours(0, true, kWhite, 2),
         {{Dlg::kBackColourId, 0x80FF80}},
         {kWhite},
         Colours(0, true, 0x80FF80, 2)},
        {"background colour cancelled",
         Colours(0, true, 0x008080, 0),
         {{Dlg::kBackColourId, std::nullopt}},
         {0x008080},
         Colours(0, true, 0x008080, 0)},
        {"background button disabled while the flag is clear",
         Colours(0, false, 0x404040, 0),
         {{Dlg::kBackColourId, 0x0000FF}},
         {},
         Colours(0, false, 0x404040, 0)},
        {"flag checked, then background",
         Colours(0, false, 0x404040, 0),
         {{Dlg::kBackgroundFlagId, {}}, {Dlg::kBackColourId, 0x0000FF}},
         {0x404040},
         Colours(0, true, 0x0000FF, 0)},
        {"background chosen, flag cleared: colour kept, flag off",
         Colours(0x000080, true, 0x404040, 0),
         {{Dlg::kBackColourId, 0xC0C0C0}, {Dlg::kBackgroundFlagId, {}}},
         {0x404040},
         Colours(0x000080, false, 0xC0C0C0, 0)},
        {"text and background are separate",
         Colours(0x000001, true, 0x000002, 0),
         {{Dlg::kTextColourId, 0x0000AA}, {Dlg::kBackColourId, 0x00BB00}},
         {0x000001, 0x000002},
         Colours(0x0000AA, true, 0x00BB00, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg dlg(u"x"_s, c.given);
        SScriptedChooser chooser;
        chooser.Install(dlg);
        for (const SStep& step : c.steps) {
            if (step.clickId == Dlg::kBackgroundFlagId) {
                Check(dlg, step.clickId)->click();
            } else {
                chooser.answers.push_back(step.answer);
                Button(dlg, step.clickId)->click();
            }
        }
        EXPECT_EQ(chooser.starts, c.starts);
        EXPECT_EQ(dlg.Colours(), c.given);  // nothing taken before OK
        EXPECT_EQ(TakenByOk(dlg), c.taken);
    }
}

TEST(ColorSettingDlgTest, CancelKeepsTheGivenColours) {
    const STitleColours given = Colours(0x010203, false, 0x040506, 0, true);
    Dlg dlg(u"x"_s, given);
    SScriptedChooser chooser;
    chooser.Install(dlg);
    chooser.answers = {0x0000FF, 0x00FF00};
    Button(dlg, Dlg::kTextColourId)->click();
    Check(dlg, Dlg::kBackgroundFlagId)->click();
    Button(dlg, Dlg::kBackColourId)->click();
    Check(dlg, Dlg::kBlinkBothId)->click();
    Button(dlg, CtrlId::Cancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.Colours(), given);
}

// ---- The sample as drawn -----------------------------------------------------------------

int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

QRgb FromRef(std::uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// What the sample area shows: the colour of its right end (away from the text) and the
// colour of the pixel farthest from it among the text's part, when any is clearly different.
struct SPainted {
    QRgb fill = 0;
    std::optional<QRgb> ink;
};

SPainted Paint(Dlg& dlg) {
    if (!dlg.isVisible()) dlg.adjustSize();  // lays the area out at its real size
    QWidget* area = FindControl<QWidget>(&dlg, Dlg::kSampleId);
    const QImage image = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SPainted painted;
    painted.fill = image.pixel(image.width() - 8, image.height() / 2);
    int farthest = 0;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() / 2; ++x) {
            const QRgb p = image.pixel(x, y);
            if (const int d = Distance(p, painted.fill); d > farthest) {
                farthest = d;
                painted.ink = p;
            }
        }
    if (farthest < 96) painted.ink.reset();
    return painted;
}

// Fill and text of the sample in both blink phases for every blink mode, as SampleLook()
// reports them and as the area is painted.
TEST(ColorSettingDlgTest, SampleInBothBlinkPhases) {
    const std::uint32_t red = 0x0000FF;
    const std::uint32_t navy = 0x800000;
    const struct {
        const char* name;
        STitleColours given;
        bool phase;
        Dlg::SSampleLook look;
    } cases[] = {
        {"no background: white", Colours(red, false, navy, 0), true, {kWhite, red, true}},
        {"background", Colours(red, true, navy, 0), true, {navy, red, true}},
        {"no blink, off phase", Colours(red, true, navy, 0), false, {navy, red, true}},
        {"blink text, on phase", Colours(red, true, navy, 1), true, {navy, red, true}},
        {"blink text, off phase: no text", Colours(red, true, navy, 1), false, {navy, red, false}},
        {"blink both, on phase", Colours(red, true, navy, 2), true, {navy, red, true}},
        {"blink both, off phase: inverted",
         Colours(red, true, navy, 2),
         false,
         {0x7FFFFF, 0xFFFF00, true}},
        {"blink both without background, off phase",
         Colours(0, false, navy, 2),
         false,
         {0, kWhite, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg dlg(u"■■■■"_s, c.given, c.phase);
        EXPECT_EQ(dlg.BlinkPhase(), c.phase);
        EXPECT_EQ(dlg.SampleLook(), c.look);
        const SPainted painted = Paint(dlg);
        EXPECT_EQ(painted.fill, FromRef(c.look.fill));
        ASSERT_EQ(painted.ink.has_value(), c.look.textShown);
        if (painted.ink) {
            EXPECT_LT(Distance(*painted.ink, FromRef(c.look.text)), 96);
        }
    }
}

// The frame's blink timer drives the slot: each change of phase shows the other look.
TEST(ColorSettingDlgTest, PhaseChangesFlipTheSample) {
    Dlg dlg(u"■■■■"_s, Colours(0, true, 0x00FFFF, 1), true);
    bool phase = true;
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE(tick);
        phase = !phase;
        ASSERT_TRUE(QMetaObject::invokeMethod(&dlg, "SetBlinkPhase", Q_ARG(bool, phase)));
        EXPECT_EQ(dlg.BlinkPhase(), phase);
        EXPECT_EQ(Paint(dlg).ink.has_value(), phase);
    }
    // Switched to mode 2 while in the off phase: now inverted, text shown.
    ASSERT_FALSE(phase);
    Check(dlg, Dlg::kBlinkBothId)->click();
    EXPECT_EQ(Paint(dlg).fill, FromRef(0xFF0000));
}

// A shown dialog repaints its sample when the phase changes and the sample blinks.
TEST(ColorSettingDlgTest, PhaseChangeRepaintsTheShownSample) {
    class CPaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    };
    for (const std::uint8_t blink : {std::uint8_t(1), std::uint8_t(2)}) {
        SCOPED_TRACE(int(blink));
        Dlg dlg(u"x"_s, Colours(0, false, kWhite, blink), true);
        dlg.show();
        QApplication::processEvents();
        CPaintCounter counter;
        FindControl<QWidget>(&dlg, Dlg::kSampleId)->installEventFilter(&counter);
        dlg.SetBlinkPhase(false);
        QApplication::processEvents();
        EXPECT_GT(counter.paints, 0);
    }
}

// Clearing "背景色を設定する" disables "背景色" and turns the sample white; checking it again
// brings back the background colour the dialog kept.
TEST(ColorSettingDlgTest, BackgroundFlagTurnsTheSampleWhite) {
    Dlg dlg(u"■■■■"_s, Colours(0, true, 0x008000, 0));
    ASSERT_EQ(Paint(dlg).fill, FromRef(0x008000));
    Check(dlg, Dlg::kBackgroundFlagId)->click();
    EXPECT_FALSE(Button(dlg, Dlg::kBackColourId)->isEnabled());
    EXPECT_EQ(dlg.SampleLook().fill, kWhite);
    EXPECT_EQ(Paint(dlg).fill, qRgb(255, 255, 255));
    Check(dlg, Dlg::kBackgroundFlagId)->click();
    EXPECT_TRUE(Button(dlg, Dlg::kBackColourId)->isEnabled());
    EXPECT_EQ(Paint(dlg).fill, FromRef(0x008000));
}

// A chosen text colour shows in the sample at once.
TEST(ColorSettingDlgTest, ChosenTextColourIsDrawn) {
    Dlg dlg(u"■■■■"_s, Colours(0, false, kWhite, 0));
    SScriptedChooser chooser;
    chooser.Install(dlg);
    chooser.answers = {0x0000FF};
    Button(dlg, Dlg::kTextColourId)->click();
    const SPainted painted = Paint(dlg);
    ASSERT_TRUE(painted.ink.has_value());
    EXPECT_LT(Distance(*painted.ink, qRgb(255, 0, 0)), 96);
}

}  // namespace
