// The about box: the program's name, version and product address, each legible and whole,
// the address opening through the web pages' opener, and no address in a build without one.
#include "shell/dialogs/aboutdlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "shell/common/dialogcontrols.h"
#include "tests/support/webpagerecorder.h"

using namespace Qt::StringLiterals;

namespace {

// A label that shows its whole text in at least the dialog's font size.
void ExpectLegible(QLabel* label, const QDialog& dlg) {
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_TRUE(label->isVisible());
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GE(label->height(), label->sizeHint().height());
    EXPECT_TRUE(dlg.rect().contains(label->geometry()));
    EXPECT_GE(label->font().pointSizeF(), dlg.font().pointSizeF());
}

TEST(AboutDlgTest, ShowsNameVersionAndAddressLegibly) {
    CWebPageRecorder recorder;
    CAboutDlg dlg(u"4.7.0"_s, CWebPages(u"https://lumivane.example/"_s));
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), u"バージョン情報"_s);

    auto* name = FindControl<QLabel>(&dlg, CAboutDlg::kNameId);
    auto* version = FindControl<QLabel>(&dlg, CAboutDlg::kVersionId);
    auto* address = FindControl<QLabel>(&dlg, CAboutDlg::kAddressId);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(name->text(), u"ルミヴェイン"_s);
    EXPECT_EQ(version->text(), u"バージョン 4.7.0"_s);
    EXPECT_TRUE(address->text().contains(u">https://lumivane.example/</a>"_s)) << address->text().toStdString();
    for (QLabel* label : {name, version, address}) ExpectLegible(label, dlg);
    EXPECT_GT(name->font().pointSizeF(), dlg.font().pointSizeF());
    EXPECT_TRUE(name->font().bold());
    // One below the other.
    EXPECT_LT(name->geometry().bottom(), version->geometry().top());
    EXPECT_LT(version->geometry().bottom(), address->geometry().top());

    // A click on the address opens it.
    const QPoint onText = address->contentsRect().center();
    QTest::mouseClick(address, Qt::LeftButton, Qt::NoModifier, onText);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(u"https://lumivane.example/"_s)});

    auto* ok = FindControl<QPushButton>(&dlg, CtrlId::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), u"OK"_s);
    EXPECT_TRUE(dlg.rect().contains(ok->geometry()));
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(AboutDlgTest, WithoutAProductAddressShowsNone) {
    CAboutDlg dlg(u"4.7.0"_s, CWebPages(QString()));
    dlg.show();
    EXPECT_EQ(FindControl<QLabel>(&dlg, CAboutDlg::kAddressId), nullptr);
    for (QLabel* label : dlg.findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(u"http"_s));
    ExpectLegible(FindControl<QLabel>(&dlg, CAboutDlg::kVersionId), dlg);
}

}  // namespace
