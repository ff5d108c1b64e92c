// CCheckHoliday: the holiday calculator behind the calendar and the day list.
//
// The program carries no list of holidays: every holiday comes from the rule file
// "holiday.xml", read once when the calculator is built. Four kinds of rule exist (a fixed
// date, the nth Monday of a month, the vernal and the autumnal equinox day); only the
// equinox formulas and the two derived kinds of holiday are coded here: the substitute
// holiday ("振替休日") for a holiday on a Sunday and the national holiday ("国民の休日")
// between two holidays. The calculator owns the rule table (at most 100 rules in file
// order) and one cached year list (at most 100 entries: rule holidays in rule order, then
// substitute holidays, then national holidays), rebuilt whenever a query names another
// year.
//
// Contract on failure: nothing throws and nothing is shown. A missing, unreadable, too
// large, too deeply nested or malformed rule file (or one that carries a DTD) leaves the
// rule table empty and LoadHolidayFile returns false; then no date is a holiday. A
// "holiday" element that lacks a required field or holds a value out of range is skipped
// alone. A rule whose day does not exist in a year gives no holiday that year.
//
// Used on the user-interface thread only: the queries are const but fill the year cache.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

class CCheckHoliday {
public:
    enum class EKind : int { FixedDate = 1, NthMonday = 2, VernalEquinox = 3, AutumnalEquinox = 4 };
    enum class EEntryType : int { Rule = 1, Substitute = 2, National = 3 };

    // One "holiday" element of the rule file, with the defaults it has before reading.
    struct SRule {
        int kind = 0;
        int fromYear = 0;
        int toYear = 9999;
        int month = 0;
        int day = 0;
        int week = 0;
        QString name;
    };
    // One holiday of the year list; a rule whose date does not exist keeps its place with
    // the invalid date, which matches no date.
    struct SEntry {
        QDate date;
        EEntryType type = EEntryType::Rule;
        QString name;
    };

    static constexpr int kMaxRules = 100;
    static constexpr int kMaxEntries = 100;
    static constexpr int kMaxNameLength = 63;
    // A real rule file is a few kilobytes; larger or deeper files are refused unread.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxElementDepth = 64;

    // Loads the rule file found by FindHolidayFile().
    CCheckHoliday();
    // Loads the given rule file (an empty path loads nothing).
    explicit CCheckHoliday(const QString& ruleFile);

    // Replaces the rule table with the rules of FindHolidayFile() / of `path`. True when the
    // file was read and parsed (even if it yields no rule); false leaves no rules.
    [[nodiscard]] bool LoadHolidayFile();
    [[nodiscard]] bool LoadHolidayFile(const QString& path);

    // Makes the cached year list the list of `year`.
    void BuildHolidayYear(int year) const;
    // Whether the date is in its year's list; never for an invalid date.
    bool IsHoliday(const QDate& date) const;
    // The name of the first entry of the date's year list on that date, or none.
    std::optional<QString> GetHolidayName(const QDate& date) const;

    // The year list of `year` (builds it when another year is cached).
    const std::vector<SEntry>& YearList(int year) const;
    const std::vector<SRule>& Rules() const { return m_rules; }

    // The holidays of `year` in date order, one line per date: "YYYY-MM-DD", the weekday
    // name, the holiday name and the kind ("祝日", "振替休日", "国民の休日"), separated by
    // tabs. A date listed twice shows its first entry only; days of other years are left out.
    QStringList FormatYear(int year) const;
    static QString EntryTypeName(EEntryType type);

    // The date of a rule in `year`, invalid when the rule does not apply or the day does not
    // exist (the rule's year range is not looked at here).
    static QDate RuleDate(const SRule& rule, int year);
    // Day of March / September of the equinox day of `year`.
    static int VernalEquinoxDay(int year);
    static int AutumnalEquinoxDay(int year);
    // Reads a rule file integer: leading white space, an optional sign, decimal digits up to
    // the first non-digit; 0 when no number begins the text; saturates at the int range.
    static int ReadInteger(QStringView text);

    // Where the rule file is looked for, in order: beside the executable, then the installed
    // share folder (relative to the executable, then the configured install prefix).
    static QStringList HolidayFileCandidates();
    // The first candidate that exists as a file, or empty.
    static QString FindHolidayFile();

    static constexpr char16_t kFileName[] = u"holiday.xml";
    static constexpr char16_t kSubstituteName[] = u"振替休日";
    static constexpr char16_t kNationalName[] = u"国民の休日";

private:
    bool ParseRules(const QByteArray& xml);
    bool InList(const QDate& date) const;
    const SEntry* FirstEntryOn(const QDate& date) const;

    std::vector<SRule> m_rules;
    // The year list and the year it was built for; nothing cached at first.
    mutable std::vector<SEntry> m_entries;
    mutable std::optional<int> m_cachedYear;
};
