#include "core/calendar/calendar.h"

#include <algorithm>

QDate CCalendar::MakeDate(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || !QDate::isValid(year, month, day)) return {};
    return QDate(year, month, day);
}

bool CCalendar::IsValidDate(const QDate& date) {
    return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

int CCalendar::WeekdayOf(const QDate& date) {
    if (!IsValidDate(date)) return -1;
    return date.dayOfWeek() % 7;  // QDate counts 1 = Monday .. 7 = Sunday
}

int CCalendar::DaysInMonth(int year, int month) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return 0;
    // The day before 1 March carries the leap rule; 1 March 9999 exists, so this never
    // leaves the range.
    if (month == 2) return QDate(year, 3, 1).addDays(-1).day();
    static constexpr int kLengths[12] = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLengths[month - 1];
}

QDate CCalendar::AddDays(const QDate& date, qint64 n) {
    if (!IsValidDate(date)) return {};
    // Both ends of the range are about 3.6 million days apart; anything further away can
    // only land outside it, and must not overflow the day number.
    constexpr qint64 kSpan = 4'000'000;
    if (n > kSpan || n < -kSpan) return {};
    const QDate result = date.addDays(n);
    return IsValidDate(result) ? result : QDate();
}

QDate CCalendar::LogicalToday(int todayRange, const std::optional<QDateTime>& now) {
    const QDateTime local = now ? now->toLocalTime() : QDateTime::currentDateTime();
    const int range = std::clamp(todayRange, 0, kMaxTodayRange);
    const QDate date = local.date();
    return local.time().hour() < range ? AddDays(date, -1)
                                       : MakeDate(date.year(), date.month(), date.day());
}

QString CCalendar::WeekdayName(int weekday) {
    static constexpr char16_t kNames[] = u"日月火水木金土";
    if (weekday < 0 || weekday > 6) return {};
    return QString(QChar(kNames[weekday]));
}
