// The recently-opened slots: where an opened entry goes, what drops out, and the menu.
#include "core/state/recentlist.h"

#include <gtest/gtest.h>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"

using namespace Qt::StringLiterals;

namespace {

using Slots = CRecentList::Slots;

// Slots from a list of captions, slot 1 first; missing ones are free.
Slots Make(std::initializer_list<QString> captions) {
    // Index 0 is slot 1; captions are written in order, and every slot not reached keeps an empty
    // QString, which the list treats as a free slot.
    Slots s;
    int i = 0;
    for (const QString& c : captions) s[std::size_t(i++)] = c;
    return s;
}

// Brackets every slot, empty ones too, so a failure message shows where the gaps are, e.g.
// "[A][][C][][][][][]" for the eight slots.
std::string Show(const Slots& s) {
    std::string out;
    for (const QString& c : s) out += "[" + c.toStdString() + "]";
    return out;
}

// Day(3) gives "2024年03月03日": the day is padded to two digits with '0', so the captions differ
// only in the day.
QString Day(int day) { return u"2024年03月%1日"_s.arg(day, 2, 10, QChar(u'0')); }

TEST(RecentList, SlotsAreTheSettingsKeys) {
    // Checked at compile time: the settings field has exactly the Slots type, so AddRecentEntry
    // can work on the stored setting in place.
    static_assert(std::is_same_v<CRecentList::Slots, decltype(CAppSettings::etcRecentDiary)>);
    CAppSettings settings;
    CRecentList::AddRecentEntry(settings.etcRecentDiary, u"2024年01月05日"_s);
    EXPECT_EQ(settings.etcRecentDiary[0], u"2024年01月05日"_s);
}

TEST(RecentList, OpeningAgainMovesTheEntryToTheNewestPlace) {
    Slots s;
    CRecentList::AddRecentEntry(s, u"2024年01月05日"_s);
    CRecentList::AddRecentEntry(s, u"2024年02月01日"_s);
    CRecentList::AddRecentEntry(s, u"2024年01月05日"_s);
    EXPECT_EQ(s, Make({u"2024年02月01日"_s, u"2024年01月05日"_s})) << Show(s);

    // Slot 2 now holds the newest entry, so the menu lists it first with Recent2, and the older
    // entry in slot 1 follows with Recent1.
    const std::vector<CRecentList::SItem> items = CRecentList::MenuItems(s);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].caption, u"2024年01月05日"_s);
    EXPECT_EQ(items[0].command, CmdId::Recent2);
    EXPECT_EQ(items[1].caption, u"2024年02月01日"_s);
    EXPECT_EQ(items[1].command, CmdId::Recent1);
}

TEST(RecentList, AddRecentEntryMovesSlotsAsTheMenuExpects) {
    const QString A = Day(1), B = Day(2), C = Day(3), D = Day(4), E = Day(5), F = Day(6),
                  G = Day(7), H = Day(8), I = Day(9);
    struct SCase {
        const char* what;
        Slots before;
        QString caption;
        Slots after;
    };
    // The highest used slot is the newest. A full list shifts every slot down by one, dropping
    // slot 1. A list with a gap puts the caption into the first gap and moves nothing else. A
    // trailing weekday is ignored when matching, but the caption just given replaces the stored
    // one.
    const SCase cases[] = {
        {"first entry goes to slot 1", Make({}), A, Make({A})},
        {"a ninth caption drops the oldest", Make({A, B, C, D, E, F, G, H}), I,
         Make({B, C, D, E, F, G, H, I})},
        {"a gap is filled first", Make({A, B, {}, D}), E, Make({A, B, E, D})},
        {"a gap in slot 1 is filled first", Make({{}, B, C}), E, Make({E, B, C})},
        {"the newest opened again stays", Make({A, B, C}), C, Make({A, B, C})},
        {"the oldest of a full list opened again", Make({A, B, C, D, E, F, G, H}), A,
         Make({B, C, D, E, F, G, H, A})},
        {"the middle of a full list opened again", Make({A, B, C, D, E, F, G, H}), D,
         Make({A, B, C, E, F, G, H, D})},
        // The slots after the old place move up, leaving the gap where it was after the
        // move, and the caption fills the first gap.
        {"opened again with a gap after it", Make({A, B, C, D, {}, F, G, H}), B,
         Make({A, C, D, B, F, G, H})},
        {"the weekday does not make it another entry", Make({u"2024年01月05日(金)"_s, B}),
         u"2024年01月05日"_s, Make({B, u"2024年01月05日"_s})},
        {"nor does its absence", Make({u"2024年01月05日"_s, B}), u"2024年01月05日(金)"_s,
         Make({B, u"2024年01月05日(金)"_s})},
        {"month and year notes are entries too", Make({u"2024年01月"_s, u"2024年"_s}),
         u"2024年01月"_s, Make({u"2024年"_s, u"2024年01月"_s})},
        {"a month note is not its first day", Make({u"2024年01月"_s}), u"2024年01月01日(月)"_s,
         Make({u"2024年01月"_s, u"2024年01月01日(月)"_s})},
        {"an empty caption changes nothing", Make({A, {}, C}), QString(), Make({A, {}, C})},
    };
    // SCOPED_TRACE adds the case name to every failure, and Show prints the slots as they ended.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Slots s = c.before;
        CRecentList::AddRecentEntry(s, c.caption);
        EXPECT_EQ(s, c.after) << Show(s);
    }
}

TEST(RecentList, MenuListsUsedSlotsNewestFirstWithTheirSlotCommand) {
    // Slots 1, 3 and 8 are used: the menu walks down from slot 8, skipping free slots, and each
    // item's command names its own slot.
    const Slots s = Make({Day(1), {}, Day(3), {}, {}, {}, {}, Day(8)});
    const std::vector<CRecentList::SItem> items = CRecentList::MenuItems(s);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, CmdId::Recent8);
    EXPECT_EQ(items[0].caption, Day(8));
    EXPECT_EQ(items[1].command, CmdId::Recent3);
    EXPECT_EQ(items[1].caption, Day(3));
    EXPECT_EQ(items[2].command, CmdId::Recent1);
    EXPECT_EQ(items[2].caption, Day(1));
    EXPECT_TRUE(CRecentList::MenuItems(Slots{}).empty());

    // Each menu command leads back to its caption.
    for (const CRecentList::SItem& item : items)
        EXPECT_EQ(CRecentList::CaptionOfCommand(s, item.command), item.caption);
    // Recent2 points at the free slot 2, so it gives no caption, just like the numbers that name
    // no recent slot.
    for (int command : {33000, CmdId::Recent2, 33009, 0})
        EXPECT_FALSE(CRecentList::CaptionOfCommand(s, command).has_value()) << command;
}

// order models the expected oldest-to-newest sequence: a reopened day is erased and appended, just
// as AddRecentEntry moves it to the newest place.
TEST(RecentList, ManyOpeningsKeepEightDistinctNewest) {
    Slots s;
    // Opening days 1..20 with every third day opened again at once.
    std::vector<QString> order;
    for (int day = 1; day <= 20; ++day) {
        CRecentList::AddRecentEntry(s, Day(day));
        order.push_back(Day(day));
        // Days 3, 6, ..., 18 reopen days 2, 5, ..., 17, six moves in all.
        if (day % 3 == 0) {
            CRecentList::AddRecentEntry(s, Day(day - 1));
            std::erase(order, Day(day - 1));
            order.push_back(Day(day - 1));
        }
    }
    Slots expected;
    // The last eight of order fill slots 1..8, oldest first; tracing the loop gives days 13, 15,
    // 14, 16, 18, 17, 19, 20.
    std::copy(order.end() - 8, order.end(), expected.begin());
    EXPECT_EQ(s, expected) << Show(s);
}

}  // namespace
