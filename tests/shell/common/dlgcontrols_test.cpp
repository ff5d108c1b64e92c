// Dialog control helpers: controls by number, captions from the control table, the input
// method switch and the field error of a failed dialog check.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

// SetControlId names a widget "id" followed by the number. FindControl searches all descendants
// for that exact name and the requested type, and returns nullptr on any mismatch or a null root.
TEST(DialogControlsTest, FindControlByNumberAndType) {
    QWidget root;
    auto* inner = new QWidget(&root);
    auto* edit = new QLineEdit(inner);
    SetControlId(edit, 1030);
    auto* button = new QPushButton(&root);
    // Direct child of the root, while the edit sits one level deeper.
    SetControlId(button, 1);

    EXPECT_EQ(edit->objectName(), u"id1030"_s);
    EXPECT_EQ(FindControl<QLineEdit>(&root, 1030), edit);  // found below a nested widget
    EXPECT_EQ(FindControl<QPushButton>(&root, 1), button);
    EXPECT_EQ(FindControl<QPushButton>(&root, 1030), nullptr);  // number right, type wrong
    EXPECT_EQ(FindControl<QLineEdit>(&root, 103), nullptr);     // "id103" is not "id1030"
    EXPECT_EQ(FindControl<QLineEdit>(nullptr, 1030), nullptr);
}

// Captions are looked up by dialog and control number. DialogCaption gives the dialog's own title,
// ControlCaption gives a control's text within that dialog, and any unknown dialog or control
// yields an empty string rather than an error.
TEST(DialogControlsTest, CaptionsComeFromTheControlTable) {
    const struct {
        int dialog;
        int control;  // 0: the dialog's own caption
        const char16_t* caption;
    } cases[] = {
        {151, 0, u"パスワード入力"},
        {155, 0, u"パスワードの変更"},
        {166, 0, u"日記データの設定"},
        {294, 0, u"セキュリティの設定"},
        {151, 1207, u"日記データの設定"},
        {151, -1, u"パスワード"},
        {155, 1033, u"現在のパスワード"},
        {155, 1030, u"新パスワード"},
        {166, 4, u"参照"},  // the same number carries other captions in other dialogs
        {160, 4, u"過去1年"},
        {166, 2, u"キャンセル"},
        {135, 2, u"閉じる"},
        {294, 1245, u"パスワードが6文字以上ならEnterを省略"},
        {294, 9999, u""},
        {9999, 0, u""},
    };
    // Rows include control -1, which has its own caption, and 9999 both as a control and as a
    // dialog, which gives an empty string.
    for (const auto& c : cases) {
        const QString caption =
            c.control == 0 ? DialogCaption(c.dialog) : ControlCaption(c.dialog, c.control);
        EXPECT_EQ(caption, QString::fromUtf16(c.caption)) << c.dialog << "/" << c.control;
    }
}

// The generated CtrlId:: names come from the same rows as the captions: a dialog's name, the
// names in its namespace, and a name several dialogs share for one number.
TEST(DialogControlsTest, GeneratedNamesNameTheRowsOfTheirDialogs) {
    // Checked at compile time, so the generated names are tied to the same numbers as the literal
    // rows of the previous test.
    static_assert(CtrlId::Dialog::Password == 151 && CtrlId::Password::DataSettings == 1207);
    // Ok and Cancel sit outside any dialog's namespace because every dialog uses those numbers.
    static_assert(CtrlId::Ok == 1 && CtrlId::Cancel == 2);
    const struct {
        int dialog;
        int control;  // 0: the dialog's own caption
        const char16_t* caption;
    } cases[] = {
        {CtrlId::Dialog::Password, 0, u"パスワード入力"},
        {CtrlId::Dialog::Password, CtrlId::Password::DataSettings, u"日記データの設定"},
        {CtrlId::Dialog::Password, CtrlId::Password::PasswordLabel, u"パスワード"},
        {CtrlId::Dialog::DataFile, CtrlId::DataFile::DataBrowse, u"参照"},
        {CtrlId::Dialog::Find, CtrlId::Find::LastYear, u"過去1年"},
        {CtrlId::Dialog::AttachmentManager, CtrlId::AttachmentManager::Close, u"閉じる"},
        {CtrlId::Dialog::FailTempDelete, CtrlId::FailTempDelete::Retry, u"再試行"},
        {CtrlId::Dialog::Merge, CtrlId::Ok, u"開始"},
        {CtrlId::Dialog::Security, CtrlId::Cancel, u"キャンセル"},
        {CtrlId::Dialog::WeatherSetting, CtrlId::WeatherSetting::ChoiceLabel20, u"20"},
        {CtrlId::Dialog::Export, CtrlId::Export::RangeDash, u"～"},
    };
    // Same lookup as above, reached through the generated names this time.
    for (const auto& c : cases) {
        const QString caption =
            c.control == 0 ? DialogCaption(c.dialog) : ControlCaption(c.dialog, c.control);
        EXPECT_EQ(caption, QString::fromUtf16(c.caption)) << c.dialog << "/" << c.control;
    }
}

// While CInputMethodOff lives, descendants that had the input method enabled lose it and gain
// ImhLatinOnly. Its destruction restores their exact earlier hints and attribute, and widgets that
// never had the input method are left alone.
TEST(DialogControlsTest, InputMethodOffWhileAliveThenRestored) {
    QWidget root;
    auto* edit = new QLineEdit(&root);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* plain = new QWidget(&root);
    ASSERT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    ASSERT_FALSE(plain->testAttribute(Qt::WA_InputMethodEnabled));
    // Deleted while the switch is on, to show that restoring copes with a widget that is gone.
    auto* gone = new QLineEdit(&root);
    {
        CInputMethodOff off(&root);
        EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhLatinOnly);
        EXPECT_FALSE(gone->testAttribute(Qt::WA_InputMethodEnabled));
        delete gone;  // a widget may go away while the switch is on
    }
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    // Restored exactly, with ImhLatinOnly taken out again.
    EXPECT_EQ(edit->inputMethodHints(), Qt::InputMethodHints(Qt::ImhDigitsOnly));
    EXPECT_FALSE(plain->testAttribute(Qt::WA_InputMethodEnabled));  // stays as it was
    EXPECT_EQ(plain->inputMethodHints(), Qt::InputMethodHints());
}

// ShowFieldError shows message 194 as a warning through the UI port. After that it focuses the
// field and selects all of its text, for a plain line edit, an editable combo box and a spin box
// alike.
TEST(DialogControlsTest, FieldErrorWarnsThenFocusesAndSelects) {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* other = new QLineEdit(u"other"_s, &root);
    auto* edit = new QLineEdit(u"/no/such"_s, &root);
    auto* combo = new QComboBox(&root);
    combo->setEditable(true);
    combo->setEditText(u"/home/x/"_s);
    auto* spin = new QSpinBox(&root);
    spin->setValue(42);
    for (QWidget* w : {static_cast<QWidget*>(other), static_cast<QWidget*>(edit),
                       static_cast<QWidget*>(combo), static_cast<QWidget*>(spin)})
        layout->addWidget(w);
    // Shown so that focus can move between the widgets.
    root.show();

    const struct {
        QWidget* field;
        QLineEdit* text;  // the line edit holding the field's text
    } cases[] = {{edit, edit}, {combo, combo->lineEdit()}, {spin, spin->findChild<QLineEdit*>()}};
    for (const auto& c : cases) {
        ASSERT_NE(c.text, nullptr);
        // Focus and selection are reset before each case, so the checks below prove that
        // ShowFieldError set them.
        other->setFocus();
        c.text->deselect();
        // A fresh recording port per case, so exactly one message is expected.
        CScriptedUiPort ui;
        ShowFieldError(ui, 194, c.field);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].id, 194);
        EXPECT_EQ(ui.messages[0].text, u"フォルダ名が正しくありません。"_s);
        EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
        QWidget* focus = root.focusWidget();
        // For the combo box and the spin box, focus may land on the inner line edit rather than
        // the field itself.
        EXPECT_TRUE(focus == c.field || c.field->isAncestorOf(focus));
        EXPECT_EQ(c.text->selectedText(), c.text->text());
        // Guards against the selection check passing trivially on empty text.
        EXPECT_FALSE(c.text->text().isEmpty());
    }
}

}  // namespace
