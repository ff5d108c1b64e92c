/*
 * Builds and reads the date captions of diary entries. Format and FormatWithoutWeekday pick the
 * day, month or year form by which parts are zero, and the weekday name comes from the calendar.
 * Parse and LeadingNumber read the fixed character positions of such a text back into numbers,
 * with no state kept.
 */
#include "core/calendar/datecaption.h"

#include <limits>

#include "core/calendar/calendar.h"

QString CDateCaption::WeekdayName(int weekday) { return CCalendar::WeekdayName(weekday); }

QString CDateCaption::WeekdayNameOf(int year, int month, int day) {
    return CCalendar::WeekdayName(CCalendar::WeekdayOf(CCalendar::MakeDate(year, month, day)));
}

QString CDateCaption::Format(int year, int month, int day) {
    QString caption = FormatWithoutWeekday(year, month, day);
    if (day != 0) caption += u'(' + WeekdayNameOf(year, month, day) + u')';
    return caption;
}

QString CDateCaption::FormatWithoutWeekday(int year, int month, int day) {
    // The day is checked first, so day 5 with month 0 still gives the day form "0000年00月05日"-style
    // text rather than a month caption.
    if (day != 0) return QString::asprintf("%04d年%02d月%02d日", year, month, day);
    if (month != 0) return QString::asprintf("%04d年%02d月", year, month);
    return QString::asprintf("%04d年", year);
}

CDateCaption::SDate CDateCaption::Parse(const QString& caption) {
    const QStringView text(caption);
    SDate date;
    date.year = LeadingNumber(text.left(4));
    // Fixed positions: in "2024年01月05日(金)" the digits sit at 0-3, 5-6 and 8-9 with 月 at 7 and 日 at
    // 10, so a year caption "2024年" leaves month and day 0.
    if (text.size() > 7 && text[7] == u'月') {
        date.month = LeadingNumber(text.mid(5, 2));
        if (text.size() > 10 && text[10] == u'日') date.day = LeadingNumber(text.mid(8, 2));
    }
    return date;
}

QString CDateCaption::WithoutWeekday(const QString& caption) {
    const qsizetype open = caption.indexOf(u'(');
    return open < 0 ? caption : caption.left(open);
}

int CDateCaption::LeadingNumber(QStringView text) {
    qsizetype at = 0;
    auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (at < text.size() && blank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    long long value = 0;
    // Accumulation stops at INT_MAX + 1, so "-2147483648" gives INT_MIN while "99999999999" is cut
    // to INT_MAX once the sign is applied.
    constexpr long long kLimit = std::numeric_limits<int>::max() + 1LL;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at].unicode() - u'0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
    return static_cast<int>(value);
}
