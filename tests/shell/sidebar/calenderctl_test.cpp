// The sidebar's month calendar on the offscreen platform: column split and cell geometry,
// the month and year popups, month and year navigation at the limits, the clicks below the
// weekday header, opening days and notes, the painted cell colours (weekend, holidays,
// today, the clicked cell, own backgrounds, blinking, markers, the title band), tooltips and
// the context menus, with a host of its own over an index built from a small store.
#include "shell/sidebar/calenderctl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <map>
#include <set>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/sidebar/monthyearmenus.h"
#include "tests/support/fakesidebarhost.h"
#include "shell/sidebar/sidebarhost.h"
#include "core/calendar/yearindex.h"
#include "tests/support/storefixture.h"

using namespace Qt::StringLiterals;

namespace {

// A sidebar of its own: the displayed year and month, an index built from the test's store,
// and every call that leaves the calendar written down in order.
class CFakeHost : public CFakeSidebarState {
public:
    int DisplayedYear() const override { return year; }
    int DisplayedMonth() const override { return month; }
    // Records the call and changes the month only; the year and the index stay as they are.
    void SetDisplayedMonth(int m) override {
        calls << u"SetDisplayedMonth(%1)"_s.arg(m);
        month = m;
    }
    void SetDisplayedMonthFromList(int m) override {
        calls << u"SetDisplayedMonthFromList(%1)"_s.arg(m);
        month = m;
    }
    // The call is recorded even when refused. A year outside 1900..9999 leaves the year and the
    // index unchanged. The navigation cases at the limits expect no call at all, which shows that
    // the calendar itself stops before asking.
    void ShowYear(int y) override {
        calls << u"ShowYear(%1)"_s.arg(y);
        if (y < 1900 || y > 9999) return;
        year = y;
        Reload();
    }
    // Takes the year and month and rebuilds the index; the day is only recorded.
    void ShowMonth(int y, int m, int d) override {
        calls << u"ShowMonth(%1,%2,%3)"_s.arg(y).arg(m).arg(d);
        year = y;
        month = m;
        Reload();
    }
    // True only for dates the test put in sticky.
    bool HasStickyNote(int y, int m, int d) const override { return sticky.count({y, m, d}) != 0; }
    // kept is written out so tests can tell a press from a double click.
    void OpenDiary(int y, int m, int d, bool kept) override {
        calls << u"OpenDiary(%1,%2,%3,%4)"_s.arg(y).arg(m).arg(d).arg(kept ? u"kept"_s
                                                                           : u"not kept"_s);
    }
    void SaveModifiedDiaries() override { calls << u"SaveModifiedDiaries"_s; }
    // The trailing optional argument is ignored; only the command and the date are recorded.
    void RunDateCommand(int command, int y, int m, int d, std::optional<std::uint32_t>) override {
        calls << u"RunDateCommand(%1,%2,%3,%4)"_s.arg(command).arg(y).arg(m).arg(d);
    }

    void Reload() {
        // Rebuilds the year index for the displayed year from the store, and does nothing without
        // one. The callback answers false for every string it is given.
        if (store) index.Reload(*store, year, true, {}, [](const QString&) { return false; });
    }

    // Not owned; SetUp points it at the fixture's store.
    const CDiaryStore* store = nullptr;
    int year = 2024;
    int month = 1;
    // Dates that count as having a note, as HasStickyNote reports them.
    std::set<std::tuple<int, int, int>> sticky;
    // Every recorded call in order. Calendar() clears it after showing the widget, so set-up calls
    // do not count.
    QStringList calls;
};

// What a popup offered: per item its position, command, caption, checked and enabled state.
struct SItem {
    // Index in menu.actions() with separators included, so positions leave gaps where the menu has
    // separators.
    int position;
    // The number carried in the action's data().
    int command;
    QString caption;
    bool checked;
    bool enabled;
};

class CalenderCtlTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The host points at the new store before any calendar is built, so the first Reload
        // already sees it.
        m_store = NewStore();
        m_host.store = m_store.get();
    }
    // The calendar holds a reference to m_host, so it is dropped here while the host is still
    // alive.
    void TearDown() override { m_calendar.reset(); }

    // A calendar of the displayed month, 264 wide (the open sidebar) at `dpi`, shown.
    CCalenderCtl& Calendar(int year, int month, int width = 264, int dpi = 96) {
        // The host's year and month are set and its index rebuilt before the widget is made, so
        // the calendar starts on that month with its entries.
        m_host.year = year;
        m_host.month = month;
        m_host.Reload();
        // Replacing m_calendar destroys any earlier widget, so only the latest calendar is alive.
        m_calendar = std::make_unique<CCalenderCtl>(m_host);
        m_calendar->SetDpi(dpi);
        // Only the height is scaled here. The width is taken as given, so callers pass an already
        // scaled width at other dpi.
        m_calendar->resize(width, CAppSettings::Scaled(CCalenderCtl::kHeight, dpi));
        // The popup seam: instead of running the menu, it records each non-separator item and
        // returns the action whose command equals m_choose, or null, which the calendar takes as
        // nothing chosen. m_offered is cleared per menu, so it always describes the last popup.
        m_calendar->execMenu = [this](QMenu& menu, QPoint) -> QAction* {
            m_offered.clear();
            m_menuCount++;
            QAction* chosen = nullptr;
            const QList<QAction*> actions = menu.actions();
            for (int i = 0; i < actions.size(); ++i) {
                QAction* a = actions[i];
                if (a->isSeparator()) continue;
                const int command = a->data().toInt();
                m_offered.push_back({i, command, a->text(), a->isChecked(), a->isEnabled()});
                if (command == m_choose) chosen = a;
            }
            return chosen;
        };
        m_calendar->show();
        // Calls made while building and showing the widget are discarded.
        m_host.calls.clear();
        return *m_calendar;
    }
    void Save(int y, int m, int d, const QString& title, const STitleColours& colours = {}) {
        SEntryContent content;
        content.entry.title = title;
        content.entry.colours = colours;
        ASSERT_TRUE(m_store->SaveEntry(CDateKey::Day(y, m, d), content));
    }
    QImage Grab() { return m_calendar->grab().toImage(); }
    // The cell's bottom-right pixel: clear of the number, the marker and the current frame.
    QRgb CellPixel(int day) {
        const QRect cell = m_calendar->CellRect(day);
        // Alpha is forced to opaque so that only the colour is compared.
        return Grab().pixel(cell.right(), cell.bottom()) | 0xFF000000u;
    }
    const SItem* Offered(int command) const {
        // The first item with that command in the last popup, or null when it was not offered.
        for (const SItem& item : m_offered) {
            if (item.command == command) return &item;
        }
        return nullptr;
    }
    // At width 264 the middle is 132: x 60 lies in the left half and x 200 in the right, both on
    // row 9 of the title band.
    QPoint YearHalf() const { return {60, 9}; }  // clear of the arrows at width 264
    QPoint MonthHalf() const { return {200, 9}; }

    std::unique_ptr<CDiaryStore> m_store;
    CFakeHost m_host;
    std::unique_ptr<CCalenderCtl> m_calendar;
    int m_choose = 0;  // the command the popup seam chooses
    std::vector<SItem> m_offered;
    // Counts popups shown; tests reset it to check that one click opens exactly one menu.
    int m_menuCount = 0;
};

// Prints a colour as #rrggbb without alpha, so failed comparisons show readable values.
QString Hex(QRgb c) { return QString::asprintf("#%06x", c & 0xFFFFFF); }

// ---- geometry -----------------------------------------------------------------------------

TEST(CalenderCtlColumns, SplitsTheWidthWithTheRemainderToTheRight) {
    // Seven columns whose widths differ by at most one, the extra pixels going to the rightmost
    // ones. 100 = 7 × 14 + 2 gives two 15s at the end, 262 = 7 × 37 + 3 three 38s, and 166 = 7 ×
    // 23 + 5 five 24s. Width 3 leaves four empty columns before three of width 1.
    struct SCase {
        int width;
        std::array<int, 7> columns;
    };
    const SCase cases[] = {
        {7, {1, 1, 1, 1, 1, 1, 1}},
        {13, {1, 2, 2, 2, 2, 2, 2}},
        {100, {14, 14, 14, 14, 14, 15, 15}},
        {262, {37, 37, 37, 37, 38, 38, 38}},  // the open sidebar: 264 − 2
        {166, {23, 23, 24, 24, 24, 24, 24}},  // narrowest calendar: 168 − 2
        {3, {0, 0, 0, 0, 1, 1, 1}},
    };
    for (const SCase& c : cases) {
        // Eight edges bound the seven columns, starting at 0 and ending at the width.
        const std::array<int, 8> edges = CCalenderCtl::ColumnEdges(c.width);
        EXPECT_EQ(edges[0], 0) << c.width;
        EXPECT_EQ(edges[7], c.width) << c.width;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(edges[i + 1] - edges[i], c.columns[i])
                << "width " << c.width << " column " << i;
        }
    }
}

TEST_F(CalenderCtlTest, DaysSitInTheirWeekdayColumnAndSaturdayCountedRow) {
    // Rows count weeks from the month's first day and advance on each Sunday, so a Saturday stays
    // in the row of the days before it.
    struct SCase {
        int year, month, day, column, row;
    };
    const SCase cases[] = {
        {2024, 1, 1, 1, 0},                         // January 2024 starts on a Monday
        {2024, 1, 6, 6, 0},                         // first Saturday: still row 0
        {2024, 1, 7, 0, 1},                         // the Sunday after it opens row 1
        {2024, 1, 31, 3, 4},                        // a Wednesday in the fifth row
        {2024, 6, 1, 6, 0},                         // June 2024 starts on a Saturday ...
        {2024, 6, 2, 0, 1},   {2024, 6, 30, 0, 5},  // ... and needs the sixth row
        {2023, 12, 31, 0, 5}, {2026, 2, 1, 0, 0},   // a Sunday start: February 2026 fills four rows
        {2026, 2, 28, 6, 3},
    };
    for (const SCase& c : cases) {
        CCalenderCtl& cal = Calendar(c.year, c.month);
        // Columns are split over the width less one pixel on each side, which is why cells start
        // at x 1.
        const std::array<int, 8> edges = CCalenderCtl::ColumnEdges(264 - 2);
        const QRect cell = cal.CellRect(c.day);
        const QString where = u"%1-%2-%3"_s.arg(c.year).arg(c.month).arg(c.day);
        // At 96 dpi a cell is 18 high and rows start at y 36. 31 January 2024 (column 3, row 4)
        // gives x = 1 + 111 = 112, y = 36 + 4 × 18 = 108 and width 148 − 111 = 37.
        EXPECT_EQ(cell, QRect(1 + edges[c.column], 36 + 18 * c.row,
                              edges[c.column + 1] - edges[c.column], 18))
            << where.toStdString();
        // Both corners map back to the day, so a cell's hit area includes its top-left and
        // bottom-right pixels.
        EXPECT_EQ(cal.DayAt(cell.topLeft()), c.day) << where.toStdString();
        EXPECT_EQ(cal.DayAt(cell.bottomRight()), c.day) << where.toStdString();
    }
}

TEST_F(CalenderCtlTest, PointsOutsideTheMonthsDaysHitNoDay) {
    // Rows start at 36 and are 18 high, so y 130 falls in the sixth row (126 to 143), which is
    // empty in January 2024. The last column's last pixel is x 262, so x 263 lies past it.
    CCalenderCtl& cal = Calendar(2024, 1);           // Monday start, five rows
    EXPECT_EQ(cal.DayAt({10, 40}), std::nullopt);    // the empty Sunday before the 1st
    EXPECT_EQ(cal.DayAt({100, 30}), std::nullopt);   // weekday header
    EXPECT_EQ(cal.DayAt({100, 5}), std::nullopt);    // title band
    EXPECT_EQ(cal.DayAt({100, 130}), std::nullopt);  // the unused sixth row
    EXPECT_EQ(cal.DayAt({0, 60}), std::nullopt);     // the left margin
    EXPECT_EQ(cal.DayAt({263, 60}), std::nullopt);   // the right margin
    // Days outside 1 to the month's length give an empty rectangle.
    EXPECT_TRUE(cal.CellRect(0).isEmpty());
    EXPECT_TRUE(cal.CellRect(32).isEmpty());
    Calendar(2023, 2);
    EXPECT_TRUE(m_calendar->CellRect(29).isEmpty());  // no 29 February in 2023
}

TEST_F(CalenderCtlTest, GeometryScalesWithTheDpi) {
    // At 144 dpi rows are 27 high and start at y 54, so 30 June (row 5) sits at 54 + 135. The
    // one-pixel left margin stays 1.
    CCalenderCtl& cal = Calendar(2024, 6, 396, 144);
    const std::array<int, 8> edges = CCalenderCtl::ColumnEdges(396 - 2);
    EXPECT_EQ(cal.CellRect(30), QRect(1, 54 + 5 * 27, edges[1], 27));
    EXPECT_EQ(cal.CellRect(1), QRect(1 + edges[6], 54, edges[7] - edges[6], 27));
    // The title band ends before y 27 at this dpi: y 26 still lies in a half, y 27 in none.
    EXPECT_EQ(cal.HalfAt({100, 26}), CCalenderCtl::EHalf::kYear);
    EXPECT_EQ(cal.HalfAt({300, 26}), CCalenderCtl::EHalf::kMonth);
    EXPECT_EQ(cal.HalfAt({300, 27}), CCalenderCtl::EHalf::kNone);
}

TEST_F(CalenderCtlTest, ArrowButtonsSitInTheTitleBand) {
    // Buttons are 25 × 20 scaled, one scaled pixel from the top. The previous-year button sits at
    // the left, the next-year one ends at the middle, 1081 starts at the middle and 1082 ends at
    // the right edge. middle is width / 2 in integer division.
    for (const int dpi : {96, 144}) {
        const int width = CAppSettings::Scaled(264, dpi);
        CCalenderCtl& cal = Calendar(2024, 1, width, dpi);
        const int w = CAppSettings::Scaled(25, dpi), h = CAppSettings::Scaled(20, dpi);
        const int top = CAppSettings::Scaled(1, dpi), middle = width / 2;
        const std::pair<int, QRect> expected[] = {
            {CmdId::CalendarPreviousYear, QRect(CAppSettings::Scaled(1, dpi), top, w, h)},
            {CmdId::CalendarNextYear, QRect(middle - w, top, w, h)},
            {1081, QRect(middle, top, w, h)},
            {1082, QRect(width - w, top, w, h)},
        };
        for (const auto& [command, rect] : expected) {
            // Each button is found by its object name id<command>.
            auto* button = cal.findChild<QToolButton*>(u"id%1"_s.arg(command));
            ASSERT_NE(button, nullptr) << command;
            EXPECT_EQ(button->geometry(), rect) << "dpi " << dpi << " id" << command;
        }
    }
}

// ---- popups -------------------------------------------------------------------------------

TEST(MonthYearMenusTest, YearBaseAndItemsStayWithinTheYearsOfTheDiary) {
    // The year popup's first year is 15 before the shown one, held to 1900..9965 so that its 35
    // years never pass 9999. 2024 gives 2009, 1916 gives 1901, and 1915 or earlier gives 1900.
    // 9980 or later gives 9965, since 9965 + 34 = 9999.
    struct SCase {
        int year, base;
    };
    const SCase cases[] = {{2024, 2009}, {1905, 1900}, {1900, 1900}, {1914, 1900},
                           {1915, 1900}, {1916, 1901}, {9980, 9965}, {9999, 9965}};
    for (const SCase& c : cases) {
        const int base = MonthYearMenus::YearMenuBase(c.year);
        EXPECT_EQ(base, c.base) << c.year;
        const auto& commands = MonthYearMenus::YearCommands();
        // The displayed year has its item, and every item names a year of 1900..9999.
        bool found = false;
        // Every year item must map to a year for this base, and one of them to the shown year
        // itself.
        for (const int command : commands) {
            const std::optional<int> year = MonthYearMenus::YearOfCommand(command, base);
            ASSERT_TRUE(year.has_value()) << c.year << " " << command;
            found = found || *year == c.year;
        }
        EXPECT_TRUE(found) << c.year;
        // The last command is the 35th year, base + 34.
        EXPECT_EQ(MonthYearMenus::YearOfCommand(commands.back(), base), base + 34);
    }
    EXPECT_EQ(MonthYearMenus::YearOfCommand(CmdId::YearItem12, 2009), 2009 + 11);  // the 12th item
    EXPECT_EQ(MonthYearMenus::YearOfCommand(CmdId::YearItem13, 2009), 2009 + 12);  // 32969 is no year item
    EXPECT_EQ(MonthYearMenus::YearOfCommand(32969, 2009), std::nullopt);
    EXPECT_EQ(MonthYearMenus::YearOfCommand(CmdId::YearItem21, 2009), 2009 + 20);
    EXPECT_EQ(MonthYearMenus::YearOfCommand(CmdId::ShowMonth1, 2009), std::nullopt);
    // A year outside 1900..9999 is no year: item 35 from base 9966 and item 1 from base 1899 both
    // give nullopt.
    EXPECT_EQ(MonthYearMenus::YearOfCommand(CmdId::YearItem35, 9966), std::nullopt);  // would be 10000
    EXPECT_EQ(MonthYearMenus::YearOfCommand(CmdId::YearItem1, 1899), std::nullopt);
    EXPECT_EQ(MonthYearMenus::MonthOfCommand(CmdId::ShowMonth1), 1);
    EXPECT_EQ(MonthYearMenus::MonthOfCommand(CmdId::ShowMonth12), 12);
    EXPECT_EQ(MonthYearMenus::MonthOfCommand(32919), std::nullopt);
    EXPECT_EQ(MonthYearMenus::MonthOfCommand(32906), std::nullopt);
}

// A click in the year half opens one popup. The 35 year items each carry their year as caption,
// and only the shown year is checked. m_choose stays 0, so nothing is chosen and the host hears
// nothing.
TEST_F(CalenderCtlTest, YearPopupListsThirtyFiveYearsWithTheDisplayedOneChecked) {
    struct SCase {
        int year, first;
    };
    for (const SCase c : {SCase{2024, 2009}, SCase{1905, 1900}, SCase{9999, 9965}}) {
        CCalenderCtl& cal = Calendar(c.year, 7);
        QTest::mouseClick(&cal, Qt::LeftButton, {}, YearHalf());
        ASSERT_EQ(m_menuCount, 1) << c.year;
        // Reset so that the next case's click is counted alone.
        m_menuCount = 0;
        const auto& commands = MonthYearMenus::YearCommands();
        int checked = 0;
        for (int i = 0; i < 35; ++i) {
            const SItem* item = Offered(commands[std::size_t(i)]);
            ASSERT_NE(item, nullptr) << i;
            // Positions count separators too, so 2 + i means two actions precede the first year
            // item.
            EXPECT_EQ(item->position, 2 + i);
            EXPECT_EQ(item->caption, u"%1年"_s.arg(c.first + i));
            EXPECT_EQ(item->checked, c.first + i == c.year) << c.first + i;
            checked += item->checked;
        }
        EXPECT_EQ(checked, 1) << c.year;
        for (const auto& [command, caption] :
             std::initializer_list<std::pair<int, QString>>{{CmdId::OpenShownYearNote, u"開く(&N)"_s},
                                                            {CmdId::MoveToPreviousYear, u"前年に移動"_s},
                                                            {CmdId::MoveToNextYear, u"翌年に移動"_s},
                                                            {CmdId::MoveToThisYear, u"今年に移動"_s}}) {
            const SItem* item = Offered(command);
            ASSERT_NE(item, nullptr) << command;
            EXPECT_EQ(item->caption, caption);
        }
        EXPECT_TRUE(m_host.calls.isEmpty()) << m_host.calls.join(u';').toStdString();
    }
}

TEST_F(CalenderCtlTest, ChoosingAYearItemShowsThatYear) {
    CCalenderCtl& cal = Calendar(2024, 7);
    // For 2024 the base is 2009, so index 2030 − 2009 = 21 is the item for 2030.
    m_choose = MonthYearMenus::YearCommands()[2030 - 2009];
    QTest::mouseClick(&cal, Qt::LeftButton, {}, YearHalf());
    // Only ShowYear is called, so the month stays 7.
    EXPECT_EQ(m_host.calls, QStringList{u"ShowYear(2030)"_s});
    EXPECT_EQ(m_host.year, 2030);
    EXPECT_EQ(m_host.month, 7);
    // From 1905 the first item is 1900.
    Calendar(1905, 3);
    m_choose = MonthYearMenus::YearCommands()[0];
    QTest::mouseClick(m_calendar.get(), Qt::LeftButton, {}, YearHalf());
    EXPECT_EQ(m_host.calls, QStringList{u"ShowYear(1900)"_s});
}

TEST_F(CalenderCtlTest, MonthPopupChecksTheDisplayedMonth) {
    // The twelve month items sit at positions m + 1, each captioned m月, with only May checked.
    CCalenderCtl& cal = Calendar(2024, 5);
    QTest::mouseClick(&cal, Qt::LeftButton, {}, MonthHalf());
    ASSERT_EQ(m_menuCount, 1);
    for (int m = 1; m <= 12; ++m) {
        const SItem* item = Offered(32906 + m);
        ASSERT_NE(item, nullptr) << m;
        EXPECT_EQ(item->position, m + 1);
        EXPECT_EQ(item->caption, u"%1月"_s.arg(m));
        EXPECT_EQ(item->checked, m == 5) << m;
    }
    for (const auto& [command, caption] :
         std::initializer_list<std::pair<int, QString>>{{CmdId::OpenShownMonthNote, u"開く(&N)"_s},
                                                        {CmdId::MoveToPreviousMonth, u"前月に移動"_s},
                                                        {CmdId::MoveToNextMonth, u"翌月に移動"_s},
                                                        {CmdId::MoveToThisMonth, u"今月に移動"_s},
                                                        {CmdId::ChooseYearMonth, u"年月の指定(&M)"_s}}) {
        const SItem* item = Offered(command);
        ASSERT_NE(item, nullptr) << command;
        EXPECT_EQ(item->caption, caption);
        EXPECT_FALSE(item->checked);
    }
    // Every item carries its number as object name too.
    const auto menu = MonthYearMenus::MakeMonthMenu(5);
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            EXPECT_EQ(a->objectName(), u"id%1"_s.arg(a->data().toInt()));
        }
    }
}

TEST_F(CalenderCtlTest, PopupCommandsReachTheHost) {
    // Each case opens one half's popup on a given shown date, chooses a command and expects
    // exactly these host calls. Moving back from January or on from December calls ShowYear first
    // and then sets the month. A move past 1900 or 9999 makes no call, and command 0 chooses
    // nothing.
    struct SCase {
        const char* name;
        bool yearHalf;
        int year, month, command;
        QStringList calls;
    };
    const SCase cases[] = {
        {"month item", false, 2024, 5, CmdId::ShowMonth9, {u"SetDisplayedMonth(9)"_s}},
        {"previous month from January",
         false,
         2000,
         1,
         CmdId::MoveToPreviousMonth,
         {u"ShowYear(1999)"_s, u"SetDisplayedMonth(12)"_s}},
        {"next month from December",
         false,
         1999,
         12,
         CmdId::MoveToNextMonth,
         {u"ShowYear(2000)"_s, u"SetDisplayedMonth(1)"_s}},
        {"this month", false, 2000, 1, CmdId::MoveToThisMonth, {u"ShowMonth(2024,3,20)"_s}},
        {"year and month dialog", false, 2024, 5, CmdId::ChooseYearMonth, {u"RunDateCommand(32967,2024,5,0)"_s}},
        {"month note", false, 2024, 5, CmdId::OpenShownMonthNote, {u"OpenDiary(2024,5,0,kept)"_s}},
        {"year note", true, 2024, 5, CmdId::OpenShownYearNote, {u"OpenDiary(2024,0,0,kept)"_s}},
        {"previous year", true, 2024, 5, CmdId::MoveToPreviousYear, {u"ShowYear(2023)"_s}},
        {"next year", true, 2024, 5, CmdId::MoveToNextYear, {u"ShowYear(2025)"_s}},
        {"this year", true, 2000, 5, CmdId::MoveToThisYear, {u"ShowYear(2024)"_s}},
        {"previous year at 1900", true, 1900, 5, CmdId::MoveToPreviousYear, {}},
        {"next year at 9999", true, 9999, 5, CmdId::MoveToNextYear, {}},
        {"nothing chosen", true, 2024, 5, 0, {}},
    };
    for (const SCase& c : cases) {
        CCalenderCtl& cal = Calendar(c.year, c.month);
        m_choose = c.command;
        QTest::mouseClick(&cal, Qt::LeftButton, {}, c.yearHalf ? YearHalf() : MonthHalf());
        // A new calendar per case means m_host.calls holds only this case's calls.
        EXPECT_EQ(m_host.calls, c.calls) << c.name << ": " << m_host.calls.join(u';').toStdString();
    }
}

// ---- navigation ---------------------------------------------------------------------------

TEST_F(CalenderCtlTest, ArrowsMoveMonthsAndYearsWithinTheDiarysYears) {
    // The same limits through the arrow buttons. A month arrow crossing a year calls ShowYear and
    // then SetDisplayedMonth; a year arrow calls only ShowYear. Nothing is called when the target
    // would leave 1900..9999. shownYear and shownMonth are the host's state afterwards.
    struct SCase {
        int year, month, arrow;
        QStringList calls;
        int shownYear, shownMonth;
    };
    const SCase cases[] = {
        {2000, 1, CmdId::CalendarPreviousMonth, {u"ShowYear(1999)"_s, u"SetDisplayedMonth(12)"_s}, 1999, 12},
        {1999, 12, CmdId::CalendarNextMonth, {u"ShowYear(2000)"_s, u"SetDisplayedMonth(1)"_s}, 2000, 1},
        {2024, 5, CmdId::CalendarPreviousMonth, {u"SetDisplayedMonth(4)"_s}, 2024, 4},
        {2024, 5, CmdId::CalendarNextMonth, {u"SetDisplayedMonth(6)"_s}, 2024, 6},
        {1900, 1, CmdId::CalendarPreviousMonth, {}, 1900, 1},
        {9999, 12, CmdId::CalendarNextMonth, {}, 9999, 12},
        {2024, 5, CmdId::CalendarPreviousYear, {u"ShowYear(2023)"_s}, 2023, 5},
        {2024, 5, CmdId::CalendarNextYear, {u"ShowYear(2025)"_s}, 2025, 5},
        {1900, 5, CmdId::CalendarPreviousYear, {}, 1900, 5},
        {1901, 5, CmdId::CalendarPreviousYear, {u"ShowYear(1900)"_s}, 1900, 5},
        {9999, 5, CmdId::CalendarNextYear, {}, 9999, 5},
        {9998, 5, CmdId::CalendarNextYear, {u"ShowYear(9999)"_s}, 9999, 5},
    };
    for (const SCase& c : cases) {
        CCalenderCtl& cal = Calendar(c.year, c.month);
        QToolButton* button = cal.ArrowButton(c.arrow);
        ASSERT_NE(button, nullptr) << c.arrow;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(m_host.calls, c.calls) << c.year << "-" << c.month << " " << c.arrow;
        EXPECT_EQ(m_host.year, c.shownYear);
        EXPECT_EQ(m_host.month, c.shownMonth);
    }
}

TEST_F(CalenderCtlTest, ClickBelowTheHeaderWithoutADayMovesByAMonth) {
    // A press and release on one spot with no day beneath moves by a month: back from the upper
    // part, forward from y 72 down. At 96 dpi y 72 is the top of row 2 (36 + 2 × 18), so y 71
    // gives April and y 72 June. A release 2 px away, or a click on the weekday header, does
    // nothing.
    struct SCase {
        const char* name;
        QPoint press, release;
        QStringList calls;
    };
    const SCase cases[] = {
        {"empty cell before the 1st", {10, 40}, {10, 40}, {u"SetDisplayedMonth(4)"_s}},
        {"left margin just above 72", {0, 71}, {0, 71}, {u"SetDisplayedMonth(4)"_s}},
        {"left margin at 72", {0, 72}, {0, 72}, {u"SetDisplayedMonth(6)"_s}},
        {"empty cell after the 31st", {240, 125}, {240, 125}, {u"SetDisplayedMonth(6)"_s}},
        {"below the sixth row", {100, 147}, {100, 147}, {u"SetDisplayedMonth(6)"_s}},
        {"released elsewhere", {10, 40}, {12, 40}, {}},
        {"weekday header", {100, 30}, {100, 30}, {}},
    };
    for (const SCase& c : cases) {
        // May 2024 starts on a Wednesday and ends on a Friday: empty cells in rows 0 and 4.
        CCalenderCtl& cal = Calendar(2024, 5);
        // Each case's press point must hit no day, since a press on a day opens it instead.
        ASSERT_FALSE(cal.DayAt(c.press).has_value()) << c.name;
        QTest::mousePress(&cal, Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(&cal, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(m_host.calls, c.calls) << c.name << ": " << m_host.calls.join(u';').toStdString();
    }
}

// ---- opening ------------------------------------------------------------------------------

TEST_F(CalenderCtlTest, PressOpensTheDayAndDoubleClickKeepsIt) {
    // A press alone opens the day without keeping it and selects it.
    CCalenderCtl& cal = Calendar(2024, 1);
    const QPoint cell = cal.CellRect(15).center();
    QTest::mousePress(&cal, Qt::LeftButton, {}, cell);
    EXPECT_EQ(m_host.calls, QStringList{u"OpenDiary(2024,1,15,not kept)"_s});
    EXPECT_EQ(cal.SelectedDay(), QDate(2024, 1, 15));
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, cell);
    EXPECT_EQ(m_host.calls.size(), 1);  // a release on a day does not change the month

    m_host.calls.clear();
    // A double click ends with the day opened and kept, and the month never changes on the way.
    QTest::mouseDClick(&cal, Qt::LeftButton, {}, cal.CellRect(20).center());
    ASSERT_FALSE(m_host.calls.isEmpty());
    EXPECT_EQ(m_host.calls.last(), u"OpenDiary(2024,1,20,kept)"_s);
    EXPECT_FALSE(m_host.calls.join(u';').contains(u"SetDisplayedMonth"_s));
}

TEST_F(CalenderCtlTest, DoubleClickOnTheTitleBandOpensTheMonthNote) {
    // A double click in either half of the title band opens the shown month's note, day 0, kept.
    for (const QPoint where : {YearHalf(), MonthHalf()}) {
        CCalenderCtl& cal = Calendar(2024, 8);
        QTest::mouseDClick(&cal, Qt::LeftButton, {}, where);
        ASSERT_FALSE(m_host.calls.isEmpty());
        EXPECT_EQ(m_host.calls.last(), u"OpenDiary(2024,8,0,kept)"_s);
    }
}

// ---- painting -----------------------------------------------------------------------------

TEST_F(CalenderCtlTest, WeekendAndHolidayCellsTakeTheirColours) {
    // January 2024: 7th a Sunday, 13th and 20th Saturdays, 10th a Wednesday.
    m_host.holidays = {{QDate(2024, 1, 7), u"日曜祝日"_s},
                       {QDate(2024, 1, 13), u"土曜祝日"_s},
                       {QDate(2024, 1, 10), u"平日祝日"_s}};
    // Sundays and holidays, a holiday Saturday included, always take the holiday colour. A plain
    // Saturday takes the Saturday colour only while etcEnableSaturdayColor is 1, and the plain
    // background otherwise.
    struct SCase {
        int day;
        QRgb withSaturdayColour, withoutSaturdayColour;
    };
    const QRgb holiday = CCalenderCtl::kHolidayCell, saturday = CCalenderCtl::kSaturdayCell,
               white = CCalenderCtl::kBackground;
    const SCase cases[] = {
        {7, holiday, holiday},   // Sunday holiday
        {13, holiday, holiday},  // Saturday holiday, whatever the setting
        {10, holiday, holiday},  // weekday holiday
        {14, holiday, holiday},  // plain Sunday
        {20, saturday, white},   // plain Saturday
        {9, white, white},       // plain Tuesday
    };
    for (const int setting : {1, 0}) {
        // Set before Calendar(), since each call builds a new widget against the host's current
        // state.
        m_host.settings.etcEnableSaturdayColor = setting;
        Calendar(2024, 1);
        for (const SCase& c : cases) {
            const QRgb expected = setting == 1 ? c.withSaturdayColour : c.withoutSaturdayColour;
            EXPECT_EQ(Hex(CellPixel(c.day)), Hex(expected))
                << "day " << c.day << " setting " << setting;
        }
    }
}

TEST_F(CalenderCtlTest, TodayAndTheClickedCellAreTinted) {
    Save(2024, 1, 16, u"own"_s,
         STitleColours{0x000000FF, true, 0x00C0FFA0, 0, true});  // bg RGB(160,255,192)
    struct SCase {
        const char* name;
        QDate today;
        int day;
        bool click;
        QRgb expected;
    };
    // Clicking takes 25 off the red channel of the colour the cell would have: a weekday goes 255
    // → 230, the own background 160 → 135, and today's tint 215 → 190. Today's tint is not drawn
    // over a cell with its own background, and a today in February leaves January's 9th white.
    const SCase cases[] = {
        {"today on a weekday", {2024, 1, 9}, 9, false, qRgb(215, 215, 255)},
        {"today on a Sunday", {2024, 1, 14}, 14, false, qRgb(215, 190, 230)},
        {"not today", {2024, 1, 9}, 10, false, qRgb(255, 255, 255)},
        {"today in another month", {2024, 2, 9}, 9, false, qRgb(255, 255, 255)},
        {"today with its own background", {2024, 1, 16}, 16, false, qRgb(160, 255, 192)},
        {"clicked weekday", {2024, 3, 1}, 11, true, qRgb(230, 255, 255)},
        {"clicked own background", {2024, 3, 1}, 16, true, qRgb(135, 255, 192)},
        {"clicked today", {2024, 1, 9}, 9, true, qRgb(190, 215, 255)},
    };
    for (const SCase& c : cases) {
        // Today is set before the widget is built. The clicked cases put today in March, so no
        // January cell is today.
        m_host.today = c.today;
        CCalenderCtl& cal = Calendar(2024, 1);
        if (c.click) QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(c.day).center());
        EXPECT_EQ(Hex(CellPixel(c.day)), Hex(c.expected)) << c.name;
    }
}

TEST_F(CalenderCtlTest, BlinkingDaysInvertOrHideTheirNumberInTheOffPhase) {
    // The fourth value, 2 here and 1 for the 10th, chooses between the two blink effects checked
    // below. The inverted off phase turns (255, 255, 128) into (0, 0, 127), each channel 255 minus
    // its value; the hidden one keeps the background and draws no number.
    Save(2024, 1, 9, u"inverted"_s,
         STitleColours{0, true, 0x0080FFFF, 2, true});  // RGB(255,255,128)
    Save(2024, 1, 10, u"hidden"_s, STitleColours{0, true, 0x0080FFFF, 1, true});
    // Counts pixels that differ from the cell's bottom-right colour, starting 7 px in from the
    // top-left to stay clear of the marker. A drawn number gives a positive count.
    const auto numberPixels = [this](int day) {
        const QImage image = Grab();
        const QRect cell = m_calendar->CellRect(day);
        const QRgb background = image.pixel(cell.bottomRight());
        int count = 0;
        for (int y = cell.top() + 7; y < cell.bottom(); ++y) {  // below the marker
            for (int x = cell.left() + 7; x < cell.right(); ++x)
                count += image.pixel(x, y) != background;
        }
        return count;
    };
    m_host.blinkOn = true;
    Calendar(2024, 1);
    EXPECT_EQ(Hex(CellPixel(9)), Hex(qRgb(255, 255, 128)));
    EXPECT_GT(numberPixels(10), 0);
    m_host.blinkOn = false;
    // Refresh repaints with the host's new phase without building a new widget.
    m_calendar->Refresh();
    EXPECT_EQ(Hex(CellPixel(9)), Hex(qRgb(0, 0, 127)));
    EXPECT_GT(numberPixels(9), 0);
    EXPECT_EQ(Hex(CellPixel(10)), Hex(qRgb(255, 255, 128)));
    EXPECT_EQ(numberPixels(10), 0);
}

TEST_F(CalenderCtlTest, MarkersShowContentButNotColoursAlone) {
    Save(2024, 1, 9, u"title"_s);
    // An entry with colours but an empty title, which must get no marker.
    Save(2024, 1, 10, QString(), STitleColours{0, true, 0x00FFC0C0, 0, true});  // colours only
    SEntryContent monthNote;
    monthNote.entry.title = u"month"_s;
    ASSERT_TRUE(m_store->SaveEntry(CDateKey::Month(2024, 1), monthNote));
    struct SCase {
        int year, month;
        QPoint point;  // relative to the cell of day 9 / 10, or absolute for the title band
        int day;
        bool marked;
    };
    const SCase cases[] = {
        {2024, 1, {1, 1}, 9, true},    {2024, 1, {1, 1}, 10, false}, {2024, 1, {1, 1}, 11, false},
        {2024, 1, {132, 0}, 0, true},   // the month half: January has a note
        {2024, 2, {132, 0}, 0, false},  // February has none
        {2024, 1, {0, 1}, 0, false},    // no year note
    };
    for (const SCase& c : cases) {
        CCalenderCtl& cal = Calendar(c.year, c.month);
        // Day cases are offset from the cell's top-left. Day 0 cases use the point as it stands,
        // in the title band.
        const QPoint at = c.day ? cal.CellRect(c.day).topLeft() + c.point : c.point;
        const QRgb pixel = Grab().pixel(at) | 0xFF000000u;
        EXPECT_EQ(pixel == CCalenderCtl::kMarker, c.marked)
            << c.year << "-" << c.month << " day " << c.day << " " << Hex(pixel).toStdString();
    }
}

TEST_F(CalenderCtlTest, TitleBandStripesFollowTheMonthAndTheHover) {
    // At x 158 in the month half, the stripe at y 0 and y 17 depends on the month. The year half
    // at x 27 shows kYearHalf while it is not hovered.
    struct SCase {
        int month;
        int y;
        QRgb stripe;
    };
    const SCase cases[] = {{1, 0, qRgb(255, 255, 191)},
                           {1, 17, qRgb(255, 255, 251)},
                           {2, 0, qRgb(191, 255, 191)},
                           {2, 17, qRgb(251, 255, 251)}};
    for (const SCase& c : cases) {
        Calendar(2024, c.month);
        const QImage image = Grab();
        EXPECT_EQ(Hex(image.pixel(132 + 26, c.y)), Hex(c.stripe)) << c.month << " " << c.y;
        EXPECT_EQ(Hex(image.pixel(27, c.y)), Hex(CCalenderCtl::kYearHalf));
    }
    CCalenderCtl& cal = Calendar(2024, 1);
    // Hovering paints the hovered half with kHoverHalf, and moving to the month half gives the
    // year half its own colour back.
    QTest::mouseMove(&cal, YearHalf());
    EXPECT_EQ(cal.HoverHalf(), CCalenderCtl::EHalf::kYear);
    EXPECT_EQ(Hex(Grab().pixel(27, 17)), Hex(CCalenderCtl::kHoverHalf));
    QTest::mouseMove(&cal, MonthHalf());
    EXPECT_EQ(cal.HoverHalf(), CCalenderCtl::EHalf::kMonth);
    EXPECT_EQ(Hex(Grab().pixel(132 + 26, 0)), Hex(CCalenderCtl::kHoverHalf));
    EXPECT_EQ(Hex(Grab().pixel(27, 17)), Hex(CCalenderCtl::kYearHalf));
}

TEST_F(CalenderCtlTest, CurrentEntryIsFramed) {
    // The host's current entry is framed: along the cell's second pixel row, more than a fifth of
    // the width is dark (red below 128). That is over 7 of 37 pixels here, while the next cell has
    // none.
    m_host.current = QDate(2024, 1, 9);
    CCalenderCtl& cal = Calendar(2024, 1);
    const QRect cell = cal.CellRect(9);
    const QImage image = Grab();
    int dark = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        dark += qRed(image.pixel(x, cell.top() + 1)) < 128;
    EXPECT_GT(dark, cell.width() / 5);
    const QRect other = cal.CellRect(10);
    int otherDark = 0;
    for (int x = other.left(); x <= other.right(); ++x)
        otherDark += qRed(image.pixel(x, other.top() + 1)) < 128;
    EXPECT_EQ(otherDark, 0);
}

// ---- tooltips -----------------------------------------------------------------------------

TEST_F(CalenderCtlTest, TooltipsJoinTitleAndHolidayName) {
    // A tooltip is the title and the holiday name joined by \r\n. With no holiday the separator
    // still follows the title; with no title it is the holiday name alone; with neither it is
    // empty.
    Save(2024, 1, 1, u"初詣"_s);
    Save(2024, 1, 2, u"仕事始め"_s);
    m_host.holidays = {{QDate(2024, 1, 1), u"元日"_s}, {QDate(2024, 1, 8), u"成人の日"_s}};
    CCalenderCtl& cal = Calendar(2024, 1);
    EXPECT_EQ(cal.ToolTipOf(1), u"初詣\r\n元日"_s);
    EXPECT_EQ(cal.ToolTipOf(8), u"成人の日"_s);
    EXPECT_EQ(cal.ToolTipOf(2), u"仕事始め\r\n"_s);
    EXPECT_EQ(cal.ToolTipOf(3), QString());
    // The tooltip event shows the cell's text.
    QHelpEvent help(QEvent::ToolTip, cal.CellRect(1).center(),
                    cal.mapToGlobal(cal.CellRect(1).center()));
    // The ToolTip event must show the same text; hideText keeps it from lasting into the next
    // test.
    QApplication::sendEvent(&cal, &help);
    EXPECT_EQ(QToolTip::text(), u"初詣\r\n元日"_s);
    QToolTip::hideText();
}

// ---- context menus ------------------------------------------------------------------------

TEST_F(CalenderCtlTest, RightClicksRunTheDateMenusCommandsForTheirDate) {
    // Each right-click opens the date menu for what lies under it, and the seam picks the given
    // command. The host then gets one RunDateCommand with the day itself, the shown month with day
    // 0, or the shown year with month and day 0.
    struct SCase {
        const char* name;
        QPoint where;  // (0, 0): the centre of day 15
        int command;
        QString call;
    };
    const SCase cases[] = {
        {"day", {}, CmdId::OpenDay, u"RunDateCommand(32780,2024,1,15)"_s},
        {"month half", MonthHalf(), CmdId::OpenMonthNote, u"RunDateCommand(32808,2024,1,0)"_s},
        {"year half", YearHalf(), CmdId::OpenYearNote, u"RunDateCommand(32810,2024,0,0)"_s},
    };
    for (const SCase& c : cases) {
        CCalenderCtl& cal = Calendar(2024, 1);
        // A null point stands for the centre of day 15.
        const QPoint where = c.where.isNull() ? cal.CellRect(15).center() : c.where;
        m_choose = c.command;
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, cal.mapToGlobal(where));
        QApplication::sendEvent(&cal, &event);
        EXPECT_NE(Offered(c.command), nullptr) << c.name;
        EXPECT_EQ(m_host.calls, QStringList{c.call})
            << c.name << ": " << m_host.calls.join(u';').toStdString();
    }
}

TEST_F(CalenderCtlTest, DayMenuDropsMoveToTodayAndExitAndFollowsTheStoreState) {
    // Only the 15th has a note, so its menu offers removal while the 16th offers attaching, each
    // offering just one of the two.
    m_host.sticky = {{2024, 1, 15}};
    for (const bool readOnly : {false, true}) {
        // Set before each calendar is built. DeleteEntry and the note item are disabled only in
        // the read-only pass.
        m_host.readOnly = readOnly;
        CCalenderCtl& cal = Calendar(2024, 1);
        for (const int day : {15, 16}) {
            const QPoint where = cal.CellRect(day).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, where, cal.mapToGlobal(where));
            // Each menu replaces m_offered, so the checks below see only this day's menu.
            QApplication::sendEvent(&cal, &event);
            const std::string name = "day " + std::to_string(day) + (readOnly ? " read-only" : "");
            EXPECT_EQ(Offered(CmdId::MoveToToday), nullptr) << name;  // 今日に移動
            EXPECT_EQ(Offered(CmdId::Exit), nullptr) << name;  // ルミヴェインの終了(&X)
            ASSERT_NE(Offered(CmdId::OpenDay), nullptr) << name;
            ASSERT_NE(Offered(CmdId::DeleteEntry), nullptr) << name;
            EXPECT_EQ(Offered(CmdId::DeleteEntry)->enabled, !readOnly) << name;
            const int shown = day == 15 ? CmdId::RemoveStickyNote : CmdId::AttachStickyNote;  // 付箋を剥がす / 付箋を貼る
            const int hidden = day == 15 ? CmdId::AttachStickyNote : CmdId::RemoveStickyNote;
            ASSERT_NE(Offered(shown), nullptr) << name;
            // Usable while the store is writable.
            EXPECT_EQ(Offered(shown)->enabled, !readOnly) << name;
            EXPECT_EQ(Offered(hidden), nullptr) << name;
        }
    }
}

}  // namespace
