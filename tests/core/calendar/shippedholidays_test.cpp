// The rule file shipped with the program, as the calculator reads it from beside the test
// program: the public holidays of Japan as announced for 2000 to 2026, and the historical
// changes of the holiday law.
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "testpaths.h"
#include "tests/core/calendar/rulefilefixture.h"

namespace {

// The official list of each year: "MM-DD" of every public holiday, with 's' for a
// substitute holiday (振替休日) and 'n' for a day between two holidays (国民の休日).
struct SYear {
    // Checked against the number of tokens in days, so a typo in the table fails as a table error
    // rather than as a calendar error.
    int year;
    int count;
    // Space-separated tokens such as "02-12s". The optional suffix starts at the sixth character.
    const char* days;
};
// Each entry lists the whole year, not only the days that changed, because the test below also
// requires every other day of that year to be no holiday.
const SYear kOfficial[] = {
    {2000, 15,
     "01-01 01-10 02-11 03-20 04-29 05-03 05-04n 05-05 07-20 09-15 09-23 10-09 11-03 11-23 12-23"},
    {2001, 19,
     "01-01 01-08 02-11 02-12s 03-20 04-29 04-30s 05-03 05-04n 05-05 07-20 09-15 09-23 09-24s "
     "10-08 11-03 11-23 "
     "12-23 12-24s"},
    {2002, 18,
     "01-01 01-14 02-11 03-21 04-29 05-03 05-04n 05-05 05-06s 07-20 09-15 09-16s 09-23 10-14 11-03 "
     "11-04s 11-23 "
     "12-23"},
    {2003, 15,
     "01-01 01-13 02-11 03-21 04-29 05-03 05-05 07-21 09-15 09-23 10-13 11-03 11-23 11-24s 12-23"},
    {2004, 15,
     "01-01 01-12 02-11 03-20 04-29 05-03 05-04n 05-05 07-19 09-20 09-23 10-11 11-03 11-23 12-23"},
    {2005, 16,
     "01-01 01-10 02-11 03-20 03-21s 04-29 05-03 05-04n 05-05 07-18 09-19 09-23 10-10 11-03 11-23 "
     "12-23"},
    {2006, 16,
     "01-01 01-02s 01-09 02-11 03-21 04-29 05-03 05-04n 05-05 07-17 09-18 09-23 10-09 11-03 11-23 "
     "12-23"},
    {2007, 19,
     "01-01 01-08 02-11 02-12s 03-21 04-29 04-30s 05-03 05-04 05-05 07-16 09-17 09-23 09-24s 10-08 "
     "11-03 11-23 "
     "12-23 12-24s"},
    {2008, 17,
     "01-01 01-14 02-11 03-20 04-29 05-03 05-04 05-05 05-06s 07-21 09-15 09-23 10-13 11-03 11-23 "
     "11-24s 12-23"},
    {2009, 17,
     "01-01 01-12 02-11 03-20 04-29 05-03 05-04 05-05 05-06s 07-20 09-21 09-22n 09-23 10-12 11-03 "
     "11-23 12-23"},
    {2010, 16,
     "01-01 01-11 02-11 03-21 03-22s 04-29 05-03 05-04 05-05 07-19 09-20 09-23 10-11 11-03 11-23 "
     "12-23"},
    {2011, 15,
     "01-01 01-10 02-11 03-21 04-29 05-03 05-04 05-05 07-18 09-19 09-23 10-10 11-03 11-23 12-23"},
    {2012, 18,
     "01-01 01-02s 01-09 02-11 03-20 04-29 04-30s 05-03 05-04 05-05 07-16 09-17 09-22 10-08 11-03 "
     "11-23 12-23 "
     "12-24s"},
    {2013, 17,
     "01-01 01-14 02-11 03-20 04-29 05-03 05-04 05-05 05-06s 07-15 09-16 09-23 10-14 11-03 11-04s "
     "11-23 12-23"},
    {2014, 17,
     "01-01 01-13 02-11 03-21 04-29 05-03 05-04 05-05 05-06s 07-21 09-15 09-23 10-13 11-03 11-23 "
     "11-24s 12-23"},
    {2015, 17,
     "01-01 01-12 02-11 03-21 04-29 05-03 05-04 05-05 05-06s 07-20 09-21 09-22n 09-23 10-12 11-03 "
     "11-23 12-23"},
    {2016, 17,
     "01-01 01-11 02-11 03-20 03-21s 04-29 05-03 05-04 05-05 07-18 08-11 09-19 09-22 10-10 11-03 "
     "11-23 12-23"},
    {2017, 17,
     "01-01 01-02s 01-09 02-11 03-20 04-29 05-03 05-04 05-05 07-17 08-11 09-18 09-23 10-09 11-03 "
     "11-23 12-23"},
    {2018, 20,
     "01-01 01-08 02-11 02-12s 03-21 04-29 04-30s 05-03 05-04 05-05 07-16 08-11 09-17 09-23 09-24s "
     "10-08 11-03 "
     "11-23 12-23 12-24s"},
    {2019, 22,
     "01-01 01-14 02-11 03-21 04-29 04-30n 05-01 05-02n 05-03 05-04 05-05 05-06s 07-15 08-11 "
     "08-12s 09-16 09-23 "
     "10-14 10-22 11-03 11-04s 11-23"},
    {2020, 18,
     "01-01 01-13 02-11 02-23 02-24s 03-20 04-29 05-03 05-04 05-05 05-06s 07-23 07-24 08-10 09-21 "
     "09-22 11-03 "
     "11-23"},
    {2021, 17,
     "01-01 01-11 02-11 02-23 03-20 04-29 05-03 05-04 05-05 07-22 07-23 08-08 08-09s 09-20 09-23 "
     "11-03 11-23"},
    {2022, 16,
     "01-01 01-10 02-11 02-23 03-21 04-29 05-03 05-04 05-05 07-18 08-11 09-19 09-23 10-10 11-03 "
     "11-23"},
    {2023, 17,
     "01-01 01-02s 01-09 02-11 02-23 03-21 04-29 05-03 05-04 05-05 07-17 08-11 09-18 09-23 10-09 "
     "11-03 11-23"},
    {2024, 21,
     "01-01 01-08 02-11 02-12s 02-23 03-20 04-29 05-03 05-04 05-05 05-06s 07-15 08-11 08-12s 09-16 "
     "09-22 09-23s "
     "10-14 11-03 11-04s 11-23"},
    {2025, 19,
     "01-01 01-13 02-11 02-23 02-24s 03-20 04-29 05-03 05-04 05-05 05-06s 07-21 08-11 09-15 09-23 "
     "10-13 11-03 "
     "11-23 11-24s"},
    {2026, 18,
     "01-01 01-12 02-11 02-23 03-20 04-29 05-03 05-04 05-05 05-06s 07-20 08-11 09-21 09-22n 09-23 "
     "10-12 11-03 "
     "11-23"},
};

class ShippedHolidays : public ::testing::Test {
protected:
    // One calculator serves the whole suite. It is default-constructed, so it finds and reads the
    // rule file by itself, which is the path the first test checks.
    static void SetUpTestSuite() { s_holidays = new CCheckHoliday(); }
    // Clears the pointer after deleting it, so nothing later in the process can reach the freed
    // calculator.
    static void TearDownTestSuite() {
        delete s_holidays;
        s_holidays = nullptr;
    }
    // Tests get const access only, so no test can change the shared calculator for the tests that
    // run after it.
    static const CCheckHoliday& Holidays() { return *s_holidays; }
    static CCheckHoliday* s_holidays;
};
// The static member is defined out of class. It stays null until SetUpTestSuite runs.
CCheckHoliday* ShippedHolidays::s_holidays = nullptr;

TEST_F(ShippedHolidays, TheFileLiesBesideTheProgramAndEveryRuleLoads) {
    // The path that both the first candidate and the file lookup must resolve to.
    const QString beside =
        QDir(QStringLiteral(LUMIVANE_TEST_PROGRAM_DIR)).filePath(QStringLiteral("holiday.xml"));
    // absoluteFilePath puts both sides into one form, so a relative spelling and an absolute
    // spelling of the same file compare equal.
    ASSERT_FALSE(CCheckHoliday::HolidayFileCandidates().isEmpty());
    EXPECT_EQ(QFileInfo(CCheckHoliday::HolidayFileCandidates().front()).absoluteFilePath(),
              QFileInfo(beside).absoluteFilePath());
    EXPECT_EQ(QFileInfo(CCheckHoliday::FindHolidayFile()).absoluteFilePath(),
              QFileInfo(beside).absoluteFilePath());

    // The file in the source tree. The copy beside the program must match it byte for byte.
    QFile shipped(QStringLiteral(LUMIVANE_SHIPPED_HOLIDAY_FILE));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray text = shipped.readAll();
    QFile copy(beside);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Compares the whole contents, so a stale or edited copy fails here even if every rule in it
    // loads.
    EXPECT_EQ(copy.readAll(), text);
    // No element of the shipped file is rejected.
    EXPECT_EQ(qsizetype(Holidays().Rules().size()), text.count("<holiday>"));
}

TEST_F(ShippedHolidays, EveryYearFrom2000To2026MatchesTheOfficialList) {
    for (const SYear& y : kOfficial) {
        SCOPED_TRACE(y.year);
        // fromLatin1 is enough for this ASCII table.
        const QStringList days = QString::fromLatin1(y.days).split(u' ');
        ASSERT_EQ(days.size(), y.count);  // the table itself
        QSet<QDate> expected;
        for (const QString& day : days) {
            // The month comes from characters 0–1 and the day from 3–4, so "02-12s" gives month 2,
            // day 12. The validity check catches a token that names no real day.
            const QDate date = Ymd(y.year, day.mid(0, 2).toInt(), day.mid(3, 2).toInt());
            ASSERT_TRUE(date.isValid()) << day.toStdString();
            expected.insert(date);
            // Empty for an ordinary holiday; "s" or "n" for the two generic kinds.
            const QString kind = day.mid(5);
            const QString name = NameOn(Holidays(), date);
            // Opened after NameOn, so every check below is labelled with its token.
            SCOPED_TRACE(day.toStdString());
            if (kind == u"s")
                EXPECT_EQ(name, QStringLiteral("振替休日"));
            else if (kind == u"n")
                EXPECT_EQ(name, QStringLiteral("国民の休日"));
            else
                EXPECT_TRUE(name != u"振替休日" && name != u"国民の休日" && name != u"<none>")
                    << name.toStdString();
        }
        int holidays = 0;
        // Walks every day from 1 January until addDays crosses into the next year. An extra
        // holiday that the table lacks fails here, just as a missing one does.
        for (QDate d = Ymd(y.year, 1, 1); d.year() == y.year; d = d.addDays(1)) {
            EXPECT_EQ(Holidays().IsHoliday(d), expected.contains(d))
                << d.toString(Qt::ISODate).toStdString();
            // The bool adds as 0 or 1.
            holidays += Holidays().IsHoliday(d);
        }
        // Shows the two totals side by side when some of the day checks above have failed.
        EXPECT_EQ(holidays, y.count);
        // The test expects FormatYear to give one item per holiday of the year.
        EXPECT_EQ(Holidays().FormatYear(y.year).size(), y.count);
    }
}

// Reaches back to the first year of the rules and forward to 2100. Nearby cases sit on either side
// of a change: 1966-02-11 gives no holiday and 1967-02-11 gives one, which pins the first year of
// that rule.
TEST_F(ShippedHolidays, NamesFollowTheChangesOfTheLaw) {
    struct SCase {
        QDate date;
        const char16_t* name;  // nullptr: no holiday
    };
    // Also includes one-off names with no yearly pattern, such as 1959-04-10 and 1993-06-09. For
    // the moved days of 2020 and 2021, the usual dates (2020-07-20, 2020-10-12, 2021-10-11) must
    // be empty.
    const SCase cases[] = {
        {Ymd(1948, 9, 23), u"秋分の日"},  // the law took effect on 20 July 1948
        {Ymd(1948, 11, 3), u"文化の日"},
        {Ymd(1949, 1, 1), u"元日"},
        {Ymd(1959, 4, 10), u"皇太子明仁親王の結婚の儀"},
        {Ymd(1960, 3, 20), u"春分の日"},  // the equinox fell late on 20 March
        {Ymd(1961, 3, 21), u"春分の日"},
        {Ymd(1966, 2, 11), nullptr},
        {Ymd(1967, 2, 11), u"建国記念の日"},
        {Ymd(1965, 9, 15), nullptr},
        {Ymd(1966, 9, 15), u"敬老の日"},
        {Ymd(1966, 10, 10), u"体育の日"},
        {Ymd(1988, 4, 29), u"天皇誕生日"},
        {Ymd(1988, 5, 4), u"国民の休日"},
        {Ymd(1989, 2, 24), u"昭和天皇の大喪の礼"},
        {Ymd(1989, 4, 29), u"みどりの日"},
        {Ymd(1989, 12, 23), u"天皇誕生日"},
        {Ymd(1990, 11, 12), u"即位礼正殿の儀"},
        {Ymd(1993, 6, 9), u"皇太子徳仁親王の結婚の儀"},
        {Ymd(1995, 7, 20), nullptr},
        {Ymd(1996, 7, 20), u"海の日"},
        {Ymd(1998, 5, 4), u"振替休日"},  // 3 May 1998 was a Sunday
        {Ymd(1999, 1, 15), u"成人の日"},
        {Ymd(1999, 3, 21), u"春分の日"},
        {Ymd(1999, 3, 22), u"振替休日"},
        {Ymd(1999, 9, 15), u"敬老の日"},
        {Ymd(1999, 9, 23), u"秋分の日"},
        {Ymd(1999, 10, 10), u"体育の日"},
        {Ymd(1999, 10, 11), u"振替休日"},
        {Ymd(2000, 1, 10), u"成人の日"},
        {Ymd(2000, 1, 15), nullptr},
        {Ymd(2000, 10, 9), u"体育の日"},
        {Ymd(2002, 7, 20), u"海の日"},
        {Ymd(2003, 7, 21), u"海の日"},
        {Ymd(2003, 9, 15), u"敬老の日"},
        {Ymd(2006, 4, 29), u"みどりの日"},
        {Ymd(2006, 5, 4), u"国民の休日"},
        {Ymd(2007, 4, 29), u"昭和の日"},
        {Ymd(2007, 5, 4), u"みどりの日"},
        {Ymd(2016, 8, 11), u"山の日"},
        {Ymd(2018, 12, 23), u"天皇誕生日"},
        {Ymd(2019, 5, 1), u"即位の日"},
        {Ymd(2019, 10, 14), u"体育の日"},
        {Ymd(2019, 10, 22), u"即位礼正殿の儀"},
        {Ymd(2019, 12, 23), nullptr},
        {Ymd(2020, 2, 23), u"天皇誕生日"},
        {Ymd(2020, 7, 20), nullptr},
        {Ymd(2020, 7, 23), u"海の日"},
        {Ymd(2020, 7, 24), u"スポーツの日"},
        {Ymd(2020, 8, 10), u"山の日"},
        {Ymd(2020, 8, 11), nullptr},
        {Ymd(2020, 10, 12), nullptr},
        {Ymd(2021, 7, 22), u"海の日"},
        {Ymd(2021, 7, 23), u"スポーツの日"},
        {Ymd(2021, 8, 8), u"山の日"},
        {Ymd(2021, 10, 11), nullptr},
        {Ymd(2022, 10, 10), u"スポーツの日"},
        {Ymd(2024, 3, 20), u"春分の日"},
        {Ymd(2024, 9, 22), u"秋分の日"},
        {Ymd(2025, 9, 23), u"秋分の日"},
        {Ymd(2100, 3, 19), u"春分の日"},
        {Ymd(2100, 9, 22), u"秋分の日"},
    };
    // Each case is traced by its ISO date, since the expected name alone does not show which year
    // failed.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(NameOn(Holidays(), c.date),
                  c.name ? QString::fromUtf16(c.name) : QStringLiteral("<none>"));
    }
}

}  // namespace
