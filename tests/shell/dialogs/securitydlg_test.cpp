// The security settings dialog: its check box starts from the flag and reports the choice.
#include "shell/dialogs/securitydlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Button 1 accepts and button 2 rejects, as the results show. WithoutEnter reports the check box
// as it was left, even after Cancel. For example, the last case starts false, toggles to true, and
// reports true with a result of Rejected.
TEST(SecurityDlgTest, CheckBoxStartsFromTheFlagAndReportsTheChoice) {
    const struct {
        bool initial;
        bool toggle;
        int button;
        bool withoutEnter;
        int result;
    } cases[] = {
        {false, false, 1, false, QDialog::Accepted}, {true, false, 1, true, QDialog::Accepted},
        {false, true, 1, true, QDialog::Accepted},   {true, true, 1, false, QDialog::Accepted},
        {false, true, 2, true, QDialog::Rejected},  // the caller ignores it after Cancel
    };
    for (const auto& c : cases) {
        CSecurityDlg dlg(c.initial);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), u"セキュリティの設定"_s);
        auto* box = FindControl<QCheckBox>(&dlg, CSecurityDlg::kWithoutEnterId);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), u"パスワードが6文字以上ならEnterを省略"_s);
        EXPECT_EQ(box->isChecked(), c.initial);
        if (c.toggle) box->click();
        FindControl<QPushButton>(&dlg, c.button)->click();
        EXPECT_EQ(dlg.result(), c.result);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.WithoutEnter(), c.withoutEnter);
    }
}

}  // namespace
