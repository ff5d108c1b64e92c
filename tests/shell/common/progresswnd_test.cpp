// The progress window: its scaled geometry, its placement, and the pump that lets only the
// window's own input and painting and timers through while an operation runs.
#include "shell/common/progresswnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "tests/support/paintcountingwindow.h"

using namespace Qt::StringLiterals;

namespace {

struct SExpectedLayout {
    int dpi;
    int textHeight;
    int buttonHeight;
    QSize client;
    QRect text;
    QRect bar;
    QRect cancel;
};

// Worked out by hand from trunc(trunc(dpi x 100 x size / 96) / 100), each constant scaled by
// itself: at 120 dpi the margin is 13, the gap above the bar 10, the bar 18 high and the gap
// above the button 25; the button is never lower than the scaled 20.
const SExpectedLayout kLayouts[] = {
    {96, 17, 20, {302, 102}, {21, 11, 253, 17}, {21, 36, 253, 15}, {105, 71, 85, 20}},
    {96, 17, 30, {302, 112}, {21, 11, 253, 17}, {21, 36, 253, 15}, {105, 71, 85, 30}},
    {120, 22, 25, {377, 126}, {27, 13, 316, 22}, {27, 45, 316, 18}, {131, 88, 106, 25}},
    {144, 25, 20, {453, 151}, {33, 16, 379, 25}, {33, 53, 379, 22}, {157, 105, 128, 30}},
};

const SExpectedLayout* ExpectedFor(int dpi) {
    for (const auto& l : kLayouts)
        if (l.dpi == dpi) return &l;
    return nullptr;
}

int ScreenDpi() { return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()); }

void PostClick(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
}

void PostKey(QWidget* target, Qt::Key key, const QString& text) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

TEST(ProgressWndTest, LayoutScalesEachConstantBySelf) {
    for (const auto& e : kLayouts) {
        SCOPED_TRACE(e.dpi);
        const CProgressWnd::SLayout l = CProgressWnd::LayoutFor(e.dpi, e.textHeight, e.buttonHeight);
        EXPECT_EQ(l.client, e.client);
        EXPECT_EQ(l.text, e.text);
        EXPECT_EQ(l.bar, e.bar);
        EXPECT_EQ(l.cancel, e.cancel);
    }
}

// The real window at the screen's dpi. The test also runs on a 144 dpi offscreen screen;
// that run names the dpi it set up in LUMIVANE_TEST_SCREEN_DPI.
TEST(ProgressWndTest, WindowUsesTheScreenDpi) {
    const int dpi = ScreenDpi();
    if (qEnvironmentVariableIsSet("LUMIVANE_TEST_SCREEN_DPI")) {
        ASSERT_EQ(dpi, qEnvironmentVariableIntValue("LUMIVANE_TEST_SCREEN_DPI"));
    }
    const SExpectedLayout* e = ExpectedFor(dpi);
    if (!e) GTEST_SKIP() << "no worked-out layout for " << dpi << " dpi";

    CProgressWnd wnd(nullptr, u"バックアップ中です"_s);
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.windowTitle(), u"バックアップ中です"_s);
    // Across, the window and its children do not depend on the font.
    EXPECT_EQ(wnd.width(), e->client.width());
    const QRect bar = wnd.Bar()->geometry();
    EXPECT_EQ(bar.left(), e->bar.left());
    EXPECT_EQ(bar.width(), e->bar.width());
    EXPECT_EQ(bar.height(), e->bar.height());
    EXPECT_EQ(wnd.Bar()->minimum(), 0);
    EXPECT_EQ(wnd.Bar()->maximum(), 100);
    QPushButton* cancel = FindControl<QPushButton>(&wnd, CProgressWnd::kCancelId);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel, wnd.CancelButton());
    EXPECT_EQ(cancel->geometry().left(), e->cancel.left());
    EXPECT_EQ(cancel->geometry().width(), e->cancel.width());
    EXPECT_EQ(cancel->text(), u"キャンセル"_s);
}

// Whatever the window manager draws around it, the window itself says what is running, and
// it holds no empty band: the text, the bar and the button, each whole, one below the other.
TEST(ProgressWndTest, WindowShowsTheOperationTextAndFitsItsContent) {
    const int dpi = ScreenDpi();
    const int margin = CAppSettings::Scaled(11, dpi);
    const struct {
        int textId;
        QString text;
    } cases[] = {
        {StrId::BackingUp, u"バックアップ中です"_s},
        {StrId::Copying, u"コピーしています..."_s},
        {StrId::Migrating, u"旧バージョンデータの移行中です"_s},
    };
    QWidget owner;
    owner.resize(700, 500);
    owner.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CProgressWnd wnd(&owner, CStringTable::Text(c.textId));
        QLabel* shown = nullptr;
        for (QLabel* label : wnd.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == c.text) shown = label;
        ASSERT_NE(shown, nullptr);
        const QRect text = shown->geometry();
        const QRect bar = wnd.Bar()->geometry();
        const QRect cancel = wnd.CancelButton()->geometry();
        EXPECT_GE(text.height(), shown->heightForWidth(text.width()));
        EXPECT_GE(text.top(), margin);
        EXPECT_LT(text.bottom(), bar.top());
        EXPECT_LT(bar.bottom(), cancel.top());
        EXPECT_GE(cancel.height(), wnd.CancelButton()->sizeHint().height());
        EXPECT_TRUE(wnd.rect().contains(cancel));
        EXPECT_EQ(wnd.height(), cancel.bottom() + 1 + margin);
    }
}

TEST(ProgressWndTest, CentredOverTheOwner) {
    QWidget owner;
    owner.setGeometry(130, 90, 700, 500);
    owner.show();
    CProgressWnd wnd(&owner, u"コピーしています..."_s);
    EXPECT_FALSE(wnd.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(wnd.isWindow());
    const QPoint delta = wnd.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(delta.manhattanLength(), 2) << delta.x() << "," << delta.y();
}

TEST(ProgressWndTest, WithoutOwnerCentredOnTheDesktopAndOnTop) {
    CProgressWnd wnd(nullptr, u"容量最適化中です"_s);
    EXPECT_TRUE(wnd.windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint delta = wnd.frameGeometry().center() - desktop.center();
    EXPECT_LE(delta.manhattanLength(), 2) << delta.x() << "," << delta.y();
}

TEST(ProgressWndTest, PumpSetsTheBarAndGoesOn) {
    CProgressWnd wnd(nullptr, u"エクスポート中です"_s);
    const struct {
        int percent;
        int shown;
    } cases[] = {{0, 0}, {37, 37}, {100, 100}, {150, 100}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PumpProgress(wnd, c.percent), kPumpGoOn) << c.percent;
        EXPECT_EQ(wnd.Bar()->value(), c.shown) << c.percent;
    }
    EXPECT_FALSE(wnd.CancelPressed());
}

TEST(ProgressWndTest, ClickOnCancelDuringPumpCancels) {
    CProgressWnd wnd(nullptr, u"インポート中です"_s);
    ASSERT_EQ(PumpProgress(wnd, 10), kPumpGoOn);
    PostClick(wnd.CancelButton());
    EXPECT_EQ(PumpProgress(wnd, 20), kPumpCancel);
    EXPECT_TRUE(wnd.CancelPressed());
    // The answer stays cancel for the rest of the operation.
    EXPECT_EQ(PumpProgress(wnd, 30), kPumpCancel);
}

TEST(ProgressWndTest, ClosingTheWindowCancelsAndKeepsItOpen) {
    CProgressWnd wnd(nullptr, u"インポート中です"_s);
    QCoreApplication::postEvent(&wnd, new QCloseEvent);
    EXPECT_EQ(PumpProgress(wnd, 50), kPumpCancel);
    EXPECT_TRUE(wnd.isVisible());
}

// Input for other windows is dropped while pumping; the same events reach them afterwards
// when no pump is running, so the fixture shows that the drop is the pump's doing.
class ProgressPumpInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        other.setWindowTitle(u"other"_s);
        edit = new QLineEdit(&other);
        button = new QPushButton(u"push"_s, &other);
        button->move(0, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        other.show();
    }

    QWidget other;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(ProgressPumpInputTest, KeysForAnotherWindowAreSwallowed) {
    {
        CProgressWnd wnd(nullptr, u"バックアップ中です"_s);
        PostKey(edit, Qt::Key_A, u"a"_s);
        EXPECT_EQ(PumpProgress(wnd, 10), kPumpGoOn);
        EXPECT_EQ(edit->text(), QString());
    }
    PostKey(edit, Qt::Key_B, u"b"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), u"b"_s);
}

TEST_F(ProgressPumpInputTest, ClicksAndClosesForAnotherWindowAreSwallowed) {
    {
        CProgressWnd wnd(nullptr, u"バックアップ中です"_s);
        PostClick(button);
        QCoreApplication::postEvent(&other, new QCloseEvent);
        EXPECT_EQ(PumpProgress(wnd, 10), kPumpGoOn);
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(other.isVisible());
        EXPECT_FALSE(wnd.CancelPressed());
    }
    PostClick(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

TEST(ProgressPumpTest, TimersAndPaintingOfOtherWindowsGoThrough) {
    CPaintCountingWindow other;
    other.resize(100, 100);
    other.show();
    QCoreApplication::processEvents();
    const int paintsBefore = other.paints;

    CProgressWnd wnd(nullptr, u"バックアップ中です"_s);
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    other.update();
    EXPECT_EQ(PumpProgress(wnd, 10), kPumpGoOn);
    EXPECT_TRUE(fired);
    EXPECT_GT(other.paints, paintsBefore);
}

}  // namespace
