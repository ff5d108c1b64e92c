// The period of the search dialog: the checks of its six fields with their messages and the
// key texts they give.
#include <gtest/gtest.h>

#include "core/resources/stringids.h"
#include "core/search/searchperiod.h"

namespace {

// One row: both ends, the expected message id (0 for none), the field to blame (-1 for none; 0 to
// 2 are the start's year, month and day, and 3 to 5 the end's), and the expected keys, which are
// empty on failure.
struct SPeriodCase {
    CSearchPeriod::SFields from, to;
    int message;
    int field;
    const char* fromKey;
    const char* toKey;
};

TEST(SearchPeriod, ChecksAndKeys) {
    using F = CSearchPeriod::SFields;
    // Keys pad missing parts: at the start with 00, and at the end with 99, so a start of 2024
    // gives 20240000 and an end of 2024/3 gives 20240399. A year that is not a number, such as
    // abc, gets the same message as 1899. A day of 29 February is invalid in 2023 but valid in
    // 2024.
    const SPeriodCase cases[] = {
        {F{"2024", "", ""}, F{"2024", "3", ""}, 0, -1, "20240000", "20240399"},
        {F{"2024", "1", "5"}, F{"2025", "", ""}, 0, -1, "20240105", "20259999"},
        {F{"2024", "2", "29"}, F{"2024", "2", "29"}, 0, -1, "20240229", "20240229"},
        {F{"", "", ""}, F{"2024", "", ""}, StrId::YearRequired, 0, "", ""},
        {F{"1899", "", ""}, F{"2024", "", ""}, StrId::YearTooEarly, 0, "", ""},
        {F{"abc", "", ""}, F{"2024", "", ""}, StrId::YearTooEarly, 0, "", ""},
        {F{"2024", "", "5"}, F{"2024", "", ""}, StrId::MonthRequired, 1, "", ""},
        {F{"2024", "13", ""}, F{"2024", "", ""}, StrId::MonthInvalid, 1, "", ""},
        {F{"2024", "0", ""}, F{"2024", "", ""}, StrId::MonthInvalid, 1, "", ""},
        {F{"2024", "2", "x"}, F{"2024", "", ""}, StrId::DayRequired, 2, "", ""},
        {F{"2023", "2", "29"}, F{"2024", "", ""}, StrId::DayInvalid, 2, "", ""},
        {F{"2024", "", ""}, F{"", "", ""}, StrId::YearRequired, 3, "", ""},
        {F{"2024", "", ""}, F{"2024", "4", "31"}, StrId::DayInvalid, 5, "", ""},
        {F{"2024", "5", ""}, F{"2024", "4", ""}, StrId::StartAfterEnd, 0, "", ""},
        // A year alone reaches to the year's end, so it ends after any month of it.
        {F{"2024", "", ""}, F{"2024", "", ""}, 0, -1, "20240000", "20249999"},
    };
    for (const auto& c : cases) {
        const auto r = CSearchPeriod::Check(c.from, c.to);
        // Joins all six fields so that a failure names its row.
        const QString what = c.from.year + u'/' + c.from.month + u'/' + c.from.day + u'-' +
                             c.to.year + u'/' + c.to.month + u'/' + c.to.day;
        EXPECT_EQ(r.messageId, c.message) << what.toStdString();
        EXPECT_EQ(r.field, c.field) << what.toStdString();
        EXPECT_EQ(r.fromKey, QString::fromLatin1(c.fromKey)) << what.toStdString();
        EXPECT_EQ(r.toKey, QString::fromLatin1(c.toKey)) << what.toStdString();
    }
}

TEST(SearchPeriod, PastDaysFillsBothEnds) {
    CSearchPeriod::SFields from, to;
    // The start is the end date less the count of days. Because 2024 is a leap year, 2024-03-01
    // minus 365 days is 2023-03-02. The fields are unpadded, so the month is 3 rather than 03.
    CSearchPeriod::PastDays(QDate(2024, 3, 1), 365, from, to);
    EXPECT_EQ(from.year + u'-' + from.month + u'-' + from.day, QStringLiteral("2023-3-2"));
    EXPECT_EQ(to.year + u'-' + to.month + u'-' + to.day, QStringLiteral("2024-3-1"));
    // Ten years back gives 2014, and those ends pass Check.
    CSearchPeriod::PastDays(QDate(2024, 3, 1), 3650, from, to);
    EXPECT_EQ(from.year, QStringLiteral("2014"));
    EXPECT_TRUE(CSearchPeriod::Check(from, to).Ok());
}

}  // namespace
