// The calendar model: weekdays, month lengths, day arithmetic, the date range and the
// logical "today".
#include "core/calendar/calendar.h"

#include <gtest/gtest.h>

namespace {

// A plain year-month-day triple, so the tables can list dates that do not exist.
struct SYmd {
    int y, m, d;
};

// Builds the date through CCalendar::MakeDate, whose result is invalid for any day outside the
// program's range or calendar.
QDate Make(SYmd date) { return CCalendar::MakeDate(date.y, date.m, date.d); }
// Prints a date as ISO text or "invalid", so failures read clearly and any two invalid dates
// compare equal.
std::string Text(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate).toStdString() : "invalid";
}

// Weekdays are numbered 0 for Sunday up to 6 for Saturday, e.g. 2024-03-03 gives 0 and 2000-01-01
// gives 6. Dates are counted on the proleptic Gregorian calendar back to year 100.
TEST(Calendar, WeekdaysCountFromSunday) {
    struct SCase {
        SYmd date;
        int weekday;
    };
    const SCase cases[] = {
        {{100, 1, 1}, 5},    {{1582, 10, 4}, 1},  // proleptic: the Julian 4 October was a Thursday
        {{1582, 10, 15}, 5}, {{1900, 1, 1}, 1},  {{1900, 2, 28}, 3}, {{1900, 3, 1}, 4},
        {{1970, 1, 1}, 4},   {{2000, 1, 1}, 6},  {{2000, 2, 29}, 2}, {{2024, 2, 29}, 4},
        {{2024, 3, 3}, 0},   {{2100, 1, 1}, 5},  {{2100, 3, 1}, 1},  {{9999, 12, 31}, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date.y << "-" << c.date.m << "-" << c.date.d);
        EXPECT_EQ(CCalendar::WeekdayOf(Make(c.date)), c.weekday);
    }
    EXPECT_EQ(CCalendar::WeekdayOf(QDate()), -1);
    // Year 99 is a valid QDate but lies outside the program's range, so it gets -1 like an invalid
    // date.
    EXPECT_EQ(CCalendar::WeekdayOf(QDate(99, 12, 31)), -1);
}

// Indexes 0 to 6 map to the names Sunday first; any index outside that range gives an empty
// string.
TEST(Calendar, WeekdayNamesStartWithSunday) {
    const char16_t* names[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(CCalendar::WeekdayName(i), QString::fromUtf16(names[i]));
    EXPECT_TRUE(CCalendar::WeekdayName(-1).isEmpty());
    EXPECT_TRUE(CCalendar::WeekdayName(7).isEmpty());
}

// February has 29 days in years divisible by 4, except years divisible by 100 that are not
// divisible by 400: 1900 and 2100 get 28, 2000 and 2400 get 29.
TEST(Calendar, MonthLengthsFollowTheGregorianLeapRule) {
    const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(CCalendar::DaysInMonth(2023, m), common[m - 1]) << "month " << m;
        EXPECT_EQ(CCalendar::DaysInMonth(2024, m), m == 2 ? 29 : common[m - 1]) << "month " << m;
    }
    struct SCase {
        int year;
        int february;
    };
    const SCase februaries[] = {{100, 28},  {104, 29},  {400, 29},  {1900, 28},
                                {1996, 29}, {2000, 29}, {2023, 28}, {2100, 28},
                                {2400, 29}, {9996, 29}, {9999, 28}};
    for (const SCase& c : februaries)
        EXPECT_EQ(CCalendar::DaysInMonth(c.year, 2), c.february) << c.year;
    // A month outside 1 to 12, or a year outside 100 to 9999, gives 0 rather than a length.
    for (auto [y, m] : {std::pair{2024, 0}, {2024, 13}, {99, 1}, {10000, 1}, {2024, -1}})
        EXPECT_EQ(CCalendar::DaysInMonth(y, m), 0) << y << "-" << m;
}

// A date is valid only if its day exists in that month and its year lies in 100 to 9999; MakeDate
// and IsValidDate must agree on every case.
TEST(Calendar, OnlyExistingDaysOfTheYears100To9999AreValid) {
    struct SCase {
        SYmd date;
        bool valid;
    };
    const SCase cases[] = {
        {{2024, 2, 29}, true},  {{2023, 2, 29}, false}, {{1900, 2, 29}, false},
        {{2000, 2, 29}, true},  {{2024, 4, 31}, false}, {{2024, 13, 1}, false},
        {{2024, 0, 1}, false},  {{2024, 1, 0}, false},  {{2024, 1, 32}, false},
        {{100, 1, 1}, true},    {{99, 12, 31}, false},  {{9999, 12, 31}, true},
        {{10000, 1, 1}, false}, {{0, 1, 1}, false},     {{-5, 1, 1}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date.y << "-" << c.date.m << "-" << c.date.d);
        const QDate date = Make(c.date);
        EXPECT_EQ(CCalendar::IsValidDate(date), c.valid);
        EXPECT_EQ(date.isValid(), c.valid);
        if (c.valid) {
            // A valid date must be the same day as a QDate built directly, not a shifted one.
            EXPECT_EQ(date, QDate(c.date.y, c.date.m, c.date.d));
        }
    }
    // QDate knows years outside the range; the program does not.
    EXPECT_FALSE(CCalendar::IsValidDate(QDate(99, 12, 31)));
    EXPECT_FALSE(CCalendar::IsValidDate(QDate(10000, 1, 1)));
    // An invalid date equals no valid date.
    EXPECT_NE(Make({2023, 2, 29}), Make({2023, 3, 1}));
}

// Results before 100-01-01 or after 9999-12-31 are invalid. So are huge offsets such as ±4e9,
// which must not wrap. Worked case: 1999-12-31 plus 36525 days spans 2000 to 2099 with 25 leap
// years, 100 × 365 + 25 = 36525, and lands on 2099-12-31.
TEST(Calendar, AddDaysCrossesMonthsYearsAndLeapDays) {
    struct SCase {
        SYmd from;
        qint64 n;
        SYmd to;  // {0,0,0}: invalid
    };
    const SCase cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 1}},
        {{2024, 2, 28}, 1, {2024, 2, 29}},
        {{2024, 2, 29}, 1, {2024, 3, 1}},
        {{2023, 2, 28}, 1, {2023, 3, 1}},
        {{2100, 2, 28}, 1, {2100, 3, 1}},
        {{2000, 2, 28}, 1, {2000, 2, 29}},
        {{1900, 3, 1}, -1, {1900, 2, 28}},
        {{2024, 3, 1}, -1, {2024, 2, 29}},
        {{2023, 12, 31}, 1, {2024, 1, 1}},
        {{2024, 1, 1}, -1, {2023, 12, 31}},
        {{2023, 1, 1}, 365, {2024, 1, 1}},
        {{2024, 1, 1}, 366, {2025, 1, 1}},
        {{2024, 1, 31}, 30, {2024, 3, 1}},
        {{1999, 12, 31}, 36525, {2099, 12, 31}},
        {{2024, 5, 6}, 0, {2024, 5, 6}},
        {{2024, 5, 6}, -7, {2024, 4, 29}},
        {{100, 1, 2}, -1, {100, 1, 1}},
        {{100, 1, 1}, -1, {0, 0, 0}},
        {{9999, 12, 30}, 1, {9999, 12, 31}},
        {{9999, 12, 31}, 1, {0, 0, 0}},
        {{2024, 1, 1}, 4'000'000'000LL, {0, 0, 0}},
        {{2024, 1, 1}, -4'000'000'000LL, {0, 0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.y << "-" << c.from.m << "-" << c.from.d << " + " << c.n);
        // A zero year in the table selects the invalid QDate.
        const QDate expected = c.to.y ? QDate(c.to.y, c.to.m, c.to.d) : QDate();
        EXPECT_EQ(Text(CCalendar::AddDays(Make(c.from), c.n)), Text(expected));
    }
    EXPECT_FALSE(CCalendar::AddDays(QDate(), 1).isValid());
    EXPECT_FALSE(CCalendar::AddDays(QDate(99, 12, 31), 1).isValid());
}

// Before the day-change hour the logical today is the previous date. For example, with hour 3 at
// 2024-03-01 02:59:59 the answer is 2024-02-29. An hour below 0 counts as 0 and one above 23
// counts as 23. Stepping back from 100-01-01 leaves the range, so the answer is invalid.
TEST(Calendar, LogicalTodayIsTheDayBeforeUntilTheDayChangeHour) {
    struct SCase {
        int range;
        SYmd day;
        QTime time;
        SYmd today;
    };
    const SCase cases[] = {
        {3, {2024, 3, 1}, QTime(2, 59, 59), {2024, 2, 29}},
        {3, {2024, 3, 1}, QTime(3, 0), {2024, 3, 1}},
        {3, {2024, 3, 1}, QTime(0, 0), {2024, 2, 29}},
        {3, {2024, 3, 1}, QTime(23, 59, 59), {2024, 3, 1}},
        {3, {2024, 1, 1}, QTime(1, 0), {2023, 12, 31}},
        {0, {2024, 1, 1}, QTime(0, 0), {2024, 1, 1}},
        {23, {2024, 1, 1}, QTime(22, 59), {2023, 12, 31}},
        {23, {2024, 1, 1}, QTime(23, 0), {2024, 1, 1}},
        {-4, {2024, 1, 1}, QTime(0, 0), {2024, 1, 1}},    // below the range: 0
        {99, {2024, 1, 1}, QTime(23, 30), {2024, 1, 1}},  // above the range: 23
        {99, {2024, 1, 1}, QTime(22, 30), {2023, 12, 31}},
        {3, {100, 1, 1}, QTime(1, 0), {0, 0, 0}},  // the day before the first valid day
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "range " << c.range << " at " << c.day.y << "-" << c.day.m << "-" << c.day.d
                     << " " << c.time.toString().toStdString());
        const QDateTime now(QDate(c.day.y, c.day.m, c.day.d), c.time);
        const QDate expected = c.today.y ? QDate(c.today.y, c.today.m, c.today.d) : QDate();
        EXPECT_EQ(Text(CCalendar::LogicalToday(c.range, now)), Text(expected));
    }
}

TEST(Calendar, LogicalTodayWithoutATimeUsesTheClock) {
    // With day-change hour 0 "today" is the calendar date; the clock may pass midnight
    // between the two readings.
    const QDate before = QDate::currentDate();
    const QDate today = CCalendar::LogicalToday(0);
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(today == before || today == after) << Text(today);
}

}  // namespace
