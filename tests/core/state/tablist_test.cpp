// The tab list: captions, widths at several screen densities, the 100-tab limit, and the
// active and first visible tabs through removal and reordering.
#include "core/state/tablist.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TabList, CaptionShowsTheDateOrTheStickyNote) {
    struct SCase {
        int year, month, day;
        bool withWeekday;
        std::optional<QString> note;
        QString caption;
    };
    const QString thirty = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"_s;
    ASSERT_EQ(thirty.size(), 30);
    const SCase cases[] = {
        {2024, 1, 5, true, {}, u"2024年01月05日(金)"_s},
        {2024, 1, 5, false, {}, u"2024年01月05日"_s},
        {2024, 1, 0, true, {}, u"2024年01月"_s},
        {2024, 1, 0, false, {}, u"2024年01月"_s},
        {2024, 0, 0, true, {}, u"2024年"_s},
        {987, 6, 0, false, {}, u"0987年06月"_s},
        {2024, 1, 5, true, thirty, thirty.left(20)},
        {2024, 1, 0, false, u"短いメモ"_s, u"短いメモ"_s},
        {2024, 1, 5, true, thirty.left(20), thirty.left(20)},
        {2024, 1, 5, true, u""_s, u""_s},
        // A pair the cut would split is left out whole.
        {2024, 1, 5, true, thirty.left(19) + u"😀😀"_s, thirty.left(19)},
        {2024, 1, 5, true, thirty.left(18) + u"😀😀"_s, thirty.left(18) + u"😀"_s},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(CTabList::TabCaption(c.year, c.month, c.day, c.withWeekday, c.note), c.caption);
    }
}

TEST(TabList, WidthHoldsTheTextBetweenTheNarrowestAndWidestBox) {
    struct SCase {
        int textWidth, dpi, width;
    };
    const SCase cases[] = {
        // 96 dpi: margins 8 + 10, box 24..192, close button 14.
        {0, 96, 24 + 14},
        {6, 96, 24 + 14},
        {7, 96, 25 + 14},
        {100, 96, 118 + 14},
        {174, 96, 192 + 14},
        {175, 96, 192 + 14},
        {1000, 96, 192 + 14},
        // 144 dpi: margins 12 + 15, box 36..288, close button 21.
        {0, 144, 36 + 21},
        {100, 144, 127 + 21},
        {1000, 144, 288 + 21},
        // 130 dpi: each constant is scaled and cut by itself: margins 10 + 13 (not 24 for
        // the sum of 18), box 32..260, close button 18.
        {50, 130, 73 + 18},
        {0, 130, 32 + 18},
        {1000, 130, 260 + 18},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CTabList::TabWidth(c.textWidth, c.dpi), c.width)
            << c.textWidth << " at " << c.dpi;
}

TEST(TabList, RecomputeSetsEveryCaptionAndWidth) {
    CTabList tabs;
    tabs.Add(2024, 1, 5);
    tabs.Add(2024, 1, 0);
    tabs.Add(2023, 0, 0);
    tabs.At(1).pinned = true;
    int calls = 0;
    tabs.RecomputeTabCaptions(
        [&calls](const STab& t) {
            ++calls;
            return CTabList::TabCaption(t.year, t.month, t.day, true, std::nullopt);
        },
        [](const QString& text) { return int(text.size()) * 10; }, 96);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(tabs.At(0).caption, u"2024年01月05日(金)"_s);
    EXPECT_EQ(tabs.At(0).width, 14 * 10 + 18 + 14);
    EXPECT_EQ(tabs.At(1).caption, u"2024年01月"_s);
    EXPECT_EQ(tabs.At(1).width, 8 * 10 + 18 + 14);
    EXPECT_EQ(tabs.At(2).caption, u"2023年"_s);
    EXPECT_EQ(tabs.At(2).width, 5 * 10 + 18 + 14);
    EXPECT_TRUE(tabs.At(1).pinned);
}

TEST(TabList, TabsAreFoundByDateAndLimitedToAHundred) {
    CTabList tabs;
    EXPECT_EQ(tabs.Active(), -1);
    EXPECT_EQ(tabs.Find(2024, 1, 1), -1);
    for (int i = 0; i < CTabList::kMaxTabs; ++i)
        ASSERT_EQ(tabs.Add(2024, 1 + i / 28, 1 + i % 28), i);
    EXPECT_EQ(tabs.Count(), 100);
    EXPECT_EQ(tabs.Add(2025, 1, 1), -1);
    EXPECT_EQ(tabs.Count(), 100);
    EXPECT_EQ(tabs.Find(2025, 1, 1), -1);
    EXPECT_EQ(tabs.Active(), 0);

    EXPECT_EQ(tabs.Find(2024, 1, 1), 0);
    EXPECT_EQ(tabs.Find(2024, 2, 1), 28);
    EXPECT_EQ(tabs.Find(2024, 4, 16), 99);
    // Day, month and year notes of the same month are different tabs.
    CTabList notes;
    notes.Add(2024, 1, 1);
    notes.Add(2024, 1, 0);
    notes.Add(2024, 0, 0);
    EXPECT_EQ(notes.Find(2024, 1, 0), 1);
    EXPECT_EQ(notes.Find(2024, 0, 0), 2);
    EXPECT_EQ(notes.Find(2024, 0, 1), -1);

    // Removing one makes room again.
    tabs.Remove(5);
    EXPECT_EQ(tabs.Add(2025, 1, 1), 99);
    EXPECT_EQ(tabs.At(99).year, 2025);
}

// Five tabs on days 1..5, with the active and first visible tab set.
CTabList FiveTabs(int active, int firstVisible) {
    CTabList tabs;
    for (int day = 1; day <= 5; ++day) tabs.Add(2024, 1, day);
    tabs.SetActive(active);
    tabs.SetFirstVisible(firstVisible);
    return tabs;
}

std::vector<int> Days(const CTabList& tabs) {
    std::vector<int> days;
    for (int i = 0; i < tabs.Count(); ++i) days.push_back(tabs.At(i).day);
    return days;
}

TEST(TabList, RemoveKeepsTheActiveTab) {
    struct SCase {
        int active, first, remove;
        int activeDay;  // the day of the active tab afterwards
        int firstDay;   // the day of the first visible tab afterwards
    };
    const SCase cases[] = {
        {3, 1, 0, 4, 2},  // a tab before both: they move back with their tabs
        {1, 1, 3, 2, 2},  // a tab after both: nothing moves
        {2, 0, 2, 4, 1},  // the active tab: the next one takes over
        {4, 0, 4, 4, 1},  // the active last tab: the new last one takes over
        {0, 4, 4, 1, 4},  // the first visible last tab: the new last one is first visible
        {0, 2, 2, 1, 4},  // the first visible tab: the next one is first visible
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "active " << c.active << " first " << c.first << " remove " << c.remove);
        CTabList tabs = FiveTabs(c.active, c.first);
        tabs.Remove(c.remove);
        ASSERT_EQ(tabs.Count(), 4);
        EXPECT_EQ(tabs.At(tabs.Active()).day, c.activeDay);
        EXPECT_EQ(tabs.At(tabs.FirstVisible()).day, c.firstDay);
    }

    CTabList tabs = FiveTabs(2, 3);
    while (tabs.Count() > 1) tabs.Remove(0);
    EXPECT_EQ(tabs.Active(), 0);
    EXPECT_EQ(tabs.FirstVisible(), 0);
    tabs.Remove(0);
    EXPECT_EQ(tabs.Count(), 0);
    EXPECT_EQ(tabs.Active(), -1);
    EXPECT_EQ(tabs.FirstVisible(), 0);
    EXPECT_EQ(tabs.Add(2024, 1, 1), 0);
    EXPECT_EQ(tabs.Active(), 0);
}

TEST(TabList, MoveReordersAndTheActiveTabFollows) {
    // The strip does not scroll: the first visible index stays where it was.
    struct SCase {
        int active, first, from, to;
        std::vector<int> days;
        int activeDay, firstDay;
    };
    const SCase cases[] = {
        {1, 0, 1, 3, {1, 3, 4, 2, 5}, 2, 1},  // the active tab dragged right
        {3, 0, 3, 0, {4, 1, 2, 3, 5}, 4, 4},  // the active tab dragged to the front
        {2, 0, 0, 4, {2, 3, 4, 5, 1}, 3, 2},  // another tab dragged past it
        {2, 0, 4, 0, {5, 1, 2, 3, 4}, 3, 5},  // another tab dragged before it
        {2, 1, 3, 4, {1, 2, 3, 5, 4}, 3, 2},  // behind it: nothing of it moves
        {2, 3, 2, 2, {1, 2, 3, 4, 5}, 3, 4},  // onto itself
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "active " << c.active << " move " << c.from << " to " << c.to);
        CTabList tabs = FiveTabs(c.active, c.first);
        tabs.Move(c.from, c.to);
        EXPECT_EQ(Days(tabs), c.days);
        EXPECT_EQ(tabs.At(tabs.Active()).day, c.activeDay);
        EXPECT_EQ(tabs.At(tabs.FirstVisible()).day, c.firstDay);
    }
}

TEST(TabList, MoveCarriesTheWholeTab) {
    CTabList tabs = FiveTabs(0, 0);
    tabs.At(0).caption = u"メモ"_s;
    tabs.At(0).width = 77;
    tabs.At(0).pinned = true;
    tabs.Move(0, 3);
    EXPECT_EQ(tabs.Find(2024, 1, 1), 3);
    EXPECT_EQ(tabs.At(3).caption, u"メモ"_s);
    EXPECT_EQ(tabs.At(3).width, 77);
    EXPECT_TRUE(tabs.At(3).pinned);
    EXPECT_FALSE(tabs.At(0).pinned);
}

TEST(TabList, SetActiveAndFirstVisibleStayInTheList) {
    CTabList tabs = FiveTabs(0, 0);
    tabs.SetActive(9);
    EXPECT_EQ(tabs.Active(), 4);
    tabs.SetActive(-3);
    EXPECT_EQ(tabs.Active(), 0);
    tabs.SetFirstVisible(7);
    EXPECT_EQ(tabs.FirstVisible(), 4);
    CTabList empty;
    empty.SetActive(2);
    empty.SetFirstVisible(2);
    EXPECT_EQ(empty.Active(), -1);
    EXPECT_EQ(empty.FirstVisible(), 0);
}

}  // namespace
