// The password prompt: entry without Enter, OK and Cancel, and the data-settings button
// with each answer of its callback.
#include "shell/dialogs/passworddlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/resources/controlids.h"
#include "shell/common/passwordtextbox.h"

using namespace Qt::StringLiterals;

namespace {

using DataSettings = std::function<std::optional<QString>()>;

// Returns null when no line edit carries the password id, so a test must check the pointer before
// using it, as the Controls test does.
QLineEdit* Edit(QDialog& dlg) { return FindControl<QLineEdit>(&dlg, CPasswordDlg::kPasswordId); }
QPushButton* Button(QDialog& dlg, int id) { return FindControl<QPushButton>(&dlg, id); }

// Types `text` one key at a time and returns after how many characters the dialog closed
// (0 when it stayed open).
int TypeUntilClosed(CPasswordDlg& dlg, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each character is sent as a Latin-1 key, so only Latin-1 text types as written. The
        // visibility check after every key lets the count stop at the key that closed the dialog.
        QTest::keyClick(Edit(dlg), text[i].toLatin1());
        // Reports the count of characters typed so far. For example, "abcdef" closing on its last
        // key gives 6, and any later characters are never sent.
        if (!dlg.isVisible()) return int(i + 1);
    }
    return 0;
}

// Checks the build of the prompt. The box is a CPasswordTextBox in password echo mode that holds
// at most 10 characters. The label text must appear on at least one QLabel, and the OK, Cancel and
// data-settings buttons must all be present.
TEST(PasswordDlgTest, Controls) {
    CPasswordDlg dlg(u"secret"_s, false, {});
    EXPECT_EQ(dlg.windowTitle(), u"パスワード入力"_s);
    QLineEdit* edit = Edit(dlg);
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(qobject_cast<CPasswordTextBox*>(edit), nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->maxLength(), 10);
    bool labelled = false;
    // The flag is OR-ed over every label, so one matching label is enough, wherever it sits.
    for (QLabel* label : dlg.findChildren<QLabel*>()) labelled |= label->text() == u"パスワード"_s;
    EXPECT_TRUE(labelled);
    ASSERT_NE(Button(dlg, CtrlId::Ok), nullptr);
    EXPECT_EQ(Button(dlg, CtrlId::Cancel)->text(), u"キャンセル"_s);
    ASSERT_NE(Button(dlg, CPasswordDlg::kDataSettingsId), nullptr);
    EXPECT_EQ(Button(dlg, CPasswordDlg::kDataSettingsId)->text(), u"日記データの設定"_s);
}

// With the flag on and a stored password of 6 to 10 characters, the dialog accepts as soon as the
// box text equals the password exactly. For example, "abcdef" typed as "abcdefgh" closes after 6
// keys. A 5-character password, the flag off, a difference in case, an extra leading character or
// an empty password all leave it open.
TEST(PasswordDlgTest, EntryWithoutEnter) {
    const struct {
        const char* password;
        bool withoutEnter;
        const char* typed;
        int closesAfter;  // characters typed when the dialog closed; 0: stays open
    } cases[] = {
        {"abcdef", true, "abcdef", 6},
        {"abcdef", true, "abcdefgh", 6},
        {"abcdefghij", true, "abcdefghij", 10},
        {"abcde", true, "abcde", 0},     // shorter than 6: Enter needed
        {"abcdef", false, "abcdef", 0},  // flag off
        {"Abcdef", true, "abcdef", 0},   // case matters
        {"abcdef", true, "abcdeg", 0},
        {"abcdef", true, "xabcdef", 0},  // the whole text must match
        {"", true, "abcdef", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CPasswordDlg dlg(QString::fromLatin1(c.password), c.withoutEnter, {});
        dlg.show();
        const int closedAfter = TypeUntilClosed(dlg, QString::fromLatin1(c.typed));
        EXPECT_EQ(closedAfter, c.closesAfter);
        // Only the cases that closed are checked further. They must be accepted, report the
        // password as the entered text, and still ask for the usual comparison.
        if (c.closesAfter) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.EnteredText(), QString::fromLatin1(c.password));
            EXPECT_FALSE(dlg.NoComparisonNeeded());
        }
    }
}

// OK and Enter accept whatever is in the box, even when it differs from "Secret". Typing 13
// characters leaves only the first 10, because of the box's length limit.
TEST(PasswordDlgTest, OkTakesTheTextWithoutComparing) {
    const struct {
        bool enterKey;
        const char* typed;
        const char* entered;
    } cases[] = {
        {false, "wrong", "wrong"},
        {true, "wrong", "wrong"},
        {false, "", ""},
        {false, "abcdefghijklm", "abcdefghij"},  // at most 10 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The flag is on here, but no typed text equals "Secret", so only OK or Enter can close
        // the dialog.
        CPasswordDlg dlg(u"Secret"_s, true, {});
        dlg.show();
        QTest::keyClicks(Edit(dlg), QString::fromLatin1(c.typed));
        if (c.enterKey)
            QTest::keyClick(Edit(dlg), Qt::Key_Return);
        else
            Button(dlg, CtrlId::Ok)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.EnteredText(), QString::fromLatin1(c.entered));
        EXPECT_FALSE(dlg.NoComparisonNeeded());
    }
}

// Cancel rejects and reports an empty entered text, even though the correct password was typed.
TEST(PasswordDlgTest, CancelRejects) {
    CPasswordDlg dlg(u"Secret"_s, false, {});
    dlg.show();
    QTest::keyClicks(Edit(dlg), u"Secret"_s);
    Button(dlg, CtrlId::Cancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.EnteredText(), QString());
}

TEST(PasswordDlgTest, DataSettingsButtonOnlyWithACallback) {
    // An empty callback hides the data-settings button.
    CPasswordDlg without(u"Secret"_s, false, {});
    without.show();
    EXPECT_TRUE(Button(without, CPasswordDlg::kDataSettingsId)->isHidden());

    // Any callback shows the button, even one that returns no answer.
    CPasswordDlg with(u"Secret"_s, false, [] { return std::optional<QString>(); });
    with.show();
    EXPECT_FALSE(Button(with, CPasswordDlg::kDataSettingsId)->isHidden());
}

// Covers the three answers of the callback. No answer leaves the dialog open and the password
// unchanged. An empty string closes the dialog as accepted and needs no comparison. A non-empty
// string keeps the dialog open and makes that string the password to check, with focus back in the
// box.
TEST(PasswordDlgTest, DataSettingsAnswers) {
    const struct {
        const char* name;
        std::optional<QString> answer;
        bool closes;
        bool noComparison;
        QString checked;
    } cases[] = {
        {"nothing changed", std::nullopt, false, false, u"oldpass1"_s},
        {"new store without password", QString(), true, true, u"oldpass1"_s},
        {"new store with password", u"newpw1"_s, false, false, u"newpw1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // The callback captures the case and the counter by reference, so the test can check that
        // one click calls it exactly once.
        CPasswordDlg dlg(u"oldpass1"_s, true, [&] {
            ++calls;
            return c.answer;
        });
        dlg.show();
        QTest::keyClicks(Edit(dlg), u"old"_s);
        // Focus is moved off the box before the click, so the later focus check shows that the
        // dialog moved it back itself.
        Button(dlg, CtrlId::Ok)->setFocus();
        Button(dlg, CPasswordDlg::kDataSettingsId)->click();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        // A dialog that is still open has never been accepted, so its result stays
        // QDialog::Rejected, which is 0.
        EXPECT_EQ(dlg.result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dlg.NoComparisonNeeded(), c.noComparison);
        EXPECT_EQ(dlg.CheckedPassword(), c.checked);
        if (c.answer && !c.answer->isEmpty()) {
            EXPECT_EQ(dlg.focusWidget(), Edit(dlg));
        }
    }
}

// After the callback hands over "newpw1", that text becomes the only one that closes the dialog
// without Enter.
TEST(PasswordDlgTest, AfterDataSettingsTheNewPasswordIsChecked) {
    CPasswordDlg dlg(u"oldpass1"_s, true, [] { return std::optional<QString>(u"newpw1"_s); });
    dlg.show();
    Button(dlg, CPasswordDlg::kDataSettingsId)->click();
    ASSERT_TRUE(dlg.isVisible());
    // The old password no longer closes the dialog; the new one does at its last character.
    EXPECT_EQ(TypeUntilClosed(dlg, u"oldpass1"_s), 0);
    // The 8 characters of "oldpass1" stay in the box, so they must be cleared, or "newpw1" would
    // be appended to them.
    Edit(dlg)->clear();
    EXPECT_EQ(TypeUntilClosed(dlg, u"newpw1"_s), 6);
    EXPECT_EQ(dlg.EnteredText(), u"newpw1"_s);
    EXPECT_FALSE(dlg.NoComparisonNeeded());
}

}  // namespace
