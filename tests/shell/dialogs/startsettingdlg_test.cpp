// The other-settings dialog by control number: what it shows, the hour and size checks of
// OK, the values it returns (hidden ones unchanged), Cancel, the help link and the input
// method.
#include "shell/common/helppage.h"
#include "shell/dialogs/startsettingdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

using SStartSettings = CStartSettingDlg::SStartSettings;
using Dlg = CStartSettingDlg;

// Two value sets that differ in every member, the hidden ones included.
SStartSettings AllOn() { return {1, 1, 5, 1, true, 1600, true, 1, 1, 1, 1}; }
// Every member differs from its counterpart in AllOn. The last four values come back unchanged in
// the hidden-value test below.
SStartSettings AllOff() { return {0, 0, 0, 0, false, 640, false, 0, 0, 0, 0}; }

// Each test may open several dialogs in turn, while the scripted port stays the same for the whole
// test. Cases that need a fresh message list therefore clear it themselves.
class StartSettingDlgTest : public ::testing::Test {
protected:
    Dlg& Open(const SStartSettings& values) {
        helpOpened = 0;
        // Replacing the pointer destroys the previous dialog. The help counter is reset first, so
        // each opened dialog counts its own help calls.
        dlg = std::make_unique<Dlg>(values, ui);
        dlg->openHelp = [this] { ++helpOpened; };
        dlg->show();
        return *dlg;
    }
    template <class T>
    T* Control(int id) {
        T* control = FindControl<T>(dlg.get(), id);
        // Uses EXPECT rather than ASSERT, so a missing control is reported with its id but the
        // test still runs on.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QLineEdit* Field(int id) { return Control<QLineEdit>(id); }
    // Reads through QAbstractButton, so the same helper serves check boxes and radio buttons.
    bool Checked(int id) { return Control<QAbstractButton>(id)->isChecked(); }
    void Ok() {
        // Focus is put on OK before the click, so a later focus check shows that a failed check
        // moved the focus.
        Control<QPushButton>(CtrlId::Ok)->setFocus();
        Control<QPushButton>(CtrlId::Ok)->click();
    }

    CScriptedUiPort ui;
    std::unique_ptr<Dlg> dlg;
    int helpOpened = 0;
};

// For both value sets, each shown control mirrors its value. Body is checked exactly when
// firstFocusTitle is 0. The size field is enabled only when shrinking is on. The four hidden check
// boxes exist but are never visible.
TEST_F(StartSettingDlgTest, ShowsTheValues) {
    for (const SStartSettings& v : {AllOn(), AllOff()}) {
        // todayOpen is 1 in one set and 0 in the other, so it tells the two iterations apart.
        SCOPED_TRACE(v.todayOpen);
        Open(v);
        EXPECT_EQ(Checked(Dlg::kTodayOpenId), v.todayOpen != 0);
        EXPECT_EQ(Checked(Dlg::kImeEnableId), v.imeEnable != 0);
        EXPECT_EQ(Field(Dlg::kTodayRangeId)->text(), QString::number(v.todayRange));
        EXPECT_EQ(Checked(Dlg::kFocusTitleId), v.firstFocusTitle != 0);
        EXPECT_EQ(Checked(Dlg::kFocusBodyId), v.firstFocusTitle == 0);
        EXPECT_EQ(Checked(Dlg::kShrinkPicturesId), v.shrinkPictures);
        EXPECT_EQ(Field(Dlg::kMaxPictureSideId)->text(), QString::number(v.maxPictureSide));
        EXPECT_EQ(Field(Dlg::kMaxPictureSideId)->isEnabled(), v.shrinkPictures);
        EXPECT_EQ(Checked(Dlg::kPlainTextId), v.plainTextMode);
        for (int id :
             {Dlg::kSepBeforeLineId, Dlg::kSepAfterLineId, Dlg::kViewModeId, Dlg::kAutoCloseId}) {
            EXPECT_FALSE(Control<QCheckBox>(id)->isVisible()) << id;
        }
        for (int id :
             {Dlg::kTodayOpenId, Dlg::kImeEnableId, Dlg::kShrinkPicturesId, Dlg::kPlainTextId}) {
            EXPECT_TRUE(Control<QCheckBox>(id)->isVisible()) << id;
        }
    }
}

TEST_F(StartSettingDlgTest, Captions) {
    Open(AllOn());
    EXPECT_EQ(dlg->windowTitle(), u"その他の設定"_s);
    const struct {
        int id;
        QString caption;
    } controls[] = {
        {Dlg::kTodayOpenId, u"起動時に今日の日記を開く"_s},
        {Dlg::kImeEnableId, u"起動時にIMEを有効にする"_s},
        {Dlg::kFocusTitleId, u"タイトル"_s},
        {Dlg::kFocusBodyId, u"本文"_s},
        {Dlg::kShrinkPicturesId, u"自動的に画像サイズを調整する"_s},
        {Dlg::kPlainTextId, u"プレーンテキストモード(推奨)"_s},
        {Dlg::kSepBeforeLineId, u"区切り線の前に改行を入れる"_s},
        {Dlg::kSepAfterLineId, u"区切り線の後に改行を入れる"_s},
        {Dlg::kViewModeId, u"ワンクリックで日記を開く"_s},
        {Dlg::kAutoCloseId, u"無編集の日記を自動で閉じる"_s},
        {1, u"OK"_s},
        {2, u"キャンセル"_s},
    };
    for (const auto& c : controls)
        EXPECT_EQ(Control<QAbstractButton>(c.id)->text(), c.caption) << c.id;

    // The hour field sits between its two labels, the size field after its label.
    QStringList labels;
    for (QLabel* label : dlg->findChildren<QLabel*>()) labels << label->text();
    // Label positions are found in findChildren order, and the later lookups rely on findChildren
    // returning the same order again.
    const int morning = labels.indexOf(u"翌朝"_s);
    const int today = labels.indexOf(u"時までは今日として扱う"_s);
    ASSERT_GE(morning, 0);
    ASSERT_GE(today, 0);
    const auto* morningLabel = dlg->findChildren<QLabel*>()[morning];
    const auto* todayLabel = dlg->findChildren<QLabel*>()[today];
    const QLineEdit* hour = Field(Dlg::kTodayRangeId);
    // The morning label's right edge lies left of the hour field, and the field's right edge lies
    // left of the second label.
    EXPECT_LT(morningLabel->geometry().right(), hour->geometry().left());
    EXPECT_LT(hour->geometry().right(), todayLabel->geometry().left());
    EXPECT_TRUE(labels.contains(u"最大サイズ"_s));
    EXPECT_TRUE(Control<QLabel>(Dlg::kHelpId)->text().contains(u"ヘルプ"_s));

    // The two focus radio buttons share one group box as their parent, and the box carries the
    // caption.
    auto* group = qobject_cast<QGroupBox*>(Control<QRadioButton>(Dlg::kFocusTitleId)->parent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), u"日記を開いた直後のカーソル位置"_s);
    EXPECT_EQ(Control<QRadioButton>(Dlg::kFocusBodyId)->parent(), group);
}

// OK with the hour and size fields set per case; every other control as opened.
TEST_F(StartSettingDlgTest, OkChecksTheHourThenTheSize) {
    const struct {
        const char* name;
        QString hour;
        QString size;
        bool shrink;
        // A message id of 0 means the OK is accepted. The last two members give the two changed
        // values expected after an accepted OK.
        int message;  // 0: accepted
        int focusId;
        int todayRange;  // the values after an accepted OK
        int maxSide;
    } cases[] = {
        {"hour 0", u"0"_s, u"1280"_s, true, 0, 0, 0, 1280},
        {"hour 23", u"23"_s, u"1280"_s, true, 0, 0, 23, 1280},
        {"hour 24", u"24"_s, u"1280"_s, true, StrId::HourInvalid, Dlg::kTodayRangeId, 0, 0},
        {"hour -1", u"-1"_s, u"1280"_s, true, StrId::HourInvalid, Dlg::kTodayRangeId, 0, 0},
        {"hour 100", u"100"_s, u"1280"_s, true, StrId::HourInvalid, Dlg::kTodayRangeId, 0, 0},
        {"hour no number", u"abc"_s, u"1280"_s, true, 0, 0, 0, 1280},
        {"hour partly a number", u"7x"_s, u"1280"_s, true, 0, 0, 0, 1280},
        {"hour empty", QString(), u"1280"_s, true, 0, 0, 0, 1280},
        {"hour with blanks", u" 7 "_s, u"1280"_s, true, 0, 0, 7, 1280},
        {"size 99", u"3"_s, u"99"_s, true, StrId::PictureSizeTooSmall, Dlg::kMaxPictureSideId, 0, 0},
        {"size 100", u"3"_s, u"100"_s, true, 0, 0, 3, 100},
        {"size 0", u"3"_s, u"0"_s, true, StrId::PictureSizeTooSmall, Dlg::kMaxPictureSideId, 0, 0},
        {"size no number", u"3"_s, u"big"_s, true, StrId::PictureSizeTooSmall, Dlg::kMaxPictureSideId, 0, 0},
        {"size empty", u"3"_s, QString(), true, StrId::PictureSizeTooSmall, Dlg::kMaxPictureSideId, 0, 0},
        {"size 5000", u"3"_s, u"5000"_s, true, 0, 0, 3, 5000},
        {"bad hour before bad size", u"24"_s, u"99"_s, true, StrId::HourInvalid, Dlg::kTodayRangeId, 0, 0},
        {"size checked with resizing off", u"3"_s, u"99"_s, false, StrId::PictureSizeTooSmall, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The port is shared by every case, so old messages are cleared before each dialog opens.
        ui.Clear();
        SStartSettings before = AllOn();
        // Shrinking only decides whether the size field is enabled. The last case shows the size
        // is checked even when the field is disabled, and its focusId of 0 skips the focus check.
        before.shrinkPictures = c.shrink;
        Open(before);
        Field(Dlg::kTodayRangeId)->setText(c.hour);
        Field(Dlg::kMaxPictureSideId)->setText(c.size);
        Ok();

        if (c.message == 0) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            SStartSettings expected = before;
            expected.todayRange = c.todayRange;
            expected.maxPictureSide = c.maxSide;
            // Expected is the opened set with only the hour and size replaced. For example, "abc",
            // "7x" or an empty hour gives 0 without a message, and " 7 " gives 7.
            EXPECT_TRUE(dlg->Values() == expected);
        } else {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            // After a failed check the dialog still reports the values it was opened with, none of
            // the edited ones.
            EXPECT_TRUE(dlg->Values() == before);
            // Focus is checked only where the case names a field.
            if (c.focusId != 0) {
                QLineEdit* field = Field(c.focusId);
                EXPECT_EQ(dlg->focusWidget(), field);
                EXPECT_EQ(field->selectedText(), field->text());
            }
        }
    }
}

TEST_F(StartSettingDlgTest, MessageTexts) {
    Open(AllOn());
    Field(Dlg::kTodayRangeId)->setText(u"24"_s);
    Ok();
    // The hour is corrected to 4, so the second OK gets past the hour check and fails on the size.
    Field(Dlg::kTodayRangeId)->setText(u"4"_s);
    Field(Dlg::kMaxPictureSideId)->setText(u"99"_s);
    Ok();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, u"時刻の指定が間違っています。"_s);
    EXPECT_EQ(ui.messages[1].text, u"画像サイズは100以上を入力してください。"_s);

    // Corrected, OK takes the values.
    Field(Dlg::kMaxPictureSideId)->setText(u"100"_s);
    Ok();
    // The third OK adds no message, so the count stays at 2.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Values().todayRange, 4);
    EXPECT_EQ(dlg->Values().maxPictureSide, 100);
}

// Every shown control is flipped; the hidden values come back as given, whatever they are.
TEST_F(StartSettingDlgTest, OkTakesTheShownControlsAndKeepsTheHiddenValues) {
    const struct {
        const char* name;
        SStartSettings given;
        // The shown members are the values to set through the controls. The hidden members must
        // match those given.
        SStartSettings flipped;  // the shown controls set to these, hidden values as given
    } cases[] = {
        {"on to off", AllOn(), {0, 0, 0, 0, false, 640, false, 1, 1, 1, 1}},
        {"off to on", AllOff(), {1, 1, 5, 1, true, 1600, true, 0, 0, 0, 0}},
        {"mixed hidden",
         {1, 0, 3, 0, true, 1280, false, 0, 1, 0, 1},
         {0, 1, 12, 1, false, 200, true, 0, 1, 0, 1}},
        {"hidden values other than 0 and 1",
         {1, 1, 3, 1, true, 1280, true, 2, 0, 7, 0},
         {1, 1, 3, 1, true, 1280, true, 2, 0, 7, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.given);
        const SStartSettings& f = c.flipped;
        Control<QCheckBox>(Dlg::kTodayOpenId)->setChecked(f.todayOpen != 0);
        Control<QCheckBox>(Dlg::kImeEnableId)->setChecked(f.imeEnable != 0);
        Field(Dlg::kTodayRangeId)->setText(QString::number(f.todayRange));
        // The title button is checked when firstFocusTitle is non-zero, the body button otherwise.
        Control<QRadioButton>(f.firstFocusTitle ? Dlg::kFocusTitleId : Dlg::kFocusBodyId)
            ->setChecked(true);
        Control<QCheckBox>(Dlg::kShrinkPicturesId)->setChecked(f.shrinkPictures);
        Field(Dlg::kMaxPictureSideId)->setText(QString::number(f.maxPictureSide));
        Control<QCheckBox>(Dlg::kPlainTextId)->setChecked(f.plainTextMode);
        Ok();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        const SStartSettings v = dlg->Values();
        EXPECT_EQ(v.todayOpen, f.todayOpen);
        EXPECT_EQ(v.imeEnable, f.imeEnable);
        EXPECT_EQ(v.todayRange, f.todayRange);
        EXPECT_EQ(v.firstFocusTitle, f.firstFocusTitle);
        EXPECT_EQ(v.shrinkPictures, f.shrinkPictures);
        EXPECT_EQ(v.maxPictureSide, f.maxPictureSide);
        EXPECT_EQ(v.plainTextMode, f.plainTextMode);
        // The hidden values come back as given, including 2 and 7, which no check box could
        // represent.
        EXPECT_EQ(v.sepBeforeLine, c.given.sepBeforeLine);
        EXPECT_EQ(v.sepAfterLine, c.given.sepAfterLine);
        EXPECT_EQ(v.viewMode, c.given.viewMode);
        EXPECT_EQ(v.autoClose, c.given.autoClose);
    }
}

// Cancel skips every check: the hour 99 raises no message, and the values come back exactly as
// opened.
TEST_F(StartSettingDlgTest, CancelReturnsTheValuesAsGiven) {
    Open(AllOn());
    Control<QCheckBox>(Dlg::kTodayOpenId)->setChecked(false);
    Control<QCheckBox>(Dlg::kPlainTextId)->setChecked(false);
    Control<QRadioButton>(Dlg::kFocusBodyId)->setChecked(true);
    Field(Dlg::kTodayRangeId)->setText(u"99"_s);  // would fail the check
    Field(Dlg::kMaxPictureSideId)->setText(u"300"_s);
    Control<QPushButton>(CtrlId::Cancel)->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dlg->Values() == AllOn());
}

// Each click on the resize box toggles whether the size field is enabled.
TEST_F(StartSettingDlgTest, ResizingEnablesTheSizeField) {
    Open(AllOff());
    QLineEdit* size = Field(Dlg::kMaxPictureSideId);
    EXPECT_FALSE(size->isEnabled());
    Control<QCheckBox>(Dlg::kShrinkPicturesId)->click();
    EXPECT_TRUE(size->isEnabled());
    Control<QCheckBox>(Dlg::kShrinkPicturesId)->click();
    EXPECT_FALSE(size->isEnabled());
}

TEST_F(StartSettingDlgTest, HelpLinkOpensTheHelpPage) {
    Open(AllOn());
    auto* help = Control<QLabel>(Dlg::kHelpId);
    EXPECT_EQ(helpOpened, 0);
    // The link signal is emitted directly with the help page URL. The dialog's openHelp hook then
    // runs once, and the dialog stays open without a message.
    emit help->linkActivated(HelpPageUrl().toString());
    EXPECT_EQ(helpOpened, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(ui.messages.empty());
}

// The two number fields have input methods disabled while the dialog is shown. Hiding the dialog
// enables them again.
TEST_F(StartSettingDlgTest, InputMethodOffWhileOpen) {
    Open(AllOn());
    for (int id : {Dlg::kTodayRangeId, Dlg::kMaxPictureSideId})
        EXPECT_FALSE(Field(id)->testAttribute(Qt::WA_InputMethodEnabled)) << id;
    dlg->hide();
    for (int id : {Dlg::kTodayRangeId, Dlg::kMaxPictureSideId})
        EXPECT_TRUE(Field(id)->testAttribute(Qt::WA_InputMethodEnabled)) << id;
}

}  // namespace
