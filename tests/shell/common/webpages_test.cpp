// The maker's web pages: every address under the product address, none without one, and
// opening through the replaceable opener.
#include "shell/common/webpages.h"

#include <gtest/gtest.h>

#include "tests/support/webpagerecorder.h"

using namespace Qt::StringLiterals;

namespace {

TEST(WebPagesTest, PagesLieUnderTheProductAddress) {
    const struct {
        QString product;
        QString productPage;
        QString otherSoftware;
        QString update;
    } cases[] = {
        {u"https://lumivane.example/"_s, u"https://lumivane.example/"_s, u"https://lumivane.example/import/"_s,
         u"https://lumivane.example/update/4.7.0"_s},
        // A product address without its closing slash still has the pages below it.
        {u"https://maker.example/lumivane"_s, u"https://maker.example/lumivane/"_s,
         u"https://maker.example/lumivane/import/"_s, u"https://maker.example/lumivane/update/4.7.0"_s},
        // No address: no pages at all.
        {QString(), QString(), QString(), QString()},
        {u"  "_s, QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.toStdString());
        const CWebPages pages(c.product);
        EXPECT_EQ(pages.HasPages(), !c.productPage.isEmpty());
        EXPECT_EQ(pages.ProductPage().toString(), c.productPage);
        EXPECT_EQ(pages.OtherSoftwarePage().toString(), c.otherSoftware);
        EXPECT_EQ(pages.UpdatePage(u"4.7.0"_s).toString(), c.update);
    }
}

TEST(WebPagesTest, OpenGoesThroughTheOpenerAndSkipsAnEmptyAddress) {
    CWebPageRecorder recorder;
    const QUrl page(u"https://lumivane.example/import/"_s);
    EXPECT_TRUE(CWebPages::Open(page));
    EXPECT_FALSE(CWebPages::Open(QUrl()));
    EXPECT_EQ(recorder.opened, QList<QUrl>{page});

    // A replaced opener's answer is Open's answer.
    const CWebPages::FOpener before = CWebPages::SetOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(CWebPages::Open(page));
    CWebPages::SetOpener(before);
    EXPECT_TRUE(CWebPages::Open(page));
    EXPECT_EQ(recorder.opened.size(), 2);
}

}  // namespace
