// The sidebar's commands in the running program, by number through the main frame's router:
// the year and month commands of the calendar, its popups and the sidebar (their state at the
// limits of the diary's years and where they leave the calendar and the day list), the
// year-and-month dialog, and "サイドバーをこの日に移動" from a diary window's menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>

#include "core/resources/commandids.h"
#include "shell/common/commandtable.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivaneview.h"
#include "shell/sidebar/daybar.h"
#include "shell/sidebar/daywnd.h"
#include "tests/support/shellfixture.h"

namespace {

class SidebarCommandsTest : public RunningAppFixture {
protected:
    void StartBar() {
        StartRunning({}, QSize(1000, 760));
        ASSERT_TRUE(m_app);
        m_bar = Frame().SideBar()->findChild<CDayBar*>();
        ASSERT_TRUE(m_bar);
    }
    // The first and the last row wholly in view, as (month, day).
    std::pair<int, int> DayInView(bool last) const {
        const CDayWnd& list = *m_bar->DayList();
        const int rh = list.RowHeight();
        const int rows = int(m_bar->Index().Rows().size());
        const int row = last ? std::min((list.Position() + list.height()) / rh, rows) - 1
                             : (list.Position() + rh - 1) / rh;
        const SDayRow& r = m_bar->Index().Rows()[std::size_t(row)];
        return {r.month, r.day};
    }
    QAction* Action(int command) { return Frame().Commands().Action(command); }

    CDayBar* m_bar = nullptr;
};

// Where a command leaves the list.
enum class EPlace {
    kUnchecked,
    kMonthAtTop,   // the displayed month's first row at the top
    kTodayLast,    // today's row (2026-12-13 on the fixture's clock) the last in view
};

// Each command is wired, enabled or disabled by the limits of the diary's years (1900..9999),
// and moves the calendar and the list together.
TEST_F(SidebarCommandsTest, YearAndMonthCommandsRunByNumberWithinTheDiarysYears) {
    StartBar();
    struct SCase {
        const char* name;
        int command;
        int fromYear, fromMonth;
        bool enabled;
        int year, month;
        EPlace place;
    };
    const SCase cases[] = {
        {"前年に移動(&P)", CmdId::SidebarPreviousYear, 2019, 7, true, 2018, 7, EPlace::kUnchecked},
        {"前年に移動(&P) at 1900", CmdId::SidebarPreviousYear, 1900, 7, false, 1900, 7, EPlace::kUnchecked},
        {"next year (59416)", CmdId::SidebarNextYear, 2019, 7, true, 2020, 7, EPlace::kUnchecked},
        {"next year (59416) at 9999", CmdId::SidebarNextYear, 9999, 7, false, 9999, 7, EPlace::kUnchecked},
        {"今年", CmdId::ThisYear, 2019, 7, true, 2026, 7, EPlace::kUnchecked},
        {"今月", CmdId::ThisMonth, 2019, 7, true, 2026, 12, EPlace::kTodayLast},
        {"今年に移動", CmdId::MoveToThisYear, 2019, 7, true, 2026, 7, EPlace::kUnchecked},
        {"今月に移動", CmdId::MoveToThisMonth, 2019, 7, true, 2026, 12, EPlace::kTodayLast},
        {"year menu's 前年に移動 at 1900", CmdId::MoveToPreviousYear, 1900, 3, false, 1900, 3, EPlace::kUnchecked},
        {"year menu's 翌年に移動", CmdId::MoveToNextYear, 2019, 3, true, 2020, 3, EPlace::kUnchecked},
        {"calendar's previous year at 1901", CmdId::CalendarPreviousYear, 1901, 3, true, 1900, 3, EPlace::kUnchecked},
        {"calendar's next year at 9999", CmdId::CalendarNextYear, 9999, 3, false, 9999, 3, EPlace::kUnchecked},
        {"前月に移動 from January", CmdId::MoveToPreviousMonth, 2000, 1, true, 1999, 12, EPlace::kMonthAtTop},
        {"前月に移動 in January 1900", CmdId::MoveToPreviousMonth, 1900, 1, false, 1900, 1, EPlace::kUnchecked},
        {"calendar's previous month in January 1900", CmdId::CalendarPreviousMonth, 1900, 1, false, 1900, 1, EPlace::kUnchecked},
        {"翌月に移動 in December 9999", CmdId::MoveToNextMonth, 9999, 12, false, 9999, 12, EPlace::kUnchecked},
        {"calendar's next month", CmdId::CalendarNextMonth, 2019, 7, true, 2019, 8, EPlace::kMonthAtTop},
        {"4月", CmdId::ShowMonth4, 2019, 7, true, 2019, 4, EPlace::kMonthAtTop},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_bar->ShowMonth(c.fromYear, c.fromMonth, 15);
        Frame().UpdateCommandStates();
        QAction* action = Action(c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), c.enabled);
        EXPECT_EQ(Frame().RunCommand(c.command), c.enabled);
        EXPECT_EQ(m_bar->DisplayedYear(), c.year);
        EXPECT_EQ(m_bar->Index().Year(), c.year);
        EXPECT_EQ(m_bar->DisplayedMonth(), c.month);
        if (c.place == EPlace::kMonthAtTop) {
            EXPECT_EQ(DayInView(false), std::pair(c.month, 1));
        }
        if (c.place == EPlace::kTodayLast) {
            EXPECT_EQ(DayInView(true), std::pair(12, 13));
        }
    }
}

// "年月の指定": the dialog starts on the displayed year and month; the chosen month's first
// row comes to the top of the list, also when it is the month already displayed.
TEST_F(SidebarCommandsTest, YearMonthDialogPutsTheChosenMonthsFirstRowAtTheTop) {
    StartBar();
    struct SCase {
        const char* name;
        int year, month;
    };
    const SCase cases[] = {{"another year", 2019, 4}, {"the displayed month", 2026, 12}, {"January", 2024, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_bar->ShowMonth(2026, 12, 13);
        m_dialogs->yearMonths = {CDateCaption::SDate{c.year, c.month, 0}};
        m_dialogs->yearMonthsShown.clear();
        Frame().UpdateCommandStates();
        EXPECT_TRUE(Action(CmdId::ChooseYearMonth)->isEnabled());
        ASSERT_TRUE(Frame().RunCommand(CmdId::ChooseYearMonth));
        ASSERT_EQ(m_dialogs->yearMonthsShown.size(), 1u);
        EXPECT_EQ(m_dialogs->yearMonthsShown[0], (CDateCaption::SDate{2026, 12, 0}));
        EXPECT_EQ(m_bar->DisplayedYear(), c.year);
        EXPECT_EQ(m_bar->DisplayedMonth(), c.month);
        EXPECT_EQ(DayInView(false), std::pair(c.month, 1));
    }
}

// "サイドバーをこの日に移動" from the body's menu, the tab's menu and by number moves the
// sidebar to the date of the active diary window: a day's row the last in view, a month
// note's first day, a year note's January; without a diary window it is disabled.
TEST_F(SidebarCommandsTest, SidebarToEntryMovesTheSidebarToTheActiveDiarysDate) {
    StartBar();
    enum class EWay { kBodyMenu, kTabMenu, kNumber };
    struct SDate {
        int year, month, day;
        int shownMonth;
        std::pair<int, int> lastInView;
    };
    const SDate dates[] = {{2019, 7, 15, 7, {7, 15}}, {2018, 3, 0, 3, {3, 1}}, {2017, 0, 0, 1, {0, 0}}};
    auto trigger = [](QMenu& menu) {
        for (QAction* a : menu.actions()) {
            if (a->isSeparator() || a->data().toInt() != CmdId::SidebarToEntry) continue;
            EXPECT_TRUE(a->isEnabled());
            a->trigger();
            return true;
        }
        return false;
    };
    for (const SDate& d : dates) {
        for (const EWay way : {EWay::kBodyMenu, EWay::kTabMenu, EWay::kNumber}) {
            SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day << " way " << int(way));
            ASSERT_TRUE(Frame().OpenDiary(d.year, d.month, d.day, true));
            Flush();
            CChildFrame* w = m_app->Documents()->Find(d.year, d.month, d.day);
            ASSERT_TRUE(w);
            m_bar->ShowMonth(2026, 12, 13);
            Frame().UpdateCommandStates();
            EXPECT_TRUE(Action(CmdId::SidebarToEntry)->isEnabled());
            switch (way) {
                case EWay::kBodyMenu: {
                    const auto menu = w->View().MakeContextMenu();
                    EXPECT_TRUE(trigger(*menu));
                    break;
                }
                case EWay::kTabMenu: {
                    const auto menu = w->Header().MakeTabMenu(m_app->Tabs().Find(d.year, d.month, d.day));
                    EXPECT_TRUE(trigger(*menu));
                    break;
                }
                case EWay::kNumber:
                    EXPECT_TRUE(Frame().RunCommand(CmdId::SidebarToEntry));
                    break;
            }
            EXPECT_EQ(m_bar->DisplayedYear(), d.year);
            EXPECT_EQ(m_bar->Index().Year(), d.year);
            EXPECT_EQ(m_bar->DisplayedMonth(), d.shownMonth);
            if (d.month == 0) {
                EXPECT_EQ(m_bar->DayList()->Position(), 0);
            } else {
                EXPECT_EQ(DayInView(true), d.lastInView);
            }
        }
    }

    ASSERT_TRUE(Frame().CloseAllDiaries());
    Flush();
    m_bar->ShowMonth(2026, 12, 13);
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Action(CmdId::SidebarToEntry)->isEnabled());
    EXPECT_FALSE(Frame().RunCommand(CmdId::SidebarToEntry));
    EXPECT_EQ(m_bar->DisplayedYear(), 2026);
}

}  // namespace
