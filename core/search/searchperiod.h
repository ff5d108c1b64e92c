// CSearchPeriod: the date-key range of a search from the six period fields of the search
// dialog (from year, month, day; to year, month, day), as typed.
//
// It owns nothing. Each end needs its year (1900 or later); a month, when given, is 1-12; a
// day needs its month and must exist in it. The end's key text follows from the fields
// filled: "YYYYMMDD"; "YYYYMM00" (from) or "YYYYMM99" (to) with only the month;
// "YYYY0000" or "YYYY9999" with only the year. The from key must not lie after the to key.
//
// Contract on failure: Check never shows anything; it returns the number of the first
// message to show (StrId::YearRequired, StrId::YearTooEarly, StrId::MonthRequired,
// StrId::MonthInvalid, StrId::DayRequired, StrId::DayInvalid, StrId::StartAfterEnd) and
// the field that takes the focus, checking the from-date before the to-date.
#pragma once

#include <QDate>
#include <QString>

class CSearchPeriod {
public:
    struct SFields {
        QString year;
        QString month;
        QString day;
    };
    // Field indexes: 0-2 the from year, month, day; 3-5 the to year, month, day; -1 none.
    struct SResult {
        int messageId = 0;
        int field = -1;
        QString fromKey;
        QString toKey;
        bool Ok() const { return messageId == 0; }
    };

    [[nodiscard]] static SResult Check(const SFields& from, const SFields& to);
    // One end alone (its key in fromKey or toKey), for callers that may leave the other
    // end open.
    [[nodiscard]] static SResult CheckEnd(const SFields& fields, bool isFrom);
    // The fields of `date`, for the buttons that fill the period.
    static SFields FieldsOf(const QDate& date);
    // The "past N days" buttons: from `today` minus `days` to `today`.
    static void PastDays(const QDate& today, int days, SFields& from, SFields& to);
};
