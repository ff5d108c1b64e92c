// Entry captions: the three forms, weekday names, reading a caption back and the form
// captions are compared in.
#include "core/calendar/datecaption.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DateCaption, WeekdayNamesRunFromSundayAndAreEmptyOutside) {
    const QString names[] = {u"日"_s, u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(CDateCaption::WeekdayName(i), names[i]) << i;
    for (int out : {-1, 7, 100}) EXPECT_TRUE(CDateCaption::WeekdayName(out).isEmpty()) << out;
}

TEST(DateCaption, FormatsDaysMonthNotesAndYearNotes) {
    struct SCase {
        int year, month, day;
        QString full, plain;
    };
    const SCase cases[] = {
        {2024, 1, 5, u"2024年01月05日(金)"_s, u"2024年01月05日"_s},
        {2024, 1, 7, u"2024年01月07日(日)"_s, u"2024年01月07日"_s},
        {2024, 1, 6, u"2024年01月06日(土)"_s, u"2024年01月06日"_s},
        {2000, 2, 29, u"2000年02月29日(火)"_s, u"2000年02月29日"_s},
        {2024, 12, 31, u"2024年12月31日(火)"_s, u"2024年12月31日"_s},
        {100, 3, 1, u"0100年03月01日(月)"_s, u"0100年03月01日"_s},
        // Dates the calendar cannot convert keep the brackets with an empty name.
        {2023, 2, 29, u"2023年02月29日()"_s, u"2023年02月29日"_s},
        {99, 12, 31, u"0099年12月31日()"_s, u"0099年12月31日"_s},
        // Month and year notes never show a weekday.
        {2024, 1, 0, u"2024年01月"_s, u"2024年01月"_s},
        {987, 11, 0, u"0987年11月"_s, u"0987年11月"_s},
        {2024, 0, 0, u"2024年"_s, u"2024年"_s},
        {5, 0, 0, u"0005年"_s, u"0005年"_s},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.full.toStdString());
        EXPECT_EQ(CDateCaption::Format(c.year, c.month, c.day), c.full);
        EXPECT_EQ(CDateCaption::FormatWithoutWeekday(c.year, c.month, c.day), c.plain);
        EXPECT_EQ(CDateCaption::WithoutWeekday(c.full), c.plain);
    }
}

TEST(DateCaption, ParseReadsFixedPositions) {
    struct SCase {
        QString caption;
        CDateCaption::SDate date;
    };
    const SCase cases[] = {
        {u"2024年01月05日(金)"_s, {2024, 1, 5}},
        {u"2024年01月05日"_s, {2024, 1, 5}},
        {u"2024年12月"_s, {2024, 12, 0}},
        {u"2024年"_s, {2024, 0, 0}},
        {u"0099年03月04日()"_s, {99, 3, 4}},
        // "日" missing at index 10: a month note.
        {u"2024年01月05"_s, {2024, 1, 0}},
        {u"2024年01月05x"_s, {2024, 1, 0}},
        // "月" missing at index 7: no month, and then no day either.
        {u"2024年1月5日"_s, {2024, 0, 0}},
        {u"2024年01x05日"_s, {2024, 0, 0}},
        // The numbers are read like atoi: leading digits only, blanks and a sign first.
        {u"12年01月05日"_s, {12, 0, 0}},
        {u"2024-01月05日"_s, {2024, 1, 5}},
        {u"2024年1x月0y日"_s, {2024, 1, 0}},
        {u" 7年x年 3月-2日"_s, {7, 3, -2}},
        {u"-123年ab月cd日"_s, {-123, 0, 0}},
        {u"２０２４年０１月０５日"_s, {0, 0, 0}},
        {u"abcd"_s, {0, 0, 0}},
        {QString(), {0, 0, 0}},
        // A sticky note's text as a tab caption parses to whatever its leading digits say.
        {u"買い物リスト"_s, {0, 0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const CDateCaption::SDate d = CDateCaption::Parse(c.caption);
        EXPECT_EQ(d.year, c.date.year);
        EXPECT_EQ(d.month, c.date.month);
        EXPECT_EQ(d.day, c.date.day);
    }
}

TEST(DateCaption, ParseReadsBackEveryFormattedDate) {
    for (int year : {100, 999, 2024, 9999}) {
        for (int month = 0; month <= 12; ++month) {
            for (int day : {0, 1, 9, 10, 28, 31}) {
                if (month == 0 && day != 0) continue;
                const CDateCaption::SDate expected{year, month, day};
                EXPECT_EQ(CDateCaption::Parse(CDateCaption::Format(year, month, day)), expected)
                    << year << "-" << month << "-" << day;
                EXPECT_EQ(CDateCaption::Parse(CDateCaption::FormatWithoutWeekday(year, month, day)),
                          expected);
            }
        }
    }
}

TEST(DateCaption, WithoutWeekdayCutsAtTheFirstBracket) {
    EXPECT_EQ(CDateCaption::WithoutWeekday(u"2024年01月05日(金)"_s), u"2024年01月05日"_s);
    EXPECT_EQ(CDateCaption::WithoutWeekday(u"2024年01月05日()"_s), u"2024年01月05日"_s);
    EXPECT_EQ(CDateCaption::WithoutWeekday(u"2024年01月"_s), u"2024年01月"_s);
    EXPECT_EQ(CDateCaption::WithoutWeekday(u"a(b)(c)"_s), u"a"_s);
    EXPECT_EQ(CDateCaption::WithoutWeekday(u"(金)"_s), QString());
    // A full-width bracket is text, not the weekday's bracket.
    EXPECT_EQ(CDateCaption::WithoutWeekday(u"メモ（下書き）"_s), u"メモ（下書き）"_s);
}

TEST(DateCaption, LeadingNumberStopsAtTheIntRange) {
    EXPECT_EQ(CDateCaption::LeadingNumber(u"99999999999"), 2147483647);
    EXPECT_EQ(CDateCaption::LeadingNumber(u"-2147483648"), -2147483647 - 1);
    EXPECT_EQ(CDateCaption::LeadingNumber(u"+42x"), 42);
    EXPECT_EQ(CDateCaption::LeadingNumber(u"- 4"), 0);
}

}  // namespace
