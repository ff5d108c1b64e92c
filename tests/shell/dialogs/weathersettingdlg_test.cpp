// The weather choices dialog by control number: twenty numbered edits in their order, the
// given list made twenty, OK taking the texts exactly as typed (empty and long names too),
// Cancel keeping the given ones, and Japanese typing with the input method left on.
#include "shell/dialogs/weathersettingdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

using namespace Qt::StringLiterals;

namespace {

using Dlg = CWeatherSettingDlg;

QLineEdit* Edit(Dlg& dlg, int index) {
    return FindControl<QLineEdit>(&dlg, Dlg::kNameIds[size_t(index)]);
}

QStringList Numbered(int count, const QString& prefix = u"天気"_s) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << prefix + QString::number(i);
    return names;
}

QStringList Padded(QStringList names) {
    while (names.size() < Dlg::kNameCount) names << QString();
    return names;
}

TEST(WeatherSettingDlgTest, ControlsAndCaptions) {
    Dlg dlg(Numbered(20));
    EXPECT_EQ(dlg.windowTitle(), u"天気の設定"_s);
    const QList<QGroupBox*> groups = dlg.findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), u"選択肢"_s);
    EXPECT_EQ(dlg.findChildren<QLineEdit*>().size(), Dlg::kNameCount);

    // Each edit by its number, labelled with its place in the list.
    std::vector<QLineEdit*> edits;
    for (int i = 0; i < Dlg::kNameCount; ++i) {
        QLineEdit* edit = Edit(dlg, i);
        ASSERT_NE(edit, nullptr) << i;
        EXPECT_TRUE(groups[0]->isAncestorOf(edit)) << i;
        edits.push_back(edit);
    }
    EXPECT_EQ(edits.front()->objectName(), u"id1213"_s);
    EXPECT_EQ(edits[1]->objectName(), u"id1224"_s);
    EXPECT_EQ(edits.back()->objectName(), u"id1242"_s);
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        const auto it = std::find(edits.begin(), edits.end(), label->buddy());
        ASSERT_NE(it, edits.end()) << label->text().toStdString();
        EXPECT_EQ(label->text(), QString::number(it - edits.begin() + 1));
    }
    EXPECT_EQ(dlg.findChildren<QLabel*>().size(), Dlg::kNameCount);

    for (const auto& [id, caption] : {std::pair{1, u"OK"_s}, std::pair{2, u"キャンセル"_s}}) {
        QPushButton* button = FindControl<QPushButton>(&dlg, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), caption);
    }
}

// The given list fills the edits in order; fewer than twenty leave the rest empty, names past
// the twentieth are dropped; OK without typing gives the twenty back.
TEST(WeatherSettingDlgTest, GivenNamesFillTheEdits) {
    const struct {
        const char* name;
        QStringList given;
        QStringList shown;
    } cases[] = {
        {"twenty", Numbered(20), Numbered(20)},
        {"the four defaults",
         {u"晴れ"_s, u"曇り"_s, u"雨"_s, u"雪"_s},
         Padded({u"晴れ"_s, u"曇り"_s, u"雨"_s, u"雪"_s})},
        {"none", {}, Padded({})},
        {"gaps kept in place",
         {QString(), u"曇り"_s, QString(), u"雪"_s},
         Padded({QString(), u"曇り"_s, QString(), u"雪"_s})},
        {"twenty-two", Numbered(22), Numbered(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg dlg(c.given);
        for (int i = 0; i < Dlg::kNameCount; ++i) EXPECT_EQ(Edit(dlg, i)->text(), c.shown[i]) << i;
        EXPECT_EQ(dlg.Names(), c.shown);
        FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Names(), c.shown);
    }
}

// OK takes every text as it stands: no check refuses an empty, long, blank or repeated name,
// and nothing is trimmed or cut here (the store keeps ten characters of each).
TEST(WeatherSettingDlgTest, OkTakesTheTextsAsTyped) {
    const struct {
        const char* name;
        std::vector<std::pair<int, QString>> typed;  // edit index (0-based), text
    } cases[] = {
        {"one name changed", {{2, u"小雨"_s}}},
        {"first and last", {{0, u"快晴"_s}, {19, u"霧"_s}}},
        {"all emptied",
         [] {
             std::vector<std::pair<int, QString>> all;
             for (int i = 0; i < Dlg::kNameCount; ++i) all.push_back({i, QString()});
             return all;
         }()},
        {"first emptied, others kept", {{0, QString()}}},
        {"longer than the store keeps", {{5, u"晴れのち曇り時々雨一時雪"_s}}},
        {"blanks kept", {{7, u" 晴れ "_s}, {8, u"　"_s}}},
        {"the same name twice", {{10, u"雨"_s}, {11, u"雨"_s}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList given = Numbered(20);
        QStringList expected = given;
        Dlg dlg(given);
        for (const auto& [index, text] : c.typed) {
            Edit(dlg, index)->setText(text);
            expected[index] = text;
        }
        EXPECT_EQ(dlg.Names(), given);  // nothing taken before OK
        FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Names(), expected);
    }
}

TEST(WeatherSettingDlgTest, CancelKeepsTheGivenNames) {
    const QStringList given = {u"晴れ"_s, u"曇り"_s};
    Dlg dlg(given);
    Edit(dlg, 0)->setText(u"快晴"_s);
    Edit(dlg, 4)->setText(u"台風"_s);
    FindControl<QPushButton>(&dlg, CtrlId::Cancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.Names(), Padded(given));
}

// Names are Japanese words: while the dialog is open its edits keep the input method, and
// text committed by it lands in the edit and in the list OK takes.
TEST(WeatherSettingDlgTest, JapaneseTypingWithTheInputMethodOn) {
    Dlg dlg(Numbered(3));
    dlg.show();
    QApplication::processEvents();
    for (int i = 0; i < Dlg::kNameCount; ++i)
        EXPECT_TRUE(Edit(dlg, i)->testAttribute(Qt::WA_InputMethodEnabled)) << i;

    QLineEdit* edit = Edit(dlg, 3);
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(u"晴れ時々曇り"_s);
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), u"晴れ時々曇り"_s);

    FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();
    QStringList expected = Padded(Numbered(3));
    expected[3] = u"晴れ時々曇り"_s;
    EXPECT_EQ(dlg.Names(), expected);
}

}  // namespace
