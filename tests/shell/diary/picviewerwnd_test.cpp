// The picture viewer's figures and behaviour: fitting, the wheel table, opening sizes and
// modes, panning limits, click-to-close with its guard, Left and Right through the
// neighbour query, rotation through its seam.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include "core/pictures/dibimage.h"
#include "core/resources/commandids.h"
#include "shell/diary/picviewerwnd.h"
#include "tests/support/picturemaker.h"

namespace {

std::unique_ptr<CDibImage> MakePicture(QSize size, int rotation = 0) {
    auto picture = std::make_unique<CDibImage>();
    EXPECT_TRUE(picture->SetPicture(
        PictureMaker::Encode(PictureMaker::Bands(size.width(), size.height(), {Qt::red, Qt::green}), "png"),
        QStringLiteral("p.png"), rotation));
    return picture;
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        owner.resize(400, 300);
        viewer = std::make_unique<CPicViewerWnd>(&owner);
        viewer->workArea = [] { return QRect(0, 0, 1920, 1040); };
    }
    QWidget owner;
    std::unique_ptr<CPicViewerWnd> viewer;
};

}  // namespace

TEST(ViewerFigures, FittedSizes) {
    const struct {
        QSize picture, work, fitted;
    } cases[] = {
        {{800, 600}, {1920, 1040}, {1384, 1038}},  // first 1918 x 1438, then the height 1038
        {{4000, 1000}, {1920, 1040}, {1918, 479}},
        {{100, 100}, {1920, 1040}, {1038, 1038}},
    };
    for (const auto& c : cases) EXPECT_EQ(CPicViewerWnd::FittedSize(c.picture, c.work), c.fitted);
}

TEST(ViewerFigures, WheelTable) {
    // Up from 1x: 1_5x, 2x, 3x, 4x, then nothing.
    double scale = 1;
    QStringList steps;
    while (const auto mode = CPicViewerWnd::WheelMode(scale, true, 0.5)) {
        steps << *mode;
        scale = CPicViewerWnd::ScaleOfMode(*mode);
    }
    EXPECT_EQ(steps, (QStringList{"1_5x", "2x", "3x", "4x"}));
    EXPECT_EQ(CPicViewerWnd::WheelMode(1, false, 0.5), std::optional<QString>("h3_4"));
    // Down from h4 only to the desktop fit, and only when it is smaller.
    EXPECT_EQ(CPicViewerWnd::WheelMode(0.25, false, 0.1), std::optional<QString>("desktop"));
    EXPECT_EQ(CPicViewerWnd::WheelMode(0.25, false, 0.3), std::nullopt);
    // From a fitted scale between the table's steps: the next step of the table.
    EXPECT_EQ(CPicViewerWnd::WheelMode(0.6, true, 0.6), std::optional<QString>("h3_4"));
    EXPECT_EQ(CPicViewerWnd::WheelMode(0.6, false, 0.6), std::optional<QString>("h2"));
}

TEST_F(Viewer, OpensAtItsSizeOrFitted) {
    viewer->Open(2024, 4, 1, 1, MakePicture({800, 600}), false);
    EXPECT_EQ(viewer->Mode(), QStringLiteral("1x"));
    EXPECT_EQ(viewer->size(), QSize(800, 600));
    EXPECT_EQ(viewer->pos(), QPoint(560, 220));
    viewer->Open(2024, 4, 1, 1, MakePicture({800, 600}), true);
    EXPECT_EQ(viewer->Mode(), QStringLiteral("desktop"));
    EXPECT_EQ(viewer->size(), QSize(1384, 1038));
    EXPECT_NEAR(viewer->Scale(), 1384.0 / 800, 1e-9);
    // A picture larger than the work area opens in 1x with its centre shown.
    viewer->Open(2024, 4, 1, 1, MakePicture({3000, 2000}), false);
    EXPECT_EQ(viewer->size(), QSize(1920, 1040));
    EXPECT_EQ(viewer->Offset(), QPointF(540, 480));
    // A rotated picture: sides exchanged.
    viewer->Open(2024, 4, 1, 1, MakePicture({800, 600}, 1), false);
    EXPECT_EQ(viewer->size(), QSize(600, 800));
}

TEST_F(Viewer, ZoomKeepsTheCentreAndCentresSmallPictures) {
    viewer->Open(2024, 4, 1, 1, MakePicture({800, 600}), false);
    ASSERT_TRUE(viewer->RunCommand(CmdId::ViewerZoomQuadruple));
    EXPECT_EQ(viewer->Mode(), QStringLiteral("4x"));
    EXPECT_EQ(viewer->size(), QSize(1920, 1040));
    // Centre stays at (400, 300): 1920/4 and 1040/4 wide view around it.
    EXPECT_EQ(viewer->Offset(), QPointF(400 - 240, 300 - 130));
    ASSERT_TRUE(viewer->RunCommand(CmdId::ViewerZoomHalf));
    EXPECT_EQ(viewer->size(), QSize(400, 300));
    EXPECT_EQ(viewer->Offset(), QPointF(0, 0));
    ASSERT_TRUE(viewer->RunCommand(CmdId::ViewerFitDesktop));
    EXPECT_EQ(viewer->Mode(), QStringLiteral("desktop"));
    EXPECT_EQ(viewer->Offset(), QPointF(0, 0));
}

TEST_F(Viewer, ClickClosesAfterTheGuardDoubleClickToggles) {
    viewer->openGuardMs = 0;
    viewer->Open(2024, 4, 1, 1, MakePicture({300, 200}), false);
    QTest::mouseDClick(viewer.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(viewer->Mode(), QStringLiteral("desktop"));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    EXPECT_TRUE(viewer->IsOpen());
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(viewer->IsOpen());  // not before the double-click time passed
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    EXPECT_FALSE(viewer->IsOpen());
    // The click that opened it (within the guard) does not close it.
    viewer->openGuardMs = 60'000;
    viewer->Open(2024, 4, 1, 1, MakePicture({300, 200}), false);
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    EXPECT_TRUE(viewer->IsOpen());
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->IsOpen());
}

TEST_F(Viewer, LeftAndRightFollowTheNeighbourQuery) {
    // Attachments 1 (picture), 2 (a file) and 3 (picture): Left on 3 shows 1; Right on 3 does nothing.
    std::vector<std::pair<std::uint32_t, bool>> asked;
    viewer->neighbour = [&](int, int, int, std::uint32_t n, bool next) -> std::optional<std::uint32_t> {
        asked.emplace_back(n, next);
        if (n == 3 && !next) return 1u;
        return std::nullopt;
    };
    viewer->loadPicture = [](int, int, int, std::uint32_t) { return MakePicture({640, 480}); };
    viewer->Open(2024, 4, 1, 3, MakePicture({300, 200}), false);
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    EXPECT_EQ(viewer->Number(), 3u);
    EXPECT_TRUE(viewer->IsOpen());
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->Number(), 1u);
    EXPECT_EQ(viewer->size(), QSize(640, 480));
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, bool>>{{3, true}, {3, false}}));
}

TEST_F(Viewer, RotationTurnsTheStoredPictureAndShowsItAgain) {
    int rotation = 0;
    viewer->rotatePicture = [&](int, int, int, std::uint32_t, int turns) { rotation = (rotation + turns + 4) % 4; };
    viewer->loadPicture = [&](int, int, int, std::uint32_t) { return MakePicture({800, 600}, rotation); };
    viewer->Open(2024, 4, 1, 1, MakePicture({800, 600}), false);
    ASSERT_TRUE(viewer->RunCommand(CmdId::RotateRight));
    EXPECT_EQ(viewer->Picture()->Size(), QSize(600, 800));
    EXPECT_EQ(viewer->size(), QSize(600, 800));
    ASSERT_TRUE(viewer->RunCommand(CmdId::Rotate180));
    EXPECT_EQ(rotation, 3);
}
