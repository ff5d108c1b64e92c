// The sticky note's settings dialog and its colour and blink dialog by control number: the
// checks of OK with their messages and focus, what OK takes, the defaults button, the blink
// boxes and the period panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "shell/dialogs/husendlg.h"
#include "shell/dialogs/tagcolordlg.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

namespace N = CtrlId::StickyNote;
namespace T = CtrlId::TagColor;

// The baseline note for the tests below. Its transparency of 10 and its font name reappear when
// the defaults are stored.
CStickyNoteRecord Note() {
    CStickyNoteRecord n;
    n.text = u"会議"_s;
    n.fontFace = u"Meiryo"_s;
    n.fontHeight = 12;
    n.fontWeight = 400;
    n.textColour = 0x000000;
    n.backColour = 0x80FFFF;
    n.transparency = 10;
    return n;
}

template <class W>
W* Ctl(QWidget& dlg, int id) {
    W* w = FindControl<W>(&dlg, id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Sets the text directly rather than typing keys, so length limits on typing are not involved.
void Type(QWidget& dlg, int id, const QString& text) { Ctl<QLineEdit>(dlg, id)->setText(text); }
void Click(QWidget& dlg, int id) { Ctl<QPushButton>(dlg, id)->click(); }

// The text needs 1 to 20 characters: 21 gives TextTooLong and empty gives TextRequired. The
// transparency accepts 99, but 100 or a non-number gives TransparencyInvalid. When the
// transparency is not editable, it is not checked at all.
TEST(HusenDlgTest, OkChecksTextAndTransparency) {
    struct SCase {
        const char* name;
        QString text;
        QString rate;
        bool rateEditable;
        int message;  // 0: accepted
        int focused;
    };
    // Twenty copies of one kanji, 20 UTF-16 units. Appending "x" makes 21.
    const QString twenty(20, QChar(u'字'));
    const SCase cases[] = {
        {"twenty characters", twenty, u"0"_s, true, 0, 0},
        {"twenty-one characters", twenty + u"x"_s, u"0"_s, true, StrId::StickyNoteTextTooLong, N::Text},
        {"empty text", {}, u"0"_s, true, StrId::StickyNoteTextRequired, N::Text},
        {"rate 99", u"a"_s, u"99"_s, true, 0, 0},
        {"rate 100", u"a"_s, u"100"_s, true, StrId::TransparencyInvalid, N::Transparency},
        {"rate not a number", u"a"_s, u"x"_s, true, StrId::TransparencyInvalid, N::Transparency},
        {"rate disabled is not checked", u"a"_s, u"x"_s, false, 0, 0},
    };
    for (const SCase& c : cases) {
        CScriptedUiPort ui;
        CAppSettings settings;
        CHusenDlg dlg(Note(), c.rateEditable, settings, ui);
        dlg.show();
        Type(dlg, N::Text, c.text);
        // The rate text is set even when the edit is disabled, to show that a disabled rate is not
        // checked.
        Ctl<QLineEdit>(dlg, N::Transparency)->setText(c.rate);
        Click(dlg, N::Ok);
        if (c.message == 0) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
            EXPECT_TRUE(ui.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message}) << c.name;
            EXPECT_TRUE(dlg.isVisible()) << c.name;
            auto* edit = Ctl<QLineEdit>(dlg, c.focused);
            EXPECT_EQ(dlg.focusWidget(), edit) << c.name;
            EXPECT_EQ(edit->selectedText(), edit->text()) << c.name;
        }
    }
}

TEST(HusenDlgTest, OkTakesTextRateFontAndColours) {
    CScriptedUiPort ui;
    CAppSettings settings;
    CHusenDlg dlg(Note(), true, settings, ui);
    EXPECT_EQ(dlg.windowTitle(), u"付箋の設定"_s);
    EXPECT_TRUE(Ctl<QLineEdit>(dlg, N::Transparency)->isEnabled());
    EXPECT_EQ(Ctl<QLineEdit>(dlg, N::Transparency)->maxLength(), 3);
    // The font and colour hooks stand in for the pickers. Clicking the Font and Colours buttons
    // takes their returned values.
    dlg.chooseFont = [](const QFont&, QWidget*) -> std::optional<QFont> {
        QFont f(u"Noto Sans CJK JP"_s);
        f.setPixelSize(20);
        f.setWeight(QFont::Bold);
        f.setItalic(true);
        return f;
    };
    dlg.chooseColours = [](const CStickyNoteRecord& n, QWidget*) -> std::optional<CStickyNoteRecord> {
        CStickyNoteRecord c = n;
        c.textColour = 0x0000FF;
        c.backColour = 0xFF0000;
        c.blink = 1;
        c.hasEnd = true;
        c.end = CDateKey::Day(2025, 1, 31);
        return c;
    };
    Type(dlg, N::Text, u"締切"_s);
    // The spin steps the edit's number.
    Ctl<QSpinBox>(dlg, N::TransparencySpin)->setValue(55);
    EXPECT_EQ(Ctl<QLineEdit>(dlg, N::Transparency)->text(), u"55"_s);
    Click(dlg, N::Font);
    Click(dlg, N::Colours);
    Click(dlg, N::Ok);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const CStickyNoteRecord r = dlg.Result();
    EXPECT_EQ(r.text, u"締切"_s);
    EXPECT_EQ(r.transparency, 55);
    EXPECT_EQ(r.fontFace, u"Noto Sans CJK JP"_s);
    EXPECT_EQ(r.fontHeight, 20u);
    // QFont::Bold is the weight 700, which OK stores as the note's font weight. The 20-pixel size
    // becomes a fontHeight of 20.
    EXPECT_EQ(r.fontWeight, 700u);
    EXPECT_TRUE(r.italic);
    EXPECT_EQ(r.textColour, 0x0000FFu);
    EXPECT_EQ(r.backColour, 0xFF0000u);
    EXPECT_EQ(r.blink, 1);
    EXPECT_TRUE(r.hasEnd);
    EXPECT_EQ(r.end, CDateKey::Day(2025, 1, 31));
    // Nothing became a default.
    EXPECT_EQ(settings.tagFontName, CAppSettings().tagFontName);
}

// SetAsDefault runs the text check first. With the text empty it shows TextRequired and leaves the
// settings unchanged. With text present it writes the chosen colour and blink, the transparency of
// 10 from the note (the rate edit is disabled) and the note's font name.
TEST(HusenDlgTest, SetAsDefaultChecksThenStoresTheDefaults) {
    CScriptedUiPort ui;
    CAppSettings settings;
    CHusenDlg dlg(Note(), false, settings, ui);
    EXPECT_FALSE(Ctl<QLineEdit>(dlg, N::Transparency)->isEnabled());
    EXPECT_FALSE(Ctl<QSpinBox>(dlg, N::TransparencySpin)->isEnabled());
    dlg.chooseColours = [](const CStickyNoteRecord& n, QWidget*) -> std::optional<CStickyNoteRecord> {
        CStickyNoteRecord c = n;
        c.backColour = 0x00FF00;
        c.blink = 2;
        return c;
    };
    Click(dlg, N::Colours);
    Type(dlg, N::Text, {});
    Click(dlg, N::SetAsDefault);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::StickyNoteTextRequired});
    // Compared with a freshly constructed CAppSettings, so the failed attempt changed nothing.
    EXPECT_EQ(settings.tagFontBkColor, CAppSettings().tagFontBkColor);
    Type(dlg, N::Text, u"x"_s);
    Click(dlg, N::SetAsDefault);
    EXPECT_EQ(settings.tagFontBkColor, 0x00FF00);
    EXPECT_EQ(settings.tagBlinkKind, 2);
    EXPECT_EQ(settings.tagFontTransparentRate, 10);
    EXPECT_EQ(settings.tagFontName, u"Meiryo"_s);
    // The dialog stays open.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

// One date as entered: `on` is the state of its check box, and y, m and d are the texts of its
// three edits.
struct SDateInput {
    bool on;
    QString y, m, d;
};

// Sets the check box before the three texts.
void FillDate(CTagColorDlg& dlg, int check, int y, int m, int d, const SDateInput& in) {
    Ctl<QCheckBox>(dlg, check)->setChecked(in.on);
    Type(dlg, y, in.y);
    Type(dlg, m, in.m);
    Type(dlg, d, in.d);
}

// Dates are checked only when a blink box is checked. The start year, month and day come first,
// then the end, and finally their order, which puts the focus on the start year. For example, 2024
// is a leap year, so 29 February passes while 30 February gives DayInvalid, and equal start and
// end dates pass.
TEST(TagColorDlgTest, OkChecksEachEnabledDateInOrder) {
    struct SCase {
        const char* name;
        int blink;  // the box checked: 0 none, 1 text, 2 both
        SDateInput start, end;
        int message;
        int focused;
    };
    const SDateInput off{false, {}, {}, {}};
    const SCase cases[] = {
        {"no blink mode checks nothing", 0, {true, u""_s, u"13"_s, u"40"_s}, off, 0, 0},
        {"empty year", 1, {true, u""_s, u"3"_s, u"1"_s}, off, StrId::YearRequired, T::StartYear},
        {"year before 1900", 1, {true, u"1899"_s, u"3"_s, u"1"_s}, off, StrId::YearTooEarly, T::StartYear},
        {"empty month", 2, {true, u"2024"_s, u""_s, u"1"_s}, off, StrId::MonthRequired, T::StartMonth},
        {"month 13", 1, {true, u"2024"_s, u"13"_s, u"1"_s}, off, StrId::MonthInvalid, T::StartMonth},
        {"empty day", 1, {true, u"2024"_s, u"2"_s, u""_s}, off, StrId::DayRequired, T::StartDay},
        {"30 February", 1, {true, u"2024"_s, u"2"_s, u"30"_s}, off, StrId::DayInvalid, T::StartDay},
        {"29 February of a leap year", 1, {true, u"2024"_s, u"2"_s, u"29"_s}, off, 0, 0},
        {"the end is checked after the start", 1, {true, u"2024"_s, u"2"_s, u"29"_s}, {true, u"2024"_s, u"0"_s, u"1"_s},
         StrId::MonthInvalid, T::EndMonth},
        {"start after end", 1, {true, u"2024"_s, u"4"_s, u"1"_s}, {true, u"2024"_s, u"3"_s, u"31"_s},
         StrId::BlinkPeriodReversed, T::StartYear},
        {"same day", 1, {true, u"2024"_s, u"3"_s, u"31"_s}, {true, u"2024"_s, u"3"_s, u"31"_s}, 0, 0},
    };
    for (const SCase& c : cases) {
        CScriptedUiPort ui;
        CTagColorDlg dlg(Note(), ui);
        dlg.show();
        // Both boxes are set from the case. Value 1 checks only the text box, 2 only the both box,
        // and 0 neither.
        Ctl<QCheckBox>(dlg, T::BlinkText)->setChecked(c.blink == 1);
        Ctl<QCheckBox>(dlg, T::BlinkBoth)->setChecked(c.blink == 2);
        FillDate(dlg, T::HasStartDate, T::StartYear, T::StartMonth, T::StartDay, c.start);
        FillDate(dlg, T::HasEndDate, T::EndYear, T::EndMonth, T::EndDay, c.end);
        Click(dlg, T::Ok);
        if (c.message == 0) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
            EXPECT_TRUE(ui.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message}) << c.name;
            EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name;
            EXPECT_EQ(dlg.focusWidget(), Ctl<QLineEdit>(dlg, c.focused)) << c.name;
        }
    }
}

TEST(TagColorDlgTest, BoxesPanelAndWhatOkTakes) {
    CScriptedUiPort ui;
    CStickyNoteRecord note = Note();
    {
        // Without dates the period panel starts hidden; with one it starts shown.
        CTagColorDlg dlg(note, ui);
        // The note has no dates, so the panel starts hidden, and the toggle's caption points to
        // opening it.
        EXPECT_FALSE(dlg.PeriodShown());
        EXPECT_EQ(Ctl<QPushButton>(dlg, T::PeriodToggle)->text(), u"期間の設定>>"_s);
        // No blink mode: the panel and its toggle are disabled.
        EXPECT_FALSE(Ctl<QPushButton>(dlg, T::PeriodToggle)->isEnabled());
        Ctl<QCheckBox>(dlg, T::BlinkBoth)->setChecked(true);
        EXPECT_TRUE(Ctl<QPushButton>(dlg, T::PeriodToggle)->isEnabled());
        Click(dlg, T::PeriodToggle);
        EXPECT_TRUE(dlg.PeriodShown());
        EXPECT_EQ(Ctl<QPushButton>(dlg, T::PeriodToggle)->text(), u"<<期間の設定"_s);
        // The two blink boxes exclude each other.
        Ctl<QCheckBox>(dlg, T::BlinkText)->setChecked(true);
        EXPECT_FALSE(Ctl<QCheckBox>(dlg, T::BlinkBoth)->isChecked());
        EXPECT_EQ(dlg.BlinkMode(), 1);
    }
    // A note with a blink mode and both dates opens with the panel shown and the edits filled from
    // the dates.
    note.blink = 1;
    note.hasStart = true;
    note.start = CDateKey::Day(2024, 3, 1);
    note.hasEnd = true;
    note.end = CDateKey::Day(2024, 3, 31);
    CTagColorDlg dlg(note, ui);
    EXPECT_TRUE(dlg.PeriodShown());
    EXPECT_EQ(Ctl<QLineEdit>(dlg, T::StartYear)->text(), u"2024"_s);
    EXPECT_EQ(Ctl<QLineEdit>(dlg, T::EndDay)->text(), u"31"_s);
    // The year edit holds 4 characters and the month edit 2.
    EXPECT_EQ(Ctl<QLineEdit>(dlg, T::StartYear)->maxLength(), 4);
    EXPECT_EQ(Ctl<QLineEdit>(dlg, T::StartMonth)->maxLength(), 2);
    // Clearing a date's box clears and disables its edits.
    Ctl<QCheckBox>(dlg, T::HasEndDate)->setChecked(false);
    EXPECT_TRUE(Ctl<QLineEdit>(dlg, T::EndYear)->text().isEmpty());
    EXPECT_FALSE(Ctl<QLineEdit>(dlg, T::EndYear)->isEnabled());
    // Colours through the chooser; the sample blinks like a note.
    std::vector<std::uint32_t> answers{0x112233, 0x445566};
    // The hook hands out the queued colours in order. The first click, for the text colour, gets
    // 0x112233, and the second, for the back colour, gets 0x445566.
    dlg.chooseColour = [&answers](std::uint32_t, QWidget*) -> std::optional<std::uint32_t> {
        const std::uint32_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    Click(dlg, T::TextColour);
    Click(dlg, T::BackColour);
    // The sample holds the back colour 0x445566, then the text colour 0x112233, with the text
    // shown.
    EXPECT_EQ(dlg.SampleLook(), (CTagColorDlg::SSampleLook{0x445566, 0x112233, true}));
    // In text-blink mode the off phase hides the sample's text.
    dlg.SetBlinkPhase(false);
    EXPECT_FALSE(dlg.SampleLook().textShown);
    Ctl<QCheckBox>(dlg, T::BlinkBoth)->setChecked(true);
    // In both-blink mode the off phase shows both colours inverted and keeps the text. For
    // example, 0x445566 XOR 0xFFFFFF is 0xBBAA99, and 0x112233 becomes 0xEEDDCC.
    EXPECT_EQ(dlg.SampleLook(), (CTagColorDlg::SSampleLook{0x445566 ^ 0xFFFFFF, 0x112233 ^ 0xFFFFFF, true}));
    Click(dlg, T::Ok);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const CStickyNoteRecord r = dlg.Result();
    EXPECT_EQ(r.textColour, 0x112233u);
    EXPECT_EQ(r.backColour, 0x445566u);
    // The both box was checked last, so the blink mode is 2.
    EXPECT_EQ(r.blink, 2);
    EXPECT_TRUE(r.hasStart);
    EXPECT_EQ(r.start, CDateKey::Day(2024, 3, 1));
    // A cleared date is kept as zeros.
    EXPECT_FALSE(r.hasEnd);
    EXPECT_EQ(r.end, CDateKey());
    // This dialog leaves the note's text as it was given.
    EXPECT_EQ(r.text, note.text);
}

}  // namespace
