// CCalendar: the date arithmetic behind the sidebar, its cells and "today".
//
// Dates are days of the proleptic Gregorian calendar held in QDate; the program uses the
// years 100 to 9999 only. A date built from a combination that does not exist (month 13,
// 30 February, day 0) or that lies outside those years is the invalid QDate, and every
// operation passes an invalid date through as invalid (or as -1 / 0 where the result is a
// number). Weekdays count 0 = Sunday to 6 = Saturday. Nothing here fails in any other way.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class CCalendar {
public:
    static constexpr int kFirstYear = 100;
    static constexpr int kLastYear = 9999;
    // Default of the day-change hour (ETC/TODAYRANGE) and its range.
    static constexpr int kDefaultTodayRange = 3;
    static constexpr int kMaxTodayRange = 23;

    // The date (year, month, day), or the invalid date when there is no such day in the
    // years 100..9999.
    static QDate MakeDate(int year, int month, int day);
    // Whether the date is valid and within the years 100..9999.
    static bool IsValidDate(const QDate& date);

    // 0 = Sunday .. 6 = Saturday; -1 for an invalid date.
    static int WeekdayOf(const QDate& date);
    // 28..31; 0 when the month is outside 1..12 or the year outside 100..9999.
    static int DaysInMonth(int year, int month);
    // The date n days later (n may be negative); invalid when it leaves the years
    // 100..9999 or the date was invalid.
    static QDate AddDays(const QDate& date, qint64 n);

    // "Today" as the diary counts it: the local date, or the day before while the local
    // hour is below `todayRange` (the day-change hour, clamped to 0..23). `now` defaults to
    // the current time; a time given in another zone is taken in local time.
    static QDate LogicalToday(int todayRange, const std::optional<QDateTime>& now = std::nullopt);

    // The weekday name "日", "月", … "土" for 0..6; empty for anything else.
    static QString WeekdayName(int weekday);
};
