// The holiday calculator on small hand-written rule files: the four rule kinds, year
// ranges, substitute and national holidays, the year list and its limits.

#include "tests/core/calendar/rulefilefixture.h"

namespace {

using EType = CCheckHoliday::EEntryType;

// Adds nothing to RuleFileFixture; it gives the tests that compute days from loaded rules a suite
// name of their own, apart from the tests that read rule files.
class HolidayRules : public RuleFileFixture {};

// Calls the two equinox functions directly, with no rule file loaded. Each takes a year and
// returns only a day of the month: March for the vernal day, September for the autumnal one.
TEST(EquinoxDays, MatchThePublishedDays) {
    // Equinox days as announced for 1980 to 2026; 2100 as the formula gives it (the mean
    // tropical year with a quarter day a year, which counts 2100 as a leap year).
    struct SCase {
        int year;
        int march;
        int september;
    };
    // The cases sit on both sides of shifts: the vernal day moves from 21 in 1999 to 20 in 2000,
    // and the autumnal day from 22 in 2024 to 23 in 2025.
    const SCase cases[] = {
        {1980, 20, 23}, {1996, 20, 23}, {1999, 21, 23}, {2000, 20, 23}, {2012, 20, 22},
        {2024, 20, 22}, {2025, 20, 23}, {2026, 20, 23}, {2100, 19, 22},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CCheckHoliday::VernalEquinoxDay(c.year), c.march) << c.year;
        EXPECT_EQ(CCheckHoliday::AutumnalEquinoxDay(c.year), c.september) << c.year;
    }
}

// Loads one rule of each kind and checks each date through both IsHoliday and GetHolidayName. The
// two must agree: a date has a name exactly when it is a holiday.
TEST_F(HolidayRules, EachKindGivesItsDay) {
    const CCheckHoliday holidays = Load(
        FixedRule(QStringLiteral("固定"), 6, 10) + MondayRule(QStringLiteral("第二月曜"), 1, 2) +
        MondayRule(QStringLiteral("第五月曜"), 4, 5) + EquinoxRule(3, QStringLiteral("春分"), 7) +
        EquinoxRule(4, QStringLiteral("秋分"), 12));
    // Five elements must give five rules, so no element was dropped while reading. ASSERT stops
    // the test here, before the date checks can report misleading failures.
    ASSERT_EQ(holidays.Rules().size(), 5u);
    struct SCase {
        QDate date;
        const char16_t* name;  // nullptr: no holiday
    };
    // MondayRule(name, month, week) picks the week-th Monday of the month. In January 2024 the
    // first Monday is the 1st, so the second is the 8th, and the 15th must not match. The equinox
    // rules carry months 7 and 12, yet they land in March and September.
    const SCase cases[] = {
        {Ymd(2024, 6, 10), u"固定"},
        {Ymd(2024, 6, 11), nullptr},
        {Ymd(2024, 1, 8), u"第二月曜"},  // 1 January 2024 is a Monday
        {Ymd(2024, 1, 15), nullptr},
        {Ymd(2025, 1, 13), u"第二月曜"},
        {Ymd(2024, 4, 29), u"第五月曜"},  // April 2024 has five Mondays
        {Ymd(2024, 3, 20), u"春分"},
        {Ymd(2024, 7, 20), nullptr},  // the rule's month is not used
        {Ymd(2024, 9, 22), u"秋分"},
        {Ymd(2024, 12, 22), nullptr},
    };
    // SCOPED_TRACE attaches the ISO date to every failure inside the loop, because both
    // expectations check the same date.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(holidays.IsHoliday(c.date), c.name != nullptr);
        // The expected value is built as an optional, so a non-holiday must give std::nullopt and
        // not an empty string.
        EXPECT_EQ(holidays.GetHolidayName(c.date),
                  c.name ? std::optional(QString::fromUtf16(c.name)) : std::nullopt);
    }
    // April 2025 has four Mondays: no fifth one, and no holiday in May instead.
    for (QDate d = Ymd(2025, 4, 1); d <= Ymd(2025, 5, 31); d = d.addDays(1))
        EXPECT_FALSE(holidays.IsHoliday(d)) << d.toString(Qt::ISODate).toStdString();
}

// Rules whose date does not exist in a year must match no day at all and must not slide onto a
// nearby day. Only the 29 February rule ever matches, and only in a leap year.
TEST_F(HolidayRules, DaysThatDoNotExistGiveNoHoliday) {
    const CCheckHoliday holidays =
        Load(FixedRule(QStringLiteral("四月三十一日"), 4, 31) +
             FixedRule(QStringLiteral("閏日"), 2, 29) + FixedRule(QStringLiteral("零日"), 5, 0) +
             MondayRule(QStringLiteral("第零月曜"), 6, 0) +
             MondayRule(QStringLiteral("第六月曜"), 7, 6));
    // 2023 and 2024 differ in whether 29 February exists, so one loop checks that the leap-day
    // rule matches when the day exists and is ignored when it does not.
    for (int year : {2023, 2024}) {
        // The loop ends when addDays carries the date into the next year, so each day of the year
        // is checked exactly once.
        for (QDate d = Ymd(year, 1, 1); d.year() == year; d = d.addDays(1)) {
            const bool leapDay = d.month() == 2 && d.day() == 29;
            EXPECT_EQ(holidays.IsHoliday(d), leapDay) << d.toString(Qt::ISODate).toStdString();
        }
        // The rules still take their places in the list, with dates that match nothing.
        EXPECT_EQ(holidays.YearList(year).size(), 5u);
        // FormatYear prints only entries whose date is a real day of that year: one line for 2024
        // (the leap day) and none for 2023, although YearList holds all five entries in both
        // years.
        EXPECT_EQ(holidays.FormatYear(year).size(), year == 2024 ? 1 : 0);
    }
    // A default-constructed QDate is invalid; both queries must answer "no holiday" for it.
    EXPECT_FALSE(holidays.IsHoliday(QDate()));
    EXPECT_FALSE(holidays.GetHolidayName(QDate()).has_value());
}

// The fifth and sixth FixedRule arguments are the first and last year, and the range includes both
// ends. A reversed range (2021 to 2019) matches no year. Leaving out the last year, or passing 0
// as the first, gives an open end.
TEST_F(HolidayRules, RulesApplyWithinTheirYearsOnly) {
    const CCheckHoliday holidays = Load(FixedRule(QStringLiteral("一年だけ"), 7, 1, 2020, 2020) +
                                        FixedRule(QStringLiteral("逆順"), 8, 1, 2021, 2019) +
                                        FixedRule(QStringLiteral("以降"), 9, 1, 2019) +
                                        FixedRule(QStringLiteral("以前"), 10, 1, 0, 2019));
    struct SCase {
        int year;
        bool one, reversed, from, until;
    };
    // Each row reads across the four rules. For example, 2019 is the only year inside both open
    // ranges, and 2020 is the only year the one-year rule covers.
    const SCase cases[] = {{2018, false, false, false, true},
                           {2019, false, false, true, true},
                           {2020, true, false, true, false},
                           {2021, false, false, true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(holidays.IsHoliday(Ymd(c.year, 7, 1)), c.one);
        EXPECT_EQ(holidays.IsHoliday(Ymd(c.year, 8, 1)), c.reversed);
        EXPECT_EQ(holidays.IsHoliday(Ymd(c.year, 9, 1)), c.from);
        EXPECT_EQ(holidays.IsHoliday(Ymd(c.year, 10, 1)), c.until);
    }
}

// The holidays of one year as "MM-DD" with 'h' rule, 's' substitute, 'n' national holiday.
QStringList Listed(const CCheckHoliday& holidays, int year) {
    QStringList out;
    // isValid ends the loop at once if the first day of the year cannot be built, so an invalid
    // start date cannot loop forever.
    for (QDate d = Ymd(year, 1, 1); d.isValid() && d.year() == year; d = d.addDays(1)) {
        if (!holidays.IsHoliday(d)) continue;
        // The optional is dereferenced without a check because the line above kept only holidays,
        // and the other tests expect every holiday to have a name.
        const QString name = *holidays.GetHolidayName(d);
        // The kind is decided by name alone, so a rule named exactly like the substitute or
        // national holiday would be listed as 's' or 'n'.
        const char kind = name == QString::fromUtf16(CCheckHoliday::kSubstituteName) ? 's'
                          : name == QString::fromUtf16(CCheckHoliday::kNationalName) ? 'n'
                                                                                     : 'h';
        // Entries look like "03-11s", so a whole year's listing can be compared as one
        // space-joined string.
        out << d.toString(QStringLiteral("MM-dd")) + QLatin1Char(kind);
    }
    return out;
}

// Each case loads fresh rules, one FixedRule per (month, day), and compares the whole year's
// listing. An extra or a missing substitute anywhere in the year makes the case fail.
TEST_F(HolidayRules, SundayHolidaysMoveToTheNextFreeDay) {
    struct SCase {
        const char* what;
        int year;
        QList<QPair<int, int>> rules;  // (month, day)
        QString expected;
    };
    // In 2015, 3 May is the Sunday and 4 and 5 May are already holidays, so the substitute skips
    // ahead to 6 May. In 2025 the Sunday is 4 May, with the same result. Two rules on one Sunday
    // give a single substitute.
    const SCase cases[] = {
        {"Sunday alone: Monday", 2024, {{3, 10}}, "03-10h 03-11s"},
        {"Saturday: nothing", 2024, {{3, 9}}, "03-09h"},
        {"Sunday then Monday: Tuesday", 2024, {{3, 10}, {3, 11}}, "03-10h 03-11h 03-12s"},
        {"Sunday 3 May, 4 and 5 May: 6 May",
         2015,
         {{5, 3}, {5, 4}, {5, 5}},
         "05-03h 05-04h 05-05h 05-06s"},
        {"Sunday 4 May, 3 and 5 May: 6 May",
         2025,
         {{5, 3}, {5, 4}, {5, 5}},
         "05-03h 05-04h 05-05h 05-06s"},
        {"two Sunday holidays a week apart",
         2024,
         {{3, 10}, {3, 17}},
         "03-10h 03-11s 03-17h 03-18s"},
        {"the same Sunday twice", 2024, {{3, 10}, {3, 10}}, "03-10h 03-11s"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QString rules;
        // Names are "祝" followed by the day number, so the duplicate-Sunday case loads two rules
        // with the same name.
        for (auto [m, d] : c.rules) rules += FixedRule(QStringLiteral("祝%1").arg(d), m, d);
        const CCheckHoliday holidays = Load(rules);
        EXPECT_EQ(Listed(holidays, c.year).join(u' '), c.expected);
    }
}

// A day exactly one day after one rule holiday and one day before another becomes a national
// holiday, unless it is a Sunday or already a holiday. A Saturday qualifies: in 2026, 2 May is a
// national holiday, and Sunday 3 May still gets its Monday substitute.
TEST_F(HolidayRules, DaysBetweenTwoHolidaysBecomeNationalHolidays) {
    struct SCase {
        const char* what;
        int year;
        QList<QPair<int, int>> rules;
        QString expected;
    };
    // In the 2019 case, 30 April and 2 May each sit between two rule holidays and become national
    // holidays. Sunday 5 May has no free day until 6 May, which becomes its substitute.
    const SCase cases[] = {
        {"21 and 23 September", 2026, {{9, 21}, {9, 23}}, "09-21h 09-22n 09-23h"},
        {"the day between is a Sunday", 2024, {{9, 21}, {9, 23}}, "09-21h 09-23h"},
        {"the day between is a holiday", 2026, {{9, 21}, {9, 22}, {9, 23}}, "09-21h 09-22h 09-23h"},
        {"a Saturday between", 2026, {{5, 1}, {5, 3}}, "05-01h 05-02n 05-03h 05-04s"},
        {"two days apart only", 2026, {{9, 21}, {9, 24}}, "09-21h 09-24h"},
        // 3 May 2026 is a Sunday: its substitute day lies between it and 5 May, and stays
        // a substitute holiday.
        {"a substitute between", 2026, {{5, 3}, {5, 5}}, "05-03h 05-04s 05-05h"},
        {"2019 golden week",
         2019,
         {{4, 29}, {5, 1}, {5, 3}, {5, 4}, {5, 5}},
         "04-29h 04-30n 05-01h 05-02n 05-03h 05-04h 05-05h 05-06s"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QString rules;
        for (auto [m, d] : c.rules) rules += FixedRule(QStringLiteral("祝%1").arg(d), m, d);
        const CCheckHoliday holidays = Load(rules);
        EXPECT_EQ(Listed(holidays, c.year).join(u' '), c.expected);
    }
}

// YearList is grouped by kind, not sorted by date: rules in file order, then substitute days, then
// national holidays. FormatYear instead prints one tab-separated line per entry, in date order.
TEST_F(HolidayRules, TheYearListKeepsRulesThenSubstitutesThenNationalHolidays) {
    // Rules deliberately out of date order.
    const CCheckHoliday holidays = Load(FixedRule(QStringLiteral("五月五日"), 5, 5) +
                                        FixedRule(QStringLiteral("四月二十九日"), 4, 29) +
                                        FixedRule(QStringLiteral("五月三日"), 5, 3) +
                                        FixedRule(QStringLiteral("五月一日"), 5, 1) +
                                        FixedRule(QStringLiteral("五月四日"), 5, 4));
    // In 2019, 5 May is a Sunday and two weekdays are each squeezed between rule holidays, so all
    // three entry kinds appear in one year.
    const auto& list = holidays.YearList(2019);
    struct SExpected {
        QDate date;
        EType type;
    };
    const SExpected expected[] = {
        {Ymd(2019, 5, 5), EType::Rule},      {Ymd(2019, 4, 29), EType::Rule},
        {Ymd(2019, 5, 3), EType::Rule},      {Ymd(2019, 5, 1), EType::Rule},
        {Ymd(2019, 5, 4), EType::Rule},      {Ymd(2019, 5, 6), EType::Substitute},
        {Ymd(2019, 4, 30), EType::National}, {Ymd(2019, 5, 2), EType::National},
    };
    // ASSERT and not EXPECT, because the loop below indexes both arrays up to list.size().
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].date, expected[i].date);
        EXPECT_EQ(list[i].type, expected[i].type);
    }
    // Rule entries carry their rule's name. Entries 5 and 6 are the first substitute and the first
    // national entry, and they carry the fixed names 振替休日 and 国民の休日.
    EXPECT_EQ(list[0].name, QStringLiteral("五月五日"));
    EXPECT_EQ(list[5].name, QStringLiteral("振替休日"));
    EXPECT_EQ(list[6].name, QStringLiteral("国民の休日"));

    // Each line holds the date, the weekday name, the holiday name and a kind word. For substitute
    // and national days the name and the kind word are the same text.
    const QStringList lines = {
        QStringLiteral("2019-04-29\t月\t四月二十九日\t祝日"),
        QStringLiteral("2019-04-30\t火\t国民の休日\t国民の休日"),
        QStringLiteral("2019-05-01\t水\t五月一日\t祝日"),
        QStringLiteral("2019-05-02\t木\t国民の休日\t国民の休日"),
        QStringLiteral("2019-05-03\t金\t五月三日\t祝日"),
        QStringLiteral("2019-05-04\t土\t五月四日\t祝日"),
        QStringLiteral("2019-05-05\t日\t五月五日\t祝日"),
        QStringLiteral("2019-05-06\t月\t振替休日\t振替休日"),
    };
    EXPECT_EQ(holidays.FormatYear(2019), lines);
}

// When several rules give the same date, the rule earliest in the file names it. The year range is
// applied first: in 2026 the 2025-only rule does not apply, so the later rule names 4 November.
TEST_F(HolidayRules, TheFirstRuleOfADateNamesIt) {
    const CCheckHoliday holidays =
        Load(FixedRule(QStringLiteral("先"), 11, 3) + FixedRule(QStringLiteral("後"), 11, 3) +
             FixedRule(QStringLiteral("後の日"), 11, 4, 2025, 2025) +
             FixedRule(QStringLiteral("前の日"), 11, 4));
    EXPECT_EQ(NameOn(holidays, Ymd(2025, 11, 3)), QStringLiteral("先"));
    EXPECT_EQ(NameOn(holidays, Ymd(2025, 11, 4)), QStringLiteral("後の日"));
    EXPECT_EQ(NameOn(holidays, Ymd(2026, 11, 4)), QStringLiteral("前の日"));
    // 3 November is listed once, under the first rule's name; the second rule for that date adds
    // no line.
    EXPECT_EQ(holidays.FormatYear(2025),
              (QStringList{QStringLiteral("2025-11-03\t月\t先\t祝日"),
                           QStringLiteral("2025-11-04\t火\t後の日\t祝日")}));
}

TEST_F(HolidayRules, TheYearsListingShowsThatYearOnly) {
    // 31 December 2023 is a Sunday: its substitute day falls into 2024.
    const CCheckHoliday holidays = Load(FixedRule(QStringLiteral("大晦日"), 12, 31));
    // 31 December 2023 is a Sunday, yet the 2023 listing has no substitute line, and the expected
    // 2024 listing has no 1 January line either. 31 December 2024 is a Tuesday and needs no
    // substitute.
    EXPECT_EQ(holidays.FormatYear(2023),
              QStringList{QStringLiteral("2023-12-31\t日\t大晦日\t祝日")});
    EXPECT_EQ(holidays.FormatYear(2024),
              QStringList{QStringLiteral("2024-12-31\t火\t大晦日\t祝日")});
}

// Queries jump from 2024 to 2025 and back. A list kept from the wrong year would let the 2025-only
// rule on 6 January show up in 2024. The last checks compare against the first answers for 2024.
TEST_F(HolidayRules, QueriesOfAnotherYearRebuildTheList) {
    const CCheckHoliday holidays =
        Load(EquinoxRule(3, QStringLiteral("春分の日")) +
             FixedRule(QStringLiteral("二〇二五年だけ"), 1, 6, 2025, 2025));
    const auto first2024 = holidays.FormatYear(2024);
    EXPECT_EQ(NameOn(holidays, Ymd(2024, 3, 20)), QStringLiteral("春分の日"));
    EXPECT_FALSE(holidays.IsHoliday(Ymd(2024, 1, 6)));
    EXPECT_TRUE(holidays.IsHoliday(Ymd(2025, 1, 6)));
    EXPECT_EQ(NameOn(holidays, Ymd(2025, 3, 20)), QStringLiteral("春分の日"));
    // The 2025 vernal equinox falls on the 20th, as the table above shows, so the 21st must not be
    // a holiday.
    EXPECT_FALSE(holidays.IsHoliday(Ymd(2025, 3, 21)));
    EXPECT_EQ(NameOn(holidays, Ymd(2024, 3, 20)), QStringLiteral("春分の日"));
    EXPECT_FALSE(holidays.IsHoliday(Ymd(2024, 1, 6)));
    EXPECT_EQ(holidays.FormatYear(2024), first2024);
    ASSERT_EQ(holidays.YearList(2024).size(), 1u);
    EXPECT_EQ(holidays.YearList(2024)[0].date, Ymd(2024, 3, 20));
}

TEST_F(HolidayRules, TheYearListHoldsAtMostOneHundredEntries) {
    // 100 rules on Sundays and Saturdays of 2024 fill the list with rule holidays; the
    // substitute holidays their Sundays would give find no room. With one rule less, the
    // first Sunday's substitute holiday takes the last place.
    QList<QDate> sundays, saturdays;
    for (QDate d = Ymd(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        if (CCalendar::WeekdayOf(d) == 0) sundays << d;
        if (CCalendar::WeekdayOf(d) == 6) saturdays << d;
    }
    // 2024 starts on a Monday and, although a leap year, has 52 Sundays, from 7 January to 29
    // December. rulesFor depends on this split at index 52.
    ASSERT_EQ(sundays.size(), 52);
    const auto rulesFor = [&](int count) {
        QString rules;
        for (int i = 0; i < count; ++i) {
            // Indices 0 to 51 take the Sundays in date order and later indices take Saturdays, so
            // 100 rules use 48 Saturdays and 99 rules use 47. Saturday rules give no substitutes
            // of their own.
            const QDate d = i < sundays.size() ? sundays[i] : saturdays[i - sundays.size()];
            rules += FixedRule(QStringLiteral("R%1").arg(i), d.month(), d.day());
        }
        return rules;
    };
    const CCheckHoliday full = Load(rulesFor(100));
    ASSERT_EQ(full.Rules().size(), 100u);
    // The list holds 100 entries, all of them rules. Monday 8 January, the first Sunday's
    // substitute, is missing, while 29 December, the last Sunday's rule, is still a holiday. So
    // the cap keeps the rule entries, which come first, and leaves out substitutes.
    EXPECT_EQ(full.YearList(2024).size(), 100u);
    EXPECT_FALSE(full.IsHoliday(sundays[0].addDays(1)));
    EXPECT_TRUE(full.IsHoliday(sundays[51]));

    // With 99 rules one place is left. It goes to 8 January, the first Sunday's substitute; 15
    // January, the second Sunday's substitute, gets none.
    const CCheckHoliday oneFree = Load(rulesFor(99));
    EXPECT_EQ(oneFree.YearList(2024).size(), 100u);
    EXPECT_EQ(NameOn(oneFree, sundays[0].addDays(1)), QStringLiteral("振替休日"));
    EXPECT_FALSE(oneFree.IsHoliday(sundays[1].addDays(1)));
}

}  // namespace
