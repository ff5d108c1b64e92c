// The date key that addresses every dated record: a day entry (year, month, day), a month
// note (day 0) or a year note (month 0, day 0). Its text form "%04d%02d%02d" orders keys
// chronologically with a year note before its month notes and a month note before its
// days; ranges of keys are inclusive comparisons of that text.
#pragma once

#include <QString>
#include <compare>
#include <cstdint>

class CDateKey {
public:
    enum class EKind { Day, Month, Year };

    constexpr CDateKey() = default;
    constexpr CDateKey(std::int16_t year, std::uint8_t month, std::uint8_t day)
        : m_year(year), m_month(month), m_day(day) {}

    static constexpr CDateKey Day(int y, int m, int d) {
        return {static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    }
    static constexpr CDateKey Month(int y, int m) { return Day(y, m, 0); }
    static constexpr CDateKey Year(int y) { return Day(y, 0, 0); }

    std::int16_t year() const { return m_year; }
    std::uint8_t month() const { return m_month; }
    std::uint8_t day() const { return m_day; }
    EKind kind() const { return m_month == 0 ? EKind::Year : (m_day == 0 ? EKind::Month : EKind::Day); }

    // "%04d%02d%02d".
    QString ToText() const;
    // The same eight characters in a fixed buffer, for comparisons without allocation.
    std::uint64_t SortValue() const;

    // Parses "YYYY-MM-DD", "YYYY-MM", "YYYY" (as typed on the command line) or "YYYYMMDD".
    static bool Parse(const QString& text, CDateKey& key);
    // The file-name stem: "%04d", "%04d-%02d" or "%04d-%02d-%02d" by kind.
    QString Stem() const;
    // The slash form used in link strings: "%04d/%02d/%02d", "%04d/%02d" or "%04d".
    QString SlashText() const;
    // Whether this is a real calendar date (year 100..9999), month or year.
    bool IsValidDate() const;

    // Comparison of the text forms, which is the store's key order.
    friend bool operator==(const CDateKey&, const CDateKey&) = default;
    friend std::strong_ordering operator<=>(const CDateKey& a, const CDateKey& b) {
        return a.SortValue() <=> b.SortValue();
    }

    // Inclusive range of key texts; an empty bound means "00000000" or "99999999".
    static bool InRange(const QString& keyText, const QString& lowest, const QString& highest);

private:
    std::int16_t m_year = 0;
    std::uint8_t m_month = 0;
    std::uint8_t m_day = 0;
};
