// The diary window's header in a started application: tab geometry and the painted marks,
// clicks, second clicks, dragging and scrolling on the tab strip, the tab menu's enabling,
// the title row's fields, weather menu and colour button, note mode and the focus moves.
#include "shell/diary/headview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

#include "core/resources/commandids.h"
#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/richtext/bodyedits.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandtable.h"
#include "shell/common/dialogcontrols.h"
#include "core/state/tablist.h"
#include "shell/diary/tabstrip.h"
#include "shell/dialogs/colorsettingdlg.h"
#include "core/store/stickynoterecord.h"
#include "tests/support/fakediary.h"
#include "tests/support/shellfixture.h"

using namespace Qt::StringLiterals;

namespace {

// A year, month and day of a diary date. The defaulted == lets whole vectors of dates be compared
// in one EXPECT_EQ, as Order's results are. Dates with a zero day or a zero month are used below
// where the header is in note mode.
struct SDate {
    int y, m, d;
    friend bool operator==(const SDate&, const SDate&) = default;
};

// Tests run against a fully started application, so StartHead must come first: Frame, Tabs and S
// all dereference m_app. The hooks m_fill, m_change and m_afterStore are set by a test before it
// calls StartHead, which starts the application.
class HeadViewTest : public StartedAppFixture {
protected:
    // The host is reset first, and with it the header, which is its Qt child and was built from
    // the application's context, events and router. Only then is the application finished, and
    // only if a test started one.
    void TearDown() override {
        m_host.reset();
        if (m_app) Finish(m_app);
    }

    // A started application and a header of `width` pixels for the date, shown in a window.
    CHeadView* StartHead(int width = 640, SDate date = {2024, 1, 5}) {
        // m_fill stays empty unless a test sets it, for example to write a sticky note or a
        // weather list into the store before the header reads it.
        m_app = Start(m_fill);
        m_host = std::make_unique<QWidget>();
        m_host->resize(width, 300);
        // The header is parented to m_host, which owns and deletes it. The raw pointer handed back
        // therefore stays valid until TearDown.
        auto* head = new CHeadView(m_app->Context(), m_app->Events(), Frame().Router(), m_host.get());
        head->SetDate(date.y, date.m, date.d);
        // SetDate comes before the resize because PaneHeight depends on the date: in note mode it
        // is only the strip's height, as the layout test checks.
        head->resize(width, head->PaneHeight());
        m_host->show();
        Flush();
        return head;
    }
    CMainFrame& Frame() { return *m_app->MainFrame(); }
    CTabList& Tabs() { return m_app->Tabs(); }
    // Expected geometry is written in design units and scaled by the application's DPI through the
    // settings' Scaled, so the expectations hold at any DPI. For example, S(23) is the strip
    // height checked below.
    int S(int size) const { return CAppSettings::Scaled(size, m_app->Dpi()); }

    // Each Add must give a non-negative index. A fatal ASSERT here only leaves this helper, so the
    // test would carry on with fewer tabs. Captions are recomputed once, after all adds, and only
    // then is the active index set.
    void AddTabs(const std::vector<SDate>& dates, int active = 0) {
        for (const SDate& d : dates) ASSERT_GE(Tabs().Add(d.y, d.m, d.d), 0);
        Frame().RecomputeTabCaptions();
        Tabs().SetActive(active);
    }
    // A snapshot of the tab list's dates in list order. It is compared before and after a drag to
    // see where a tab went.
    std::vector<SDate> Order() {
        std::vector<SDate> order;
        for (int i = 0; i < Tabs().Count(); ++i) order.push_back({Tabs().At(i).year, Tabs().At(i).month, Tabs().At(i).day});
        return order;
    }

    // The event carries both the local and the global position and is delivered synchronously with
    // sendEvent, so its effect is visible as soon as the call returns. `button` is the button that
    // changed and `held` is the set down after the event. That is why Release passes NoButton as
    // held, and a drag move passes NoButton with LeftButton held.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void Press(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(w, QEvent::MouseButtonPress, pos, b, b);
    }
    static void Release(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
    }
    // Press and release come at the same point with no delay between them. Two Clicks in a row
    // therefore fall within the strip's click window, which the pin test relies on.
    static void Click(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
        Press(w, pos, b);
        Release(w, pos, b);
    }
    static void Hover(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }

    // A point on tab i well away from its close mark.
    static QPoint Middle(CTabStrip* strip, int i) {
        // The x offset is min(width / 3, 12), in unscaled pixels. For example, a 90-pixel tab
        // gives left + 12 and a 30-pixel tab gives left + 10. Either stays clear of the close
        // mark, which takes the rightmost S(14) pixels.
        const QRect r = strip->TabRect(i);
        return QPoint(r.left() + std::min(r.width() / 3, 12), r.center().y());
    }
    // Pixels of the colour 0x00BBGGRR = 0x0000FF (red) drawn with anti-aliasing.
    static int RedPixels(const QImage& img) {
        // The outer one-pixel border is skipped, because the loops run from 1 to size - 2, so the
        // widget's edge is not counted. A pixel counts when red is above 200 and green and blue
        // are below 80, which also admits the slightly blended pixels at text edges. The result is
        // 0 when no red is drawn.
        int red = 0;
        for (int y = 1; y < img.height() - 1; ++y)
            for (int x = 1; x < img.width() - 1; ++x) {
                const QRgb p = img.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80 ? 1 : 0;
            }
        return red;
    }

    // Owns the started application. TearDown finishes it after the host is gone.
    std::unique_ptr<CLumivaneApp> m_app;
    // The top-level window that owns the header under test.
    std::unique_ptr<QWidget> m_host;
    // An optional callback that fills the store when the application starts.
    std::function<void(CDiaryStore&)> m_fill;
};

// Five tabs in a 400-pixel header are more than the tab area holds. The rects must follow the
// list's first-visible index and each tab's stored width.
TEST_F(HeadViewTest, TabsAreLaidOutFromTheFirstVisibleTabWithTheirListWidths) {
    CHeadView* head = StartHead(400);
    // The dates mix day entries with a zero-day and a zero-month date, so tabs of both kinds are
    // laid out side by side.
    AddTabs({{2024, 1, 5}, {2024, 1, 0}, {2024, 0, 0}, {2023, 12, 31}, {2023, 12, 30}});
    CTabStrip* strip = head->TabStrip();
    EXPECT_EQ(strip->height(), S(23));
    // The rightmost S(50) pixels are kept for the scroll buttons, which the scroll test finds at x
    // >= width - S(50).
    EXPECT_EQ(strip->TabAreaWidth(), 400 - S(50));

    // The first visible tab starts S(4) from the left, and each later one starts where the
    // previous one ended.
    int x = S(4);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QRect r = strip->TabRect(i);
        EXPECT_EQ(r.left(), x);
        EXPECT_EQ(r.width(), Tabs().At(i).width);
        // The close mark is the tab's last S(14) pixels across its full height. For example, if
        // S(14) is 14, a tab spanning 4..93 has its close rect at 80..93.
        EXPECT_EQ(strip->CloseRect(i), QRect(r.right() + 1 - S(14), r.top(), S(14), r.height()));
        EXPECT_EQ(strip->TabAt(QPoint(r.left(), 5)), i);
        EXPECT_EQ(strip->TabAt(QPoint(r.right(), 5)), i);
        x += r.width();
    }
    // Tabs that start in the scroll area or beyond are not laid out; the buttons are no tab.
    int last = 0;
    while (!strip->TabRect(last + 1).isEmpty()) ++last;
    // Some tab after the last laid-out one gets an empty rect, so not all five fit at this width.
    EXPECT_LT(last, Tabs().Count() - 1);
    // Two pixels past the tab area's edge lies on the scroll buttons, and TabAt answers -1 there.
    EXPECT_EQ(strip->TabAt(QPoint(400 - S(50) + 2, 10)), -1);

    // No relayout call is made between moving the first visible tab and the queries. The strip's
    // rects and hit tests follow the list's FirstVisible as they stand.
    Tabs().SetFirstVisible(2);
    EXPECT_TRUE(strip->TabRect(1).isEmpty());
    EXPECT_EQ(strip->TabRect(2).left(), S(4));
    EXPECT_EQ(strip->TabAt(QPoint(S(4) + 1, 10)), 2);
}

// Three tabs: tab 0 is active, pinned and has a modified diary; tab 1 has an unmodified diary; tab
// 2 is pinned and has no diary. Each mark must then show only on the tab it belongs to.
TEST_F(HeadViewTest, PaintsTheStripItsMarksAndTheTitleRowBands) {
    CHeadView* head = StartHead(640);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}, {2024, 1, 7}}, 0);
    Tabs().At(0).pinned = true;
    Tabs().At(2).pinned = true;
    // AddDiary hands back the diary record, and setting modified on it is what makes tab 0 show
    // the modified mark.
    AddDiary(Frame(), 2024, 1, 5)->modified = true;
    AddDiary(Frame(), 2024, 1, 6);
    CTabStrip* strip = head->TabStrip();

    // grab renders the widget into a pixmap, so the colours are checked without reading the
    // screen.
    const QImage img = head->grab().toImage();
    auto at = [&img](int x, int y) { return img.pixel(x, y); };
    // A pixel near the corner, outside every tab, shows the strip's own background.
    EXPECT_EQ(at(1, 1), CTabStrip::kStripColour);

    // Each mark at its place on the tab that has it, the tab's face elsewhere: the marks are
    // painted over the face and the active tab's face is white.
    const int band = S(1) + 1;
    const int pinX = S(2) + 1, pinY = S(5) + 2;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect r = strip->TabRect(i);
        const QRgb face = i == 0 ? CTabStrip::kActiveColour : CTabStrip::kTabColour;
        // Only the active tab has the band. The others show their face colour at that spot.
        EXPECT_EQ(at(r.center().x(), r.top() + band - 1), i == 0 ? CTabStrip::kActiveMarkColour : face);
        EXPECT_EQ(at(r.left() + pinX, r.top() + pinY), Tabs().At(i).pinned ? CTabStrip::kPinnedMarkColour : face);
        const QRect close = strip->CloseRect(i);
        // The modified mark sits S(4) left of the close mark and S(4) above the tab's bottom. Only
        // tab 0's diary is modified: tab 1 has an unmodified diary, and tab 2 has none.
        EXPECT_EQ(at(close.left() - S(4), r.bottom() - S(4)), i == 0 ? CTabStrip::kModifiedMarkColour : face);
    }

    // The title row: a grey line under the strip, bands falling by 4 from 234, a bottom line.
    // (Sampled right of the colour button, where no control covers the row.)
    const int top = S(23);
    const int x = head->width() - 5;
    ASSERT_LT(head->ColourButton()->geometry().right(), x);
    // The grey line is checked through its red channel alone, at 128.
    EXPECT_EQ(qRed(at(x, top)), 128);
    // One sample is taken every S(4) rows, starting just under the grey line, and the loop stops
    // before the last row. For example, k = 0 reads 234 at top + 1, and k = 1 reads 230 at top + 1
    // + S(4).
    for (int k = 0; k * S(4) + top + 1 < head->height() - 1; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(qGray(at(x, top + 1 + k * S(4))), 234 - 4 * k);
    }
    EXPECT_EQ(qRed(at(x, head->height() - 1)), 128);

    // Hovering the close mark of tab 1 highlights it; leaving the strip clears it.
    const QRect close = strip->CloseRect(1);
    const QPoint hot = close.center();
    // The mouse move carries no buttons, so it only updates the hover state.
    Hover(strip, hot);
    EXPECT_EQ(strip->HoverTab(), 1);
    EXPECT_TRUE(strip->CloseHot());
    // This point lies S(4) + 1 up and left of the close mark's centre, inside the highlight that
    // is drawn only while the close mark is hot.
    const QPoint corner(hot.x() - S(4) - 1, hot.y() - S(4) - 1);
    EXPECT_EQ(strip->grab().toImage().pixel(corner), CTabStrip::kCloseHotColour);
    // Tab 1 is not pinned, so its pin-mark spot shows the hover colour the whole tab takes on.
    EXPECT_EQ(strip->grab().toImage().pixel(strip->TabRect(1).left() + pinX, strip->TabRect(1).top() + pinY),
              CTabStrip::kHoverColour);
    // Moving within the same tab but away from the close mark clears the hot close mark and keeps
    // the tab hovered.
    Hover(strip, Middle(strip, 1));
    EXPECT_FALSE(strip->CloseHot());
    EXPECT_NE(strip->grab().toImage().pixel(corner), CTabStrip::kCloseHotColour);
    // A synthetic Leave event is enough to drop the hover state, so no real pointer is needed.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip, &leave);
    EXPECT_EQ(strip->HoverTab(), -1);
}

TEST_F(HeadViewTest, TabsThatRunUnderTheScrollButtonsAreCutThere) {
    // At 200 pixels, tab 1, the active one, starts inside the tab area but runs past its right
    // edge.
    CHeadView* head = StartHead(200);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}, {2024, 1, 7}}, 1);
    CTabStrip* strip = head->TabStrip();
    ASSERT_FALSE(strip->TabRect(1).isEmpty());
    // Unlike the tabs that start in the button area, a tab that only ends there is still laid out.
    ASSERT_GT(strip->TabRect(1).right(), strip->TabAreaWidth());  // runs into the buttons
    // The buttons are hidden so the grab shows what the strip itself paints beneath them.
    strip->ScrollLeftButton()->hide();
    strip->ScrollRightButton()->hide();
    const QImage img = strip->grab().toImage();
    EXPECT_EQ(img.pixel(strip->TabAreaWidth() - 2, S(3) + 1), CTabStrip::kActiveMarkColour);
    // Two pixels past the tab area's edge shows the strip colour, so the tab is cut exactly at
    // TabAreaWidth.
    EXPECT_EQ(img.pixel(strip->TabAreaWidth() + 2, S(3) + 1), CTabStrip::kStripColour);
}

TEST_F(HeadViewTest, ClicksActivateThenPinWithinTheClickWindowAndTheCloseMarkCloses) {
    CHeadView* head = StartHead(640);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}, {2024, 1, 7}}, 0);
    CTabStrip* strip = head->TabStrip();
    // The spies record each signal's arguments as a QList<QVariant>. The date comes as year,
    // month, day.
    QSignalSpy activated(head, &CHeadView::tabActivated);
    QSignalSpy pins(head, &CHeadView::pinToggled);
    QSignalSpy closes(head, &CHeadView::tabCloseRequested);

    // First click on an inactive tab: it becomes active, the frame opens its date, the
    // click window opens; no pin.
    ASSERT_TRUE(Frame().TabClickClosed());
    Click(strip, Middle(strip, 1));
    EXPECT_EQ(Tabs().Active(), 1);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0], (QList<QVariant>{2024, 1, 6}));
    EXPECT_FALSE(Tabs().At(1).pinned);
    ASSERT_FALSE(Frame().TabClickClosed());

    // A second click inside the window toggles the pin once, press and release together.
    Click(strip, Middle(strip, 1));
    EXPECT_TRUE(Tabs().At(1).pinned);
    EXPECT_EQ(pins.count(), 1);
    EXPECT_EQ(activated.count(), 1);

    // Once the window closed, a click on the active tab toggles its pin on release...
    QTRY_VERIFY(Frame().TabClickClosed());
    Press(strip, Middle(strip, 1));
    // Between press and release the pin is unchanged, so the toggle happens on release.
    EXPECT_TRUE(Tabs().At(1).pinned);
    Release(strip, Middle(strip, 1));
    EXPECT_FALSE(Tabs().At(1).pinned);
    EXPECT_EQ(pins.count(), 2);
    // ... but not when released elsewhere.
    QTRY_VERIFY(Frame().TabClickClosed());
    Press(strip, Middle(strip, 1));
    // The release is two pixels to the right, which is still on the tab but not at the press
    // point. No toggle follows.
    Release(strip, Middle(strip, 1) + QPoint(2, 0));
    EXPECT_FALSE(Tabs().At(1).pinned);

    // The close mark of an inactive tab closes that tab's diary, and pins nothing.
    Click(strip, strip->CloseRect(2).center());
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes[0], (QList<QVariant>{2024, 1, 7}));
    EXPECT_EQ(pins.count(), 2);
    EXPECT_EQ(Tabs().Count(), 3);  // the document removes the tab when it closes
}

TEST_F(HeadViewTest, DraggingATabMovesItAndKeepsItActiveWithoutPinning) {
    CHeadView* head = StartHead(640);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}, {2024, 1, 7}}, 0);
    Tabs().At(0).pinned = true;
    // A copy taken before the drag, to check that caption and width travel with the moved tab.
    const STab moved = Tabs().At(0);
    CTabStrip* strip = head->TabStrip();
    QSignalSpy pins(head, &CHeadView::pinToggled);

    const QPoint start = Middle(strip, 0);
    Press(strip, start);
    // The moves carry LeftButton as held, so the strip treats them as a drag. Each tab passed over
    // swaps places with the dragged one.
    Mouse(strip, QEvent::MouseMove, Middle(strip, 1), Qt::NoButton, Qt::LeftButton);
    Mouse(strip, QEvent::MouseMove, strip->TabRect(2).center(), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Order(), (std::vector<SDate>{{2024, 1, 6}, {2024, 1, 7}, {2024, 1, 5}}));
    // The dragged tab stays active, so the active index follows it to position 2.
    EXPECT_EQ(Tabs().Active(), 2);
    // Even a release back at the press point does not count as a click after a move.
    Mouse(strip, QEvent::MouseMove, start, Qt::NoButton, Qt::LeftButton);
    Release(strip, start);
    // Dragging back restores the order. The active index follows the tab again, to 0.
    EXPECT_EQ(Order(), (std::vector<SDate>{{2024, 1, 5}, {2024, 1, 6}, {2024, 1, 7}}));
    EXPECT_EQ(Tabs().Active(), 0);
    // No pin toggle happens, even though press and release points coincide, because a move came
    // between them.
    EXPECT_EQ(pins.count(), 0);
    EXPECT_EQ(Tabs().At(0).caption, moved.caption);
    EXPECT_EQ(Tabs().At(0).width, moved.width);
    EXPECT_TRUE(Tabs().At(0).pinned);

    // Moving without the button only hovers.
    Hover(strip, Middle(strip, 2));
    EXPECT_EQ(Tabs().Active(), 0);
    EXPECT_EQ(strip->HoverTab(), 2);
}

TEST_F(HeadViewTest, ScrollButtonsMoveByOneTabUntilTheRestFits) {
    // Five tabs at 260 pixels cannot all fit, so the scroll buttons have work to do.
    CHeadView* head = StartHead(260);
    AddTabs({{2024, 1, 1}, {2024, 1, 2}, {2024, 1, 3}, {2024, 1, 4}, {2024, 1, 5}}, 0);
    CTabStrip* strip = head->TabStrip();
    // The scroll buttons are found by their command IDs, as the command table names them.
    auto* left = FindControl<QToolButton>(head, CmdId::TabScrollLeft);
    auto* right = FindControl<QToolButton>(head, CmdId::TabScrollRight);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Both buttons sit in the reserved S(50) pixels, left before right.
    EXPECT_GE(left->x(), 260 - S(50));
    EXPECT_GE(right->x(), left->x() + left->width());

    // Sums the widths from `first` to the last tab and compares the total with the tab area. For
    // example, with five 80-pixel tabs and a 210-pixel area: from 0 the sum is 400, from 2 it is
    // 240, and from 3 it is 160, which fits. Reaching that takes three steps.
    auto fitsFrom = [&](int first) {
        int total = 0;
        for (int i = first; i < Tabs().Count(); ++i) total += Tabs().At(i).width;
        return total <= strip->TabAreaWidth();
    };
    int steps = 0;
    // Each click on the right button moves the first visible tab by exactly one, until the rest
    // fits.
    while (!fitsFrom(Tabs().FirstVisible())) {
        const int before = Tabs().FirstVisible();
        right->click();
        ASSERT_EQ(Tabs().FirstVisible(), before + 1);
        ++steps;
    }
    ASSERT_GT(steps, 0);
    const int end = Tabs().FirstVisible();
    // Once the rest fits, another right click leaves the first visible tab where it is.
    right->click();  // the rest fits: no further step
    EXPECT_EQ(Tabs().FirstVisible(), end);
    EXPECT_EQ(strip->TabRect(end).left(), S(4));

    // As many left clicks as there were steps lead back to 0, and a further one stops there.
    for (int i = end; i > 0; --i) left->click();
    EXPECT_EQ(Tabs().FirstVisible(), 0);
    left->click();
    EXPECT_EQ(Tabs().FirstVisible(), 0);
    // After the clicks, no scroll step is left running.
    EXPECT_FALSE(CHeadView::ScrollStepRunning());

    // The active tab far right is scrolled into view.
    Tabs().SetActive(4);
    // After ScrollToActiveTab, tab 4 ends within the tab area, which takes a first visible index
    // above 0.
    head->ScrollToActiveTab();
    const QRect r = strip->TabRect(4);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_LE(r.right() + 1, strip->TabAreaWidth());
    EXPECT_GT(Tabs().FirstVisible(), 0);
}

// One tab-menu case. It chooses whether the store is read-only, whether tab 1 is pinned, and
// whether tab 1's date has a sticky note.
struct STabMenuCase {
    const char* name;
    bool readOnly;
    bool pinned;
    bool stickyNote;
};

// gtest uses PrintTo to print the parameter in failure messages, showing only the case name.
void PrintTo(const STabMenuCase& c, std::ostream* os) { *os << c.name; }

class TabMenuTest : public HeadViewTest, public ::testing::WithParamInterface<STabMenuCase> {};

TEST_P(TabMenuTest, ItemsAreEnabledByTheStoreAndTheStickyNote) {
    const STabMenuCase c = GetParam();
    if (c.stickyNote) {
        // The note is written for 2024-01-06, tab 1's date, before the application reads the
        // store.
        m_fill = [](CDiaryStore& store) {
            CStickyNoteRecord note;
            note.text = u"メモ"_s;
            ASSERT_TRUE(store.WriteStickyNote(CDateKey::Day(2024, 1, 6), note));
        };
    }
    if (c.readOnly)
        m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    CHeadView* head = StartHead(640);
    ASSERT_EQ(m_app->IsReadOnlyStore(), c.readOnly);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}}, 0);
    // The pin state is set before MakeTabMenu so the first item's text reflects it.
    Tabs().At(1).pinned = c.pinned;

    // The menu is built for tab index 1, the inactive tab that carries the note.
    const auto menu = head->MakeTabMenu(1);
    std::vector<int> commands;
    QHash<int, QAction*> items;
    // Separators are skipped. Each item's data holds its command ID, which is both the order and
    // the lookup key.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        commands.push_back(a->data().toInt());
        items[a->data().toInt()] = a;
    }
    EXPECT_EQ(commands, (std::vector<int>{CmdId::TogglePin, CmdId::CloseWindow, CmdId::CloseOtherTabs, CmdId::SaveAsDate, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::RemoveStickyNote, CmdId::AttachFile, CmdId::CopyDiaryLink, CmdId::SidebarToEntry}));
    EXPECT_EQ(items[CmdId::TogglePin]->text(), c.pinned ? u"ピンを外す(&S)"_s : u"ピン止めする(&S)"_s);
    EXPECT_EQ(items[CmdId::CloseWindow]->text(), u"閉じる(&C)\tCtrl+F4"_s);
    EXPECT_EQ(items[CmdId::CloseOtherTabs]->text(), u"このタブ以外をすべて閉じる(&R)"_s);
    // Items that write to the store go off when it is read-only. Attaching a note needs none to
    // exist, and removing one needs one to exist. Pin, close, copy link and sidebar items stay on
    // in every case.
    const std::map<int, bool> enabled = {
        {CmdId::TogglePin, true},          {CmdId::CloseWindow, true},       {CmdId::CloseOtherTabs, true},
        {CmdId::SaveAsDate, !c.readOnly},   {CmdId::DeleteEntry, !c.readOnly}, {CmdId::AttachStickyNote, !c.readOnly && !c.stickyNote},
        {CmdId::RemoveStickyNote, !c.readOnly && c.stickyNote}, {CmdId::AttachFile, !c.readOnly}, {CmdId::CopyDiaryLink, true}, {CmdId::SidebarToEntry, true}};
    for (const auto& [command, on] : enabled) {
        SCOPED_TRACE(command);
        EXPECT_EQ(items[command]->isEnabled(), on);
    }
}

TEST_P(TabMenuTest, EachItemHasItsOwnAccessKey) {
    const STabMenuCase c = GetParam();
    if (c.readOnly)
        m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    CHeadView* head = StartHead(640);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}}, 0);
    Tabs().At(1).pinned = c.pinned;

    const auto menu = head->MakeTabMenu(1);
    // The key is the combined key code from QKeySequence::mnemonic, which reads the letter after &
    // in the item text.
    std::map<int, QString> byKey;  // the key the menu reacts to -> the first item with it
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        // Items without an & give an empty sequence and take part in no clash.
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (key.isEmpty()) continue;
        // emplace keeps the first item with a key and reports false for any later one, so the
        // failure message names both items.
        const auto [it, first] = byKey.emplace(key[0].toCombined(), a->text());
        EXPECT_TRUE(first) << it->second.toStdString() << " and " << a->text().toStdString() << " share "
                           << key.toString().toStdString();
    }
    // Of the ten items, at least nine must carry an access key.
    EXPECT_GE(byKey.size(), 9u);
}

// The name lambda turns each case name into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, TabMenuTest,
                         ::testing::Values(STabMenuCase{"Writable", false, false, false},
                                           STabMenuCase{"PinnedWithNote", false, true, true},
                                           STabMenuCase{"ReadOnly", true, false, false},
                                           STabMenuCase{"ReadOnlyPinnedWithNote", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadViewTest, RightClickSavesActivatesAndTheMenuRunsItsCommands) {
    CHeadView* head = StartHead(640);
    AddTabs({{2024, 1, 5}, {2024, 1, 6}}, 0);
    std::vector<int> ran;
    // Each wired handler records its command in `ran`, which outlives every call made during the
    // test.
    for (int command : {CmdId::Save, CmdId::CloseOtherTabs, CmdId::CopyDiaryLink})
        Frame().Wire(command, [&ran, command]() { ran.push_back(command); });
    CTabStrip* strip = head->TabStrip();
    QSignalSpy activated(head, &CHeadView::tabActivated);
    QSignalSpy pins(head, &CHeadView::pinToggled);
    QSignalSpy closes(head, &CHeadView::tabCloseRequested);

    // A right click activates tab 1 and runs Save before the menu is opened.
    Click(strip, Middle(strip, 1), Qt::RightButton);
    EXPECT_EQ(Tabs().Active(), 1);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0], (QList<QVariant>{2024, 1, 6}));
    EXPECT_EQ(ran, std::vector<int>{CmdId::Save});  // saved before the menu
    // Click has returned while the menu is still visible, so the menu is shown without blocking,
    // and OpenMenu hands it back.
    QMenu* menu = head->OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());

    // A fresh menu is built for tab 1 on each call, and the item with the command is triggered. If
    // no item matches, nothing happens.
    auto trigger = [&](int command) {
        const auto m = head->MakeTabMenu(1);
        for (QAction* a : m->actions())
            if (a->data().toInt() == command) a->trigger();
    };
    // These commands go to the frame's wired handlers, in the order they were triggered.
    trigger(CmdId::CloseOtherTabs);
    trigger(CmdId::CopyDiaryLink);
    EXPECT_EQ(ran, (std::vector<int>{CmdId::Save, CmdId::CloseOtherTabs, CmdId::CopyDiaryLink}));
    // The pin item is handled by the header itself. It pins tab 1 and emits pinToggled with index
    // 1.
    trigger(CmdId::TogglePin);
    EXPECT_TRUE(Tabs().At(1).pinned);
    ASSERT_EQ(pins.count(), 1);
    EXPECT_EQ(pins[0][0].toInt(), 1);
    // The close item asks to close the date of the tab the menu was built for, not the active
    // tab's date.
    trigger(CmdId::CloseWindow);
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes[0], (QList<QVariant>{2024, 1, 6}));

    // CmdId::TogglePin from elsewhere toggles the active tab's pin.
    head->TogglePinOfActiveTab();
    EXPECT_FALSE(Tabs().At(1).pinned);
}

// --- the fields' own menu "HeadTITLE" -------------------------------------------------------

struct STitleMenuCase {
    const char* name;
    bool weather;        // the weather field, else the title field
    // An empty text leaves Select All and Undo disabled.
    QString text;        // typed into the field (so that undo has a step)
    // The selection runs from `from` to `to`. Equal values mean no selection, only a cursor
    // position.
    int from, to;        // the selection
    // Whether the clipboard holds text when the menu is built. This decides Paste.
    bool clipboardText;
    bool readOnly;
};
void PrintTo(const STitleMenuCase& c, std::ostream* os) { *os << c.name; }

class TitleMenuTest : public HeadViewTest, public ::testing::WithParamInterface<STitleMenuCase> {};

TEST_P(TitleMenuTest, ItemsInOrderEnabledByTheFieldTheClipboardAndTheStore) {
    const STitleMenuCase c = GetParam();
    if (c.readOnly)
        m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    m_change = [](CAppSettings& s) { s.etcWeatherEnable = 1; };
    CHeadView* head = StartHead(640);
    ASSERT_EQ(m_app->IsReadOnlyStore(), c.readOnly);
    // The commands that belong to others: wired as their owners do (attaching writes to the store).
    Frame().Wire(CmdId::AttachFile, []() {});
    Frame().Wire(CmdId::SidebarToEntry, []() {});
    // The clipboard is cleared first, so Paste's state depends only on the case.
    QApplication::clipboard()->clear();
    if (c.clipboardText) QApplication::clipboard()->setText(u"貼る"_s);
    QLineEdit* field = c.weather ? head->WeatherField() : head->TitleField();
    // Typed (Latin letters: QTest types no others) where the store takes changes, so that undo
    // has a step; loaded where it does not.
    if (c.readOnly)
        (c.weather ? head->SetWeather(c.text) : head->SetTitle(c.text));
    else
        QTest::keyClicks(field, c.text);
    // setSelection takes a start and a length. For example, 0 to 2 selects two characters, while 1
    // to 1 only puts the cursor at 1.
    field->setSelection(c.from, c.to - c.from);

    const auto menu = head->MakeTitleMenu(field);
    // The menu's object name is what the right-click check further down looks for.
    EXPECT_EQ(menu->objectName(), u"HeadTITLE"_s);
    // Separators are kept in the layout as 0 so their positions are checked too.
    std::vector<int> layout;  // 0 for a separator
    QHash<int, QAction*> items;
    for (QAction* a : menu->actions()) {
        layout.push_back(a->isSeparator() ? 0 : a->data().toInt());
        if (!a->isSeparator()) items[a->data().toInt()] = a;
    }
    EXPECT_EQ(layout, (std::vector<int>{CmdId::FieldSelectAll, 0, CmdId::EditUndo, 0, CmdId::EditCut, CmdId::EditCopy,
                                        CmdId::EditPaste, 0, CmdId::SearchGoogle, CmdId::SearchYahooJapan,
                                        CmdId::SearchBing, 0, CmdId::AttachFile, CmdId::SidebarToEntry}));
    EXPECT_EQ(items[CmdId::FieldSelectAll]->text(), u"すべて選択(&S)\tCtrl+A"_s);
    EXPECT_EQ(items[CmdId::SidebarToEntry]->text(), u"サイドバーをこの日に移動(&E)"_s);

    const bool writable = !c.readOnly;
    const bool selected = c.to > c.from;
    // For example, "TypedTitleTextOnClipboard" ("spring", cursor at 1, text on the clipboard,
    // writable store) enables Select All, Undo, Paste, Attach and Sidebar. Cut, Copy and the
    // searches stay off.
    const std::map<int, bool> enabled = {
        {CmdId::FieldSelectAll, !c.text.isEmpty()},
        {CmdId::EditUndo, writable && !c.text.isEmpty()},
        {CmdId::EditCut, writable && selected},
        {CmdId::EditCopy, selected},
        {CmdId::EditPaste, writable && c.clipboardText},
        {CmdId::SearchGoogle, selected},
        {CmdId::SearchYahooJapan, selected},
        {CmdId::SearchBing, selected},
        {CmdId::AttachFile, writable},
        {CmdId::SidebarToEntry, true},
    };
    for (const auto& [command, on] : enabled) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(items.contains(command));
        EXPECT_EQ(items[command]->isEnabled(), on);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleMenuTest,
    ::testing::Values(STitleMenuCase{"EmptyTitle", false, {}, 0, 0, false, false},
                      STitleMenuCase{"TypedTitleTextOnClipboard", false, u"spring"_s, 1, 1, true, false},
                      STitleMenuCase{"TitleSelection", false, u"spring"_s, 0, 2, false, false},
                      STitleMenuCase{"WeatherSelection", true, u"fine"_s, 0, 2, true, false},
                      STitleMenuCase{"ReadOnlyTitleSelection", false, u"春の日"_s, 0, 2, true, true},
                      STitleMenuCase{"ReadOnlyWeatherSelection", true, u"雨"_s, 0, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The items work on the field the menu belongs to; attaching and moving the sidebar go
// through the command router by number; a right click shows the menu.
TEST_F(HeadViewTest, TitleMenuItemsWorkOnTheirFieldAndRouteTheRest) {
    // Weather is switched on so the weather field exists and its menu can be tested.
    m_change = [](CAppSettings& s) { s.etcWeatherEnable = 1; };
    CHeadView* head = StartHead(640);
    std::vector<QUrl> urls;
    // The hook records each URL instead of opening it and reports success.
    head->openUrl = [&urls](const QUrl& url) {
        urls.push_back(url);
        return true;
    };
    std::vector<int> ran;
    for (int command : {CmdId::AttachFile, CmdId::SidebarToEntry})
        Frame().Wire(command, [&ran, command]() { ran.push_back(command); });
    QSignalSpy edits(head, &CHeadView::edited);
    QLineEdit* title = head->TitleField();
    QLineEdit* weather = head->WeatherField();
    // ASSERT inside the lambda only leaves the lambda, so a disabled item stops that one trigger.
    // ADD_FAILURE marks the test failed when no item matches.
    auto trigger = [head](QLineEdit* field, int command) {
        const auto menu = head->MakeTitleMenu(field);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == command) {
                ASSERT_TRUE(a->isEnabled()) << command;
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no item " << command;
    };

    head->SetTitle(u"山へ行った日"_s);
    head->SetWeather(u"晴れ"_s);
    // Select All works only on its own field. The weather field keeps no selection.
    trigger(title, CmdId::FieldSelectAll);
    EXPECT_EQ(title->selectedText(), u"山へ行った日"_s);
    EXPECT_FALSE(weather->hasSelectedText());

    // Web searches of the field's selection, by service.
    title->setSelection(0, 1);
    trigger(title, CmdId::SearchGoogle);
    trigger(title, CmdId::SearchYahooJapan);
    trigger(title, CmdId::SearchBing);
    ASSERT_EQ(urls.size(), 3u);
    // The expected URLs come from the same WebSearchUrl the body editor uses, one for each
    // service, for the selected "山".
    EXPECT_EQ(urls[0], *BodyEdits::WebSearchUrl(BodyEdits::ESearchService::kGoogle, u"山"_s));
    EXPECT_EQ(urls[1], *BodyEdits::WebSearchUrl(BodyEdits::ESearchService::kYahooJapan, u"山"_s));
    EXPECT_EQ(urls[2], *BodyEdits::WebSearchUrl(BodyEdits::ESearchService::kBing, u"山"_s));
    // More than 100 characters are refused with the message.
    title->setMaxLength(200);
    head->SetTitle(QString(101, u'字'));
    title->selectAll();
    // Clears the recorded messages, so only the search's message is counted.
    m_ui->Clear();
    trigger(title, CmdId::SearchGoogle);
    // Over 100 characters, no URL is added, and exactly one message, TextTooLong, is shown.
    EXPECT_EQ(urls.size(), 3u);
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TextTooLong});
    title->setMaxLength(64);  // cuts the text: a change of its own
    head->SetTitle(u"山へ行った日"_s);
    edits.clear();

    // Copy, cut, paste and undo in the weather field, each a user change where it edits.
    QApplication::clipboard()->clear();
    weather->setSelection(0, 1);
    // Copy changes nothing in the field, so edited is not emitted.
    trigger(weather, CmdId::EditCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), u"晴"_s);
    EXPECT_EQ(edits.count(), 0);
    // Cut removes the selected "晴" and counts as one user edit.
    trigger(weather, CmdId::EditCut);
    EXPECT_EQ(head->Weather(), u"れ"_s);
    EXPECT_EQ(edits.count(), 1);
    // With the cursor after "れ", Paste appends the clipboard's "晴".
    weather->setCursorPosition(1);
    trigger(weather, CmdId::EditPaste);
    EXPECT_EQ(head->Weather(), u"れ晴"_s);
    // Undo reverts only the paste, in the weather field. The title is untouched.
    trigger(weather, CmdId::EditUndo);
    EXPECT_EQ(head->Weather(), u"れ"_s);
    EXPECT_EQ(head->Title(), u"山へ行った日"_s);

    // Attach and Sidebar reach the frame's wired handlers whichever field the menu was built for.
    trigger(title, CmdId::AttachFile);
    trigger(weather, CmdId::SidebarToEntry);
    EXPECT_EQ(ran, (std::vector<int>{CmdId::AttachFile, CmdId::SidebarToEntry}));

    // A right click on a field shows the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), title->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(title, &event);
    QMenu* shown = head->OpenMenu();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), u"HeadTITLE"_s);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
}

TEST_F(HeadViewTest, FieldsHoldAtMost64And10CharactersAndReportUserChangesOnly) {
    CHeadView* head = StartHead(640);
    QSignalSpy edits(head, &CHeadView::edited);
    // Each field is also found by its control ID, the same widget the accessors return.
    EXPECT_EQ(FindControl<QLineEdit>(head, CtrlId::HeadView::Title), head->TitleField());
    EXPECT_EQ(FindControl<QLineEdit>(head, CtrlId::HeadView::Weather), head->WeatherField());

    // Loading through SetTitle and SetWeather counts as no user change.
    head->SetTitle(u"読み込んだ題"_s);
    head->SetWeather(u"晴れ"_s);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(head->Title(), u"読み込んだ題"_s);

    struct SField {
        QLineEdit* field;
        int limit;
    };
    // The title holds 64 characters and the weather holds 10.
    for (const SField& f : {SField{head->TitleField(), 64}, SField{head->WeatherField(), 10}}) {
        SCOPED_TRACE(f.limit);
        f.field->clear();
        // Six characters more than the limit are typed. For example, the weather field gets 16
        // 'a's and keeps 10.
        QTest::keyClicks(f.field, QString(f.limit + 6, QLatin1Char('a')));
        EXPECT_EQ(f.field->text().size(), f.limit);
        // A committed input-method string goes down another path than key clicks, and it is held
        // to the same limit.
        QInputMethodEvent ime;
        ime.setCommitString(u"日本"_s);
        QApplication::sendEvent(f.field, &ime);
        EXPECT_EQ(f.field->text().size(), f.limit);  // full: the Japanese text is refused too
    }
    EXPECT_GT(edits.count(), 0);
}

TEST_F(HeadViewTest, ReadOnlyStoreLocksTheTitleAndDisablesWeatherAndColours) {
    // The chmod makes the store read-only once it is created. Weather is enabled so its controls
    // exist to be checked.
    m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    m_change = [](CAppSettings& s) { s.etcWeatherEnable = 1; };
    CHeadView* head = StartHead(640);
    ASSERT_TRUE(m_app->IsReadOnlyStore());
    EXPECT_TRUE(head->TitleField()->isReadOnly());
    EXPECT_FALSE(head->WeatherField()->isEnabled());
    EXPECT_FALSE(head->WeatherButton()->isEnabled());
    EXPECT_FALSE(head->ColourButton()->isEnabled());
    bool asked = false;
    // The hook would record any attempt to open the colour dialog.
    head->chooseColours = [&asked](const QString&, const STitleColours& c, QWidget*) {
        asked = true;
        return std::optional<STitleColours>(c);
    };
    // Called directly, bypassing the disabled buttons, these do nothing on a read-only store: no
    // dialog, no weather.
    head->ChooseColours();
    head->ChooseWeather(CmdId::Weather1);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(head->Weather().isEmpty());
}

TEST_F(HeadViewTest, WeatherMenuOffersTheStoresNonEmptyNamesByPosition) {
    m_change = [](CAppSettings& s) { s.etcWeatherEnable = 1; };
    m_fill = [](CDiaryStore& store) {
        // Twenty names, of which only positions 0, 1, 4 and 19 are non-empty.
        QStringList names(20);
        names[0] = u"快晴"_s;
        names[1] = u"小雨"_s;
        names[4] = u"霧"_s;
        names[19] = u"嵐"_s;
        ASSERT_TRUE(store.WriteWeatherList(names));
    };
    CHeadView* head = StartHead(640);
    QSignalSpy edits(head, &CHeadView::edited);

    // The click opens the menu without blocking, so OpenMenu finds it visible.
    head->WeatherButton()->click();
    QMenu* menu = head->OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The menu's top matches the button's bottom edge in global coordinates.
    EXPECT_EQ(menu->pos().y(), head->WeatherButton()->mapToGlobal(QPoint(0, head->WeatherButton()->height())).y());
    QStringList texts;
    std::vector<int> commands;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        commands.push_back(a->data().toInt());
    }
    EXPECT_EQ(texts, (QStringList{u"快晴"_s, u"小雨"_s, u"霧"_s, u"嵐"_s}));
    // Empty names get no item, but each command keeps its position. For example, index 4 gives
    // Weather5 and index 19 gives Weather20.
    EXPECT_EQ(commands, (std::vector<int>{CmdId::Weather1, CmdId::Weather2, CmdId::Weather5, CmdId::Weather20}));

    // Item 2 is the third non-empty name, "霧". Choosing it is one user edit.
    menu->actions()[2]->trigger();
    EXPECT_EQ(head->Weather(), u"霧"_s);
    EXPECT_EQ(edits.count(), 1);
    head->ChooseWeather(CmdId::Weather20);
    EXPECT_EQ(head->Weather(), u"嵐"_s);
    head->ChooseWeather(CmdId::Weather3);  // an empty name is no choice
    EXPECT_EQ(head->Weather(), u"嵐"_s);
}

TEST_F(HeadViewTest, TitleRowLayoutFollowsTheWeatherSettingAndNotesShowOnlyTheStrip) {
    m_change = [](CAppSettings& s) { s.etcWeatherEnable = 1; };
    CHeadView* head = StartHead(640);
    // The pane is the strip, the title row and one more row.
    EXPECT_EQ(head->PaneHeight(), S(23) + S(34) + 1);
    EXPECT_EQ(head->height(), head->PaneHeight());
    // The title field starts at x 0, S(29) from the top, is S(22) high, and is S(270) narrower
    // than the header.
    EXPECT_EQ(head->TitleField()->geometry(), QRect(0, S(29), 640 - S(270), S(22)));
    EXPECT_TRUE(head->WeatherField()->isVisible());
    EXPECT_GT(head->WeatherField()->x(), head->TitleField()->geometry().right());
    EXPECT_GT(head->WeatherButton()->x(), head->WeatherField()->geometry().right());
    EXPECT_GT(head->ColourButton()->x(), head->WeatherButton()->geometry().right());

    // The setting is changed directly. The resize that follows lays the row out again without the
    // weather controls.
    m_app->Settings().etcWeatherEnable = 0;
    head->resize(500, head->height());
    // Without weather, the title takes back S(125). For example, at 500 pixels its width is 500 -
    // S(270) + S(125).
    EXPECT_EQ(head->TitleField()->width(), 500 - S(270) + S(125));
    EXPECT_FALSE(head->WeatherField()->isVisible());
    head->resize(100, head->height());
    // At 100 pixels the formula would go below S(50), and the width stops at S(50).
    EXPECT_EQ(head->TitleField()->width(), S(50));

    // For both note kinds, a zero day or a zero month, only the strip is shown and the title row
    // is hidden.
    for (const SDate note : {SDate{2024, 1, 0}, SDate{2024, 0, 0}}) {
        SCOPED_TRACE(note.m);
        head->SetDate(note.y, note.m, note.d);
        EXPECT_EQ(head->PaneHeight(), S(23));
        EXPECT_EQ(head->height(), S(23));
        EXPECT_FALSE(head->TitleField()->isVisible());
        EXPECT_FALSE(head->ColourButton()->isVisible());
    }
    // A day date brings back the title row and the full height.
    head->SetDate(2024, 1, 6);
    EXPECT_TRUE(head->TitleField()->isVisible());
    EXPECT_EQ(head->height(), S(23) + S(34) + 1);
}

class HeadFocusTest : public HeadViewTest {
protected:
    CHeadView* StartActive(bool weather, SDate date = {2024, 1, 5}) {
        // The weather setting is fixed before start, because the focus path depends on whether the
        // weather field exists.
        m_change = [weather](CAppSettings& s) { s.etcWeatherEnable = weather ? 1 : 0; };
        CHeadView* head = StartHead(640, date);
        // Focus only lands in an active window, so the test waits until the host is active.
        QApplication::setActiveWindow(m_host.get());
        m_host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
        return head;
    }
};

TEST_F(HeadFocusTest, EnterMovesFromTitleToWeatherThenToTheBody) {
    CHeadView* head = StartActive(true);
    QSignalSpy body(head, &CHeadView::focusBodyRequested);
    QSignalSpy lost(head, &CHeadView::fieldFocusLost);
    head->TitleField()->setFocus();
    // Return in the title moves the focus to the weather field, not to the body.
    QTest::keyClick(head->TitleField(), Qt::Key_Return);
    EXPECT_TRUE(head->WeatherField()->hasFocus());
    EXPECT_EQ(body.count(), 0);
    // The title losing focus emits fieldFocusLost, possibly more than once.
    EXPECT_GE(lost.count(), 1);  // the title lost the focus: the document saves
    // Keypad Enter works like Return. From the weather field it asks for the body.
    QTest::keyClick(head->WeatherField(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(body.count(), 1);
    // Return inserts nothing into the title.
    EXPECT_TRUE(head->TitleField()->text().isEmpty());
}

TEST_F(HeadFocusTest, WithoutWeatherEnterGoesStraightToTheBody) {
    CHeadView* head = StartActive(false);
    QSignalSpy body(head, &CHeadView::focusBodyRequested);
    head->TitleField()->setFocus();
    // Without weather, Return in the title asks for the body at once.
    QTest::keyClick(head->TitleField(), Qt::Key_Return);
    EXPECT_EQ(body.count(), 1);
    EXPECT_FALSE(head->WeatherField()->hasFocus());
}

TEST_F(HeadFocusTest, F2AndCtrlAltShiftEnterMoveTheFocusInTheHeader) {
    CHeadView* head = StartActive(true);
    QSignalSpy body(head, &CHeadView::focusBodyRequested);
    // Return with Ctrl, Alt and Shift held moves on just like plain Return.
    const auto moveOn = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    head->TitleField()->setFocus();
    QTest::keyClick(head->TitleField(), Qt::Key_Return, moveOn);
    EXPECT_TRUE(head->WeatherField()->hasFocus());
    QTest::keyClick(head->WeatherField(), Qt::Key_Return, moveOn);
    EXPECT_EQ(body.count(), 1);
    head->TitleField()->setFocus();
    // F2 in the title hands the focus to the body.
    QTest::keyClick(head->TitleField(), Qt::Key_F2);
    EXPECT_EQ(body.count(), 2);
    // From the body, F2 comes back to the title.
    head->WeatherField()->setFocus();
    // FocusTitle reports true when it put the focus into the title.
    EXPECT_TRUE(head->FocusTitle());
    EXPECT_TRUE(head->TitleField()->hasFocus());
    // The key presses left the title empty.
    EXPECT_TRUE(head->TitleField()->text().isEmpty());
}

TEST_F(HeadFocusTest, InANoteF2KeepsTheFocusInTheBody) {
    // A zero-day date puts the header in note mode.
    CHeadView* head = StartActive(true, {2024, 1, 0});
    QSignalSpy body(head, &CHeadView::focusBodyRequested);
    // SwitchToBody emits no request for the body here.
    head->SwitchToBody();
    EXPECT_EQ(body.count(), 0);
    // In a note, FocusTitle refuses and reports false.
    EXPECT_FALSE(head->FocusTitle());
    EXPECT_FALSE(head->TitleField()->hasFocus());
    // A field that gets the focus anyway hands it on to the body.
    head->TitleField()->show();
    head->TitleField()->setFocus();
    // Gaining the focus in note mode hands it on with one request for the body.
    EXPECT_EQ(body.count(), 1);
}

TEST_F(HeadViewTest, ColourDialogOkMakesTheColoursTheEntrysOwnCancelChangesNothing) {
    CHeadView* head = StartHead(640);
    head->SetTitle(u"題"_s);
    QSignalSpy edits(head, &CHeadView::edited);
    QSignalSpy changed(head, &CHeadView::coloursChanged);
    const STitleColours before = head->Colours();
    // A fresh entry starts without colours of its own.
    EXPECT_FALSE(before.own);

    QString sample;
    std::optional<STitleColours> answer;
    // The hook checks it was given the current colours and the title as the sample, then answers
    // with `answer`. An empty optional stands for Cancel.
    head->chooseColours = [&](const QString& s, const STitleColours& c, QWidget*) {
        sample = s;
        EXPECT_EQ(c, head->Colours());
        return answer;
    };
    // The first click gets Cancel, so the colours, the edit count and the change count stay as
    // they were.
    head->ColourButton()->click();
    EXPECT_EQ(sample, u"題"_s);
    EXPECT_EQ(head->Colours(), before);
    EXPECT_EQ(changed.count(), 0);

    // With the 0x00BBGGRR order used by RedPixels, the text is red and the background is green.
    answer = STitleColours{0x0000FF, true, 0x00FF00, 0, false};
    head->ColourButton()->click();
    const STitleColours taken = head->Colours();
    // OK makes the colours the entry's own. This is both a user edit and a colours change.
    EXPECT_TRUE(taken.own);
    EXPECT_EQ(taken.text, 0x0000FFu);
    EXPECT_EQ(taken.background, 0x00FF00u);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    // Drawn with the background colour; the caption in red.
    const QImage img = head->ColourButton()->grab().toImage();
    // The button's fill shows the chosen background, green.
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_GT(RedPixels(img), 0);
}

TEST_F(HeadViewTest, TheRealColourDialogOpensWithTheColoursAndItsOkIsTaken) {
    CHeadView* head = StartHead(640);
    // The colours are not the entry's own yet. Blink is 1.
    head->SetColours(STitleColours{0x123456, false, 0xFFFFFF, 1, false});
    bool seen = false;
    // Queued before the call, so it fires from the event loop that runs while the dialog is open.
    // It checks the dialog's starting colours and then presses OK.
    QTimer::singleShot(0, [&seen]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CColorSettingDlg*>(w); dlg && dlg->isVisible()) {
                seen = dlg->Colours().text == 0x123456 && dlg->Colours().blink == 1;
                FindControl<QAbstractButton>(dlg, CtrlId::Ok)->click();
            }
    });
    head->ChooseColours();
    // The dialog opened with the header's colours.
    EXPECT_TRUE(seen);
    // OK makes the colours the entry's own even though they are unchanged, and keeps the text
    // colour.
    EXPECT_TRUE(head->Colours().own);
    EXPECT_EQ(head->Colours().text, 0x123456u);
}

struct SBlinkCase {
    const char* name;
    // The blink mode handed to SetColours: 0, 1 or 2.
    std::uint8_t blink;
};

void PrintTo(const SBlinkCase& c, std::ostream* os) { *os << c.name; }

class ColourBlinkTest : public HeadViewTest, public ::testing::WithParamInterface<SBlinkCase> {};

TEST_P(ColourBlinkTest, TheButtonBlinksWithTheFramesPhase) {
    m_change = [](CAppSettings& s) { s.titleColBlinkInterval = 20; };
    CHeadView* head = StartHead(640);
    // Red text on green, with the blink mode from the case.
    head->SetColours(STitleColours{0x0000FF, true, 0x00FF00, GetParam().blink, true});
    struct SLook {
        QRgb fill;
        int redText;
    };
    auto look = [head]() {
        const QImage img = head->ColourButton()->grab().toImage();
        return SLook{img.pixel(2, 2), RedPixels(img)};
    };
    // One look per phase; the phase flips with the frame's blink timer.
    std::map<bool, SLook> looks;
    const bool first = Frame().BlinkPhase();
    looks[first] = look();
    QTRY_VERIFY(Frame().BlinkPhase() != first);
    looks[Frame().BlinkPhase()] = look();

    // In the true phase every mode draws the plain look: green fill with red text.
    EXPECT_EQ(looks[true].fill, qRgb(0, 255, 0));
    EXPECT_GT(looks[true].redText, 0);
    switch (GetParam().blink) {
        case 0:
            // Mode 0 looks the same in both phases.
            EXPECT_EQ(looks[false].fill, qRgb(0, 255, 0));
            EXPECT_GT(looks[false].redText, 0);
            break;
        case 1:
            // Mode 1 keeps the fill and draws no red text in the false phase.
            EXPECT_EQ(looks[false].fill, qRgb(0, 255, 0));
            EXPECT_EQ(looks[false].redText, 0);
            break;
        case 2:
            EXPECT_EQ(looks[false].fill, qRgb(255, 0, 255));  // inverted
            EXPECT_EQ(looks[false].redText, 0);               // the text is cyan now
            break;
    }
}

// Three modes, named in the test output by case name.
INSTANTIATE_TEST_SUITE_P(Modes, ColourBlinkTest,
                         ::testing::Values(SBlinkCase{"None", 0}, SBlinkCase{"Text", 1},
                                           SBlinkCase{"TextAndBackground", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
