// CExportRange: the date range of an export, from the six range fields the user fills in.
//
// It owns nothing. Each end of the range is a year, month and day field as typed (empty
// when not filled); the end's key text follows from which fields are filled: none gives
// "00000000" (start) or "99999999" (end), a year "YYYY0000" or "YYYY9999", a year and month
// "YYYYMM00" or "YYYYMM99", all three "YYYYMMDD". The dialog and the command-line tool use
// the same checks and the same message numbers.
//
// Contract on failure: Check never shows anything; it returns the number of the first
// message to show (StrId::YearRequired month or day without year, StrId::YearTooEarly year before
// 1900, StrId::MonthRequired day without month, StrId::MonthInvalid month not 1-12,
// StrId::DayInvalid no such day, StrId::StartAfterEnd start after end) and the field to put the
// focus on, checking the start before the end.
#pragma once

#include <QString>

#include "core/resources/stringids.h"

class CExportRange {
public:
    // One end of the range as typed into its year, month and day fields.
    struct SFields {
        QString year;
        QString month;
        QString day;
    };

    // 開始日が終了日以降になっています。
    static constexpr int kStartAfterEnd = StrId::StartAfterEnd;

    enum class EField { None, FromYear, FromMonth, FromDay, ToYear, ToMonth, ToDay };

    struct SResult {
        int messageId = 0;  // 0 when the range is valid
        EField field = EField::None;
        QString fromKey;
        QString toKey;
        bool Ok() const { return messageId == 0; }
    };

    [[nodiscard]] static SResult Check(const SFields& from, const SFields& to);

    // The fields of a date as the command line gives it: "YYYY", "YYYY-MM" or "YYYY-MM-DD"
    // (one or more digits each). False for any other form.
    [[nodiscard]] static bool FieldsFromText(const QString& text, SFields& fields);
};
