// The export range: keys from the filled fields, and the first error with its field.
#include "core/maintenance/exportrange.h"
#include "core/resources/stringids.h"

#include <gtest/gtest.h>

namespace {
using EField = CExportRange::EField;
using SFields = CExportRange::SFields;

// Builds range fields from text. The defaults are empty, so F() leaves every field blank and
// F("2024") fills only the year.
SFields F(const char* y = "", const char* m = "", const char* d = "") {
    return {QString::fromUtf8(y), QString::fromUtf8(m), QString::fromUtf8(d)};
}
}  // namespace

// A blank start becomes "00000000" and a blank end "99999999". A missing month or day is filled
// with 00 at the start and with 99 at the end. Numbers are zero-padded to two digits, so "3"
// becomes "03". Blanks around the numbers are dropped.
TEST(ExportRange, KeysFromTheFilledFields) {
    const struct {
        const char* what;
        SFields from;
        SFields to;
        const char* fromKey;
        const char* toKey;
    } cases[] = {
        {"nothing filled", F(), F(), "00000000", "99999999"},
        {"years", F("2024"), F("2025"), "20240000", "20259999"},
        {"year to year and month", F("2024"), F("2024", "3"), "20240000", "20240399"},
        {"months", F("2024", "01"), F("2024", "12"), "20240100", "20241299"},
        {"days", F("2024", "1", "5"), F("2024", "02", "29"), "20240105", "20240229"},
        {"the same day at both ends", F("2024", "1", "15"), F("2024", "1", "15"), "20240115",
         "20240115"},
        {"start only", F("2024", "3"), F(), "20240300", "99999999"},
        {"end only", F(), F("1900", "1", "1"), "00000000", "19000101"},
        {"a month's start before its first day", F("2024", "3"), F("2024", "3", "1"), "20240300",
         "20240301"},
        {"blanks around the numbers", F(" 2024 ", " 3"), F(), "20240300", "99999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CExportRange::SResult r = CExportRange::Check(c.from, c.to);
        ASSERT_TRUE(r.Ok()) << r.messageId;
        EXPECT_EQ(r.fromKey, QLatin1String(c.fromKey));
        EXPECT_EQ(r.toKey, QLatin1String(c.toKey));
    }
}

// The start fields are checked before the end fields, and within each the year comes before the
// month and the month before the day. A year must be a number of four digits from 1900 on. Days
// are checked against the month's length, counting leap years. A start after the end is reported
// at the start year.
TEST(ExportRange, FirstErrorAndItsField) {
    const struct {
        const char* what;
        SFields from;
        SFields to;
        int message;
        EField field;
    } cases[] = {
        {"month without year", F("", "3"), F(), StrId::YearRequired, EField::FromYear},
        {"day without year", F("", "", "3"), F(), StrId::YearRequired, EField::FromYear},
        {"year before 1900", F("1899"), F(), StrId::YearTooEarly, EField::FromYear},
        {"year that is no number", F("20x4"), F(), StrId::YearTooEarly, EField::FromYear},
        {"year of five digits", F("20245"), F(), StrId::YearTooEarly, EField::FromYear},
        {"day without month", F("2024", "", "5"), F(), StrId::MonthRequired, EField::FromMonth},
        {"month 13", F("2024", "13"), F(), StrId::MonthInvalid, EField::FromMonth},
        {"month 0", F("2024", "0"), F(), StrId::MonthInvalid, EField::FromMonth},
        {"day 0", F("2024", "1", "0"), F(), StrId::DayInvalid, EField::FromDay},
        {"February 30", F("2024", "2", "30"), F(), StrId::DayInvalid, EField::FromDay},
        {"February 29 of 2023", F("2023", "2", "29"), F(), StrId::DayInvalid, EField::FromDay},
        {"end: month without year", F(), F("", "3"), StrId::YearRequired, EField::ToYear},
        {"end: year before 1900", F(), F("1899"), StrId::YearTooEarly, EField::ToYear},
        {"end: day without month", F(), F("2024", "", "1"), StrId::MonthRequired, EField::ToMonth},
        {"end: April 31", F(), F("2024", "4", "31"), StrId::DayInvalid, EField::ToDay},
        {"the start is checked first", F("1899"), F("2024", "13"), StrId::YearTooEarly, EField::FromYear},
        {"start after end", F("2024", "2"), F("2024", "1"), StrId::StartAfterEnd, EField::FromYear},
        {"start day after end day", F("2024", "1", "16"), F("2024", "1", "15"), StrId::StartAfterEnd,
         EField::FromYear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CExportRange::SResult r = CExportRange::Check(c.from, c.to);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.messageId, c.message);
        EXPECT_EQ(r.field, c.field);
    }
}

// FieldsFromText splits on '-' into one to three parts without judging their values, so "2024-13"
// passes here. A slash, a trailing dash, empty text or four parts are refused.
TEST(ExportRange, FieldsFromCommandLineText) {
    const struct {
        const char* text;
        bool ok;
        SFields fields;
    } cases[] = {
        {"2024", true, F("2024")},
        {"2024-03", true, F("2024", "03")},
        {"2024-3-5", true, F("2024", "3", "5")},
        {"2024-13", true, F("2024", "13")},  // the range check refuses it, with its message
        {"2024/03", false, {}},
        {"2024-", false, {}},
        {"", false, {}},
        {"2024-03-05-01", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SFields f;
        EXPECT_EQ(CExportRange::FieldsFromText(QString::fromUtf8(c.text), f), c.ok);
        // The fields are only compared when the text was accepted.
        if (c.ok) {
            EXPECT_EQ(f.year, c.fields.year);
            EXPECT_EQ(f.month, c.fields.month);
            EXPECT_EQ(f.day, c.fields.day);
        }
    }
}
