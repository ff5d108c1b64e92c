// The bars' colour schemes: the table by STYLE/COLOR, and the bands painted over the base.
#include "shell/common/barscheme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

TEST(BarSchemeTest, StyleChoosesBaseAndBandOpacity) {
    const struct {
        int style;
        QRgb base;
        int opacity;
    } cases[] = {
        {0, 0xFFFFFFE6u, 120}, {1, 0xFFEBF5FFu, 130}, {2, 0xFFD7D7D7u, 80},
        {3, 0xFFF5F5F5u, 130}, {4, 0xFFEBF5FFu, 130}, {-1, 0xFFEBF5FFu, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const CBarScheme scheme = CBarScheme::ForStyle(c.style);
        EXPECT_EQ(scheme.Base().rgba(), c.base);
        EXPECT_EQ(scheme.BandOpacity(), c.opacity);
    }
}

TEST(BarSchemeTest, BandsAreBrightestInTheirMiddleAndTheRightEdgeKeepsTheBase) {
    const CBarScheme grey = CBarScheme::ForStyle(2);
    QImage image(700, 30, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        grey.PaintBands(painter, image.rect());
    }
    // The band starting at x = 150 spans 150..350 on the top row; its gradient runs from 80 to
    // 350, so its middle (215) is white at the band opacity over the grey base.
    const int middle = qRed(image.pixel(215, 0));
    const int expected = 0xD7 + (255 - 0xD7) * 80 / 255;
    EXPECT_NEAR(middle, expected, 2);
    // Between two bands (x = 400 on the top row lies after 350 and before 450) only the base.
    EXPECT_EQ(image.pixel(400, 0), grey.Base().rgba());
    // The gradient fades towards the band's edges.
    EXPECT_LT(qRed(image.pixel(300, 0)), middle);
    EXPECT_GT(qRed(image.pixel(300, 0)), 0xD7);
    // The last two columns are the base again, even where a band crosses them.
    for (int y : {0, 15, 29}) {
        EXPECT_EQ(image.pixel(699, y), grey.Base().rgba());
        EXPECT_EQ(image.pixel(698, y), grey.Base().rgba());
    }
}

}  // namespace
