// CDateCaption: the caption that names an entry by its date.
//
// The same text titles a diary window, captions its tab (unless the tab shows a sticky
// note) and lists the entry among the recently-opened items: "2024年01月05日(金)" for a day,
// "2024年01月" for a month note (day 0), "2024年" for a year note (month and day 0).
// Parse reads the date back from such a text, and WithoutWeekday gives the form captions
// are compared in, so that a caption with and one without the weekday name match.
//
// Contract on failure: nothing here fails. A date the calendar cannot convert gets an
// empty weekday name ("()"); a text that is not a caption parses to zeros where its parts
// are missing, as C's atoi gives 0 for a non-number.
#pragma once

#include <QString>

class CDateCaption {
public:
    struct SDate {
        int year = 0;
        int month = 0;
        int day = 0;
        bool operator==(const SDate&) const = default;
    };

    // "日", "月", "火", "水", "木", "金", "土" for 0 (Sunday) .. 6; empty for anything else.
    static QString WeekdayName(int weekday);
    // The weekday name of a day; empty when the calendar cannot convert the date.
    static QString WeekdayNameOf(int year, int month, int day);

    // "%04d年%02d月%02d日(曜)" for a day, "%04d年%02d月" for a month note (day 0) and
    // "%04d年" for a year note (month 0 and day 0).
    static QString Format(int year, int month, int day);
    // The same without the "(曜)" part.
    static QString FormatWithoutWeekday(int year, int month, int day);

    // The year is the number the first four characters start with; when "月" stands at
    // index 7, the month is the number of characters 5-6, and when then "日" stands at
    // index 10, the day is the number of characters 8-9. Missing parts are 0.
    static SDate Parse(const QString& caption);

    // The part before the first "(" (the whole text when there is none).
    static QString WithoutWeekday(const QString& caption);

    // Leading ASCII digits of `text` after optional blanks and a sign, as C's atoi reads
    // them; 0 for a non-number. Values beyond an int are cut to its range.
    static int LeadingNumber(QStringView text);
};
