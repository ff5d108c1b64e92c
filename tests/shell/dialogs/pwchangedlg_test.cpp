// Changing the password: every check of OK in its order, exact and case-sensitive
// comparisons, and the question before a password is removed.
#include "shell/dialogs/pwchangedlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

// Also records the default button each Yes/No question asked for.
class CRecordingUiPort : public CScriptedUiPort {
public:
    // Holds the default-button flag of each Yes/No question, in the order the questions were
    // asked.
    std::vector<bool> defaultNo;
    // Records the flag and then takes the scripted answer from the base port, so the queued
    // answers still apply.
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool no) override {
        defaultNo.push_back(no);
        return CScriptedUiPort::AskYesNo(id, args, no);
    }
};

QLineEdit* Box(QDialog& dlg, int id) { return FindControl<QLineEdit>(&dlg, id); }

// Checks the title, and that each of the three boxes shows password dots, holds at most 10
// characters and has its label somewhere in the dialog.
TEST(PwChangeDlgTest, Controls) {
    CRecordingUiPort ui;
    CPwChangeDlg dlg(u"Secret"_s, ui);
    EXPECT_EQ(dlg.windowTitle(), u"パスワードの変更"_s);
    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>()) labels << label->text();
    for (const auto& [id, label] : {std::pair{CPwChangeDlg::kCurrentId, u"現在のパスワード"_s},
                                    std::pair{CPwChangeDlg::kNewId, u"新パスワード"_s},
                                    std::pair{CPwChangeDlg::kConfirmId, u"新パスワードの確認"_s}}) {
        QLineEdit* box = Box(dlg, id);
        ASSERT_NE(box, nullptr) << id;
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->maxLength(), 10);
        EXPECT_TRUE(labels.contains(label));
    }
}

// The cases show the order of the checks. The current password is compared first, exactly and with
// case. Then the new password must equal its confirmation. Only then, if the new password is empty
// while one is stored, the removal question is asked. For example, a wrong current password
// together with mismatched new passwords yields only WrongCurrentPassword.
TEST(PwChangeDlgTest, OkChecks) {
    using EAnswer = CUiPort::EAnswer;
    const struct {
        const char* name;
        const char* stored;
        const char* current;
        const char* next;
        const char* confirm;
        std::optional<EAnswer> answer;  // the answer to question StrId::AskRemovePassword
        int message;                    // 0: none
        int focusId;                    // the box with the focus after a message
        bool accepted;
    } cases[] = {
        {"set a first password", "", "", "abc", "abc", {}, 0, 0, true},
        {"change", "Secret", "Secret", "Other1", "Other1", {}, 0, 0, true},
        {"current in other case",
         "Secret",
         "secret",
         "x",
         "x",
         {},
         StrId::WrongCurrentPassword,
         CPwChangeDlg::kCurrentId,
         false},
        {"current empty", "Secret", "", "x", "x", {}, StrId::WrongCurrentPassword, CPwChangeDlg::kCurrentId, false},
        {"current given but none stored",
         "",
         "Secret",
         "x",
         "x",
         {},
         StrId::WrongCurrentPassword,
         CPwChangeDlg::kCurrentId,
         false},
        {"current wrong and new mismatch",
         "Secret",
         "Secre",
         "x",
         "y",
         {},
         StrId::WrongCurrentPassword,
         CPwChangeDlg::kCurrentId,
         false},
        {"mismatch", "Secret", "Secret", "abc", "abd", {}, StrId::PasswordsDiffer, CPwChangeDlg::kNewId, false},
        {"mismatch in case",
         "Secret",
         "Secret",
         "Abc",
         "abc",
         {},
         StrId::PasswordsDiffer,
         CPwChangeDlg::kNewId,
         false},
        {"confirmation empty", "Secret", "Secret", "abc", "", {}, StrId::PasswordsDiffer, CPwChangeDlg::kNewId, false},
        {"remove, Yes", "Secret", "Secret", "", "", EAnswer::Yes, 0, 0, true},
        {"remove, No", "Secret", "Secret", "", "", EAnswer::No, 0, 0, false},
        {"nothing to remove", "", "", "", "", {}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingUiPort ui;
        // An answer is queued only for the cases that expect the removal question, so an
        // unexpected question finds no scripted answer.
        if (c.answer) ui.answers.push_back(*c.answer);
        CPwChangeDlg dlg(QString::fromLatin1(c.stored), ui);
        dlg.show();
        Box(dlg, CPwChangeDlg::kCurrentId)->setText(QString::fromLatin1(c.current));
        Box(dlg, CPwChangeDlg::kNewId)->setText(QString::fromLatin1(c.next));
        Box(dlg, CPwChangeDlg::kConfirmId)->setText(QString::fromLatin1(c.confirm));
        // Focus starts on OK, so after a message the focus check shows that the dialog moved it to
        // the failing box.
        FindControl<QPushButton>(&dlg, CtrlId::Ok)->setFocus();
        FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();

        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dlg.isVisible(), !c.accepted);
        // A failed check shows exactly one warning, then puts the focus in the box named by the
        // case with all its text selected.
        if (c.message) {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
            QLineEdit* box = Box(dlg, c.focusId);
            EXPECT_EQ(dlg.focusWidget(), box);
            EXPECT_EQ(box->selectionLength(), box->text().size());
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        if (c.answer) {
            EXPECT_EQ(ui.questions, std::vector<int>{StrId::AskRemovePassword});
            // The removal question is asked with No as its default button.
            EXPECT_EQ(ui.defaultNo, std::vector<bool>{true});
        } else {
            EXPECT_TRUE(ui.questions.empty());
        }
        if (c.accepted) {
            // On acceptance the new password is the new box's text, which is empty when a password
            // was removed or none was set.
            EXPECT_EQ(dlg.NewPassword(), QString::fromLatin1(c.next));
        }
    }
}

// After a message the dialog stays open, and the next OK runs all checks again. Once the current
// password is corrected, it accepts without a second message.
TEST(PwChangeDlgTest, FixingTheEntryAfterAMessageCloses) {
    CRecordingUiPort ui;
    CPwChangeDlg dlg(u"Secret"_s, ui);
    dlg.show();
    Box(dlg, CPwChangeDlg::kCurrentId)->setText(u"secret"_s);
    Box(dlg, CPwChangeDlg::kNewId)->setText(u"abc"_s);
    Box(dlg, CPwChangeDlg::kConfirmId)->setText(u"abc"_s);
    FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{StrId::WrongCurrentPassword});
    Box(dlg, CPwChangeDlg::kCurrentId)->setText(u"Secret"_s);
    FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::WrongCurrentPassword});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.NewPassword(), u"abc"_s);
}

// Types `text` into `box` one character (or surrogate pair) at a time, as keys.
void TypeKeys(QLineEdit* box, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by another unit is sent with it as one two-unit key text, so a
        // character outside the BMP arrives as a single key. A lone high surrogate at the end is
        // sent alone.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // The key code is always Key_A. Only the event's text carries the character the box
        // receives.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_A, text.mid(i, n), Qt::NoModifier);
        // Skips the low surrogate already sent with its pair.
        i += n - 1;
    }
}

// The store keeps a password in 11 bytes of CP932. Every box takes only what fits there (and
// at most 10 characters): a character that would not fit, or that CP932 cannot hold, is
// refused as it is typed, so that what the dialog hands over can always be stored.
TEST(PwChangeDlgTest, BoxesTakeOnlyWhatTheStoreCanHold) {
    // In CP932 a full-width letter or a kanji takes 2 bytes and a half-width katakana takes 1. So
    // five full-width letters use 10 bytes, adding "f" gives 11, and a sixth full-width letter
    // would need 12. Eleven half-width katakana fit in the bytes, but the 10-character limit drops
    // the eleventh. A Hangul letter and an emoji are refused, and the rest of the text is kept.
    const struct {
        const char* name;
        QString typed;
        QString kept;
    } cases[] = {
        {"six full-width letters", u"ａｂｃｄｅｆ"_s, u"ａｂｃｄｅ"_s},
        {"five full-width and one single-byte", u"ａｂｃｄｅf"_s, u"ａｂｃｄｅf"_s},
        {"one single-byte too many", u"ａｂｃｄｅfg"_s, u"ａｂｃｄｅf"_s},
        {"kanji", u"日本語の鍵"_s, u"日本語の鍵"_s},
        {"half-width katakana are single bytes", u"ｱｲｳｴｵｶｷｸｹｺｻ"_s, u"ｱｲｳｴｵｶｷｸｹｺ"_s},
        {"twelve single-byte letters", u"abcdefghijkl"_s, u"abcdefghij"_s},
        {"a letter CP932 does not have", u"pass한word"_s, u"password"_s},
        {"a character outside the BMP", u"key😀s"_s, u"keys"_s},
    };
    // A real store is created in a temporary directory and opened with the application key, so
    // that the kept text can be stored and read back.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"LumVan42.dat"_s);
    CScriptedUiPort storeUi;
    CDiaryStore store(&storeUi);
    store.SetStoreKey(CStoreKey::Application());
    ASSERT_TRUE(store.CreateStore(path));
    ASSERT_EQ(store.OpenStore(path), CDiaryStore::kOpened);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingUiPort ui;
        // No password is stored, so an empty current box passes the check of the current password.
        CPwChangeDlg dlg(QString(), ui);
        dlg.show();
        for (int id : {CPwChangeDlg::kCurrentId, CPwChangeDlg::kNewId, CPwChangeDlg::kConfirmId}) {
            QLineEdit* box = Box(dlg, id);
            box->setFocus();
            TypeKeys(box, c.typed);
            EXPECT_EQ(box->text(), c.kept) << id;
        }
        // Clearing the current box makes it match the empty stored password. The new and
        // confirmation boxes hold the same kept text, so OK accepts.
        Box(dlg, CPwChangeDlg::kCurrentId)->clear();
        FindControl<QPushButton>(&dlg, CtrlId::Ok)->click();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        // What the dialog hands over is stored and reads back unchanged.
        ASSERT_TRUE(store.SetPassword(dlg.NewPassword()));
        EXPECT_EQ(store.GetPassword(), c.kept);
        // Storing the kept text produced no message from the store.
        EXPECT_TRUE(storeUi.messages.empty());
    }
}

// Cancel closes the dialog as rejected without checking anything, so a wrong current password
// raises no message.
TEST(PwChangeDlgTest, CancelRejectsWithoutChecks) {
    CRecordingUiPort ui;
    CPwChangeDlg dlg(u"Secret"_s, ui);
    dlg.show();
    Box(dlg, CPwChangeDlg::kCurrentId)->setText(u"wrong"_s);
    FindControl<QPushButton>(&dlg, CtrlId::Cancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
