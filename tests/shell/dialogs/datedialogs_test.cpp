// The three date dialogs by control number: the checks of OK in their order, the field that
// gets the focus, the date they return (notes included), the open and existing dates of
// saving with another date, the digits the fields take, Cancel and the input method.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "shell/dialogs/datechangedlg.h"
#include "shell/dialogs/choosedatedlg.h"
#include "shell/dialogs/chooseyearmonthdlg.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

// Control numbers of the year, month and day fields, the same in all three dialogs.
constexpr int kYear = 1101;
constexpr int kMonth = 1102;
constexpr int kDay = 1103;

// One press of OK on typed fields. A null text leaves the field as opened.
struct SDateCase {
    const char* name;
    QString year;
    QString month;
    QString day;
    int message;  // 0: accepted
    // Unused, and 0, when the case is accepted.
    int focusId;  // the field selected after the message
    // A month or day of 0 marks a note: a year note is y,0,0 and a month note y,m,0.
    int y, m, d;  // the date after an accepted OK
};

QLineEdit* Field(QDialog& dlg, int id) { return FindControl<QLineEdit>(&dlg, id); }

// A null QString, written {} in the tables, leaves the field as opened, while an empty u""_s
// clears it; the tables rely on that difference.
void Type(QDialog& dlg, int id, const QString& text) {
    if (text.isNull()) return;
    QLineEdit* field = Field(dlg, id);
    ASSERT_NE(field, nullptr) << id;
    field->setText(text);
}

// OK gets the focus first, so a refused case proves the dialog moved the focus to the named field.
void PressOk(QDialog& dlg) {
    auto* ok = FindControl<QPushButton>(&dlg, CtrlId::Ok);
    ASSERT_NE(ok, nullptr);
    ok->setFocus();
    ok->click();
}

// Checks the outcome of one case on a dialog whose OK was pressed; `date` is its result.
void ExpectOutcome(QDialog& dlg, const CScriptedUiPort& ui, const SDateCase& c,
                   std::tuple<int, int, int> date, std::tuple<int, int, int> opened) {
    // Accepted: no message, the dialog hidden and the returned date equal to the case's y, m, d.
    if (c.message == 0) {
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(date, std::make_tuple(c.y, c.m, c.d));
        return;
    }
    // Refused: one warning with the expected id, the dialog still shown, the date as opened, and
    // the named field focused with all its text selected.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(date, opened);  // nothing taken
    QLineEdit* field = Field(dlg, c.focusId);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(dlg.focusWidget(), field);
    EXPECT_EQ(field->selectedText(), field->text());
}

// Checks run in this order: year given, year at least 1900, month within 1 to 12, a day needs a
// month, day valid for the month; the first failure wins, e.g. an empty year with month 13 reports
// only YearRequired. Empty month and day give a year note, an empty day a month note. February 29
// follows the leap rule: 2024 and 2000 pass, 2023 fails, and so does 1900, divisible by 100 but
// not by 400.
TEST(SpecifyDateDlgTest, OkChecksInOrder) {
    const SDateCase cases[] = {
        {"year empty", u""_s, u""_s, u""_s, StrId::YearRequired, kYear, 0, 0, 0},
        {"year blanks", u"  "_s, u"3"_s, u"1"_s, StrId::YearRequired, kYear, 0, 0, 0},
        {"year empty before a bad month", u""_s, u"13"_s, u"40"_s, StrId::YearRequired, kYear, 0, 0, 0},
        {"year 1899", u"1899"_s, u"1"_s, u"1"_s, StrId::YearTooEarly, kYear, 0, 0, 0},
        {"year 0", u"0"_s, u""_s, u""_s, StrId::YearTooEarly, kYear, 0, 0, 0},
        {"early year before a bad month", u"1899"_s, u"13"_s, u""_s, StrId::YearTooEarly, kYear, 0, 0, 0},
        {"year 1900, year note", u"1900"_s, u""_s, u""_s, 0, 0, 1900, 0, 0},
        {"month 13", u"2024"_s, u"13"_s, u""_s, StrId::MonthInvalid, kMonth, 0, 0, 0},
        {"month 0 with a day", u"2024"_s, u"0"_s, u"5"_s, StrId::MonthInvalid, kMonth, 0, 0, 0},
        {"bad month before a bad day", u"2024"_s, u"13"_s, u"40"_s, StrId::MonthInvalid, kMonth, 0, 0, 0},
        {"day without month", u"2024"_s, u""_s, u"5"_s, StrId::MonthRequired, kMonth, 0, 0, 0},
        {"month note", u"2024"_s, u"2"_s, u""_s, 0, 0, 2024, 2, 0},
        {"2023-02-29", u"2023"_s, u"2"_s, u"29"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"2024-02-29", u"2024"_s, u"2"_s, u"29"_s, 0, 0, 2024, 2, 29},
        {"1900-02-29", u"1900"_s, u"2"_s, u"29"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"2000-02-29", u"2000"_s, u"2"_s, u"29"_s, 0, 0, 2000, 2, 29},
        {"2024-02-30", u"2024"_s, u"2"_s, u"30"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"April 31", u"2024"_s, u"4"_s, u"31"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"April 30", u"2024"_s, u"4"_s, u"30"_s, 0, 0, 2024, 4, 30},
        {"day 0", u"2024"_s, u"4"_s, u"0"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"leading zeros", u"2024"_s, u"03"_s, u"07"_s, 0, 0, 2024, 3, 7},
        {"blanks beside month and day", u"2024"_s, u" 3"_s, u"7 "_s, 0, 0, 2024, 3, 7},
        {"last day of the calendar", u"9999"_s, u"12"_s, u"31"_s, 0, 0, 9999, 12, 31},
        {"1900-01-01", u"1900"_s, u"1"_s, u"1"_s, 0, 0, 1900, 1, 1},
    };
    // A fresh dialog opened on 2020-06-15 and a fresh message list per case, so a refused case
    // must still return 2020, 6, 15.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedUiPort ui;
        CSpecifyDateDlg dlg(2020, 6, 15, ui);
        dlg.show();
        Type(dlg, kYear, c.year);
        Type(dlg, kMonth, c.month);
        Type(dlg, kDay, c.day);
        PressOk(dlg);
        ExpectOutcome(dlg, ui, c, {dlg.Year(), dlg.Month(), dlg.Day()}, {2020, 6, 15});
    }
}

// A month or day of 0 is shown as an empty field, and OK on the untouched fields returns exactly
// the date or note given.
TEST(SpecifyDateDlgTest, ShowsTheDateItWasOpenedWith) {
    const struct {
        int y, m, d;
        QString year, month, day;
    } cases[] = {
        {2024, 3, 7, u"2024"_s, u"3"_s, u"7"_s},
        {2024, 11, 0, u"2024"_s, u"11"_s, u""_s},
        {2024, 0, 0, u"2024"_s, u""_s, u""_s},
    };
    for (const auto& c : cases) {
        CScriptedUiPort ui;
        CSpecifyDateDlg dlg(c.y, c.m, c.d, ui);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), u"日付を指定して開く"_s);
        EXPECT_EQ(Field(dlg, kYear)->text(), c.year);
        EXPECT_EQ(Field(dlg, kMonth)->text(), c.month);
        EXPECT_EQ(Field(dlg, kDay)->text(), c.day);
        // Untouched, OK gives back the same date or note.
        PressOk(dlg);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(std::make_tuple(dlg.Year(), dlg.Month(), dlg.Day()),
                  std::make_tuple(c.y, c.m, c.d));
    }
}

// Typed key by key, the fields keep only digits and stop at their width, four for the year and two
// for month and day, so "20x2-4" gives "2024" and "123" gives "12".
TEST(SpecifyDateDlgTest, FieldsTakeDigitsUpToTheirWidth) {
    CScriptedUiPort ui;
    CSpecifyDateDlg dlg(2024, 1, 1, ui);
    dlg.show();
    const struct {
        int id;
        const char* typed;
        QString shown;
    } cases[] = {
        {kYear, "99999", u"9999"_s},  // no year after the calendar's last
        {kYear, "20x2-4", u"2024"_s}, {kMonth, "123", u"12"_s},
        {kMonth, "a1", u"1"_s},       {kDay, "3 1", u"31"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* field = Field(dlg, c.id);
        field->clear();
        field->setFocus();
        // keyClicks sends each character as a key press, as a user would type it.
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), c.shown);
    }
    // The fields end as 2024, 1 from "a1" and 31 from "3 1", so OK returns 2024-01-31.
    PressOk(dlg);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(std::make_tuple(dlg.Year(), dlg.Month(), dlg.Day()), std::make_tuple(2024, 1, 31));
}

// A refused February 29 of 2023 is accepted once the year becomes 2024.
TEST(SpecifyDateDlgTest, CorrectedAfterAMessageCloses) {
    CScriptedUiPort ui;
    CSpecifyDateDlg dlg(2023, 2, 1, ui);
    dlg.show();
    Type(dlg, kDay, u"29"_s);
    PressOk(dlg);
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{StrId::DayInvalid});
    EXPECT_EQ(ui.messages[0].text, u"日が間違っています。"_s);
    Type(dlg, kYear, u"2024"_s);
    PressOk(dlg);
    // The message list is not cleared, so still holding a single DayInvalid shows the second press
    // added none.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::DayInvalid});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(std::make_tuple(dlg.Year(), dlg.Month(), dlg.Day()), std::make_tuple(2024, 2, 29));
}

// Only year and month: year given, at least 1900, then a month is required, then 1 to 12. Unlike
// the full date dialog, an empty month is refused, so this dialog never returns a year note; its
// result is compared with the day fixed at 0.
TEST(SpecifyYearMonthDlgTest, OkChecksInOrder) {
    const SDateCase cases[] = {
        {"year empty", u""_s, u"5"_s, {}, StrId::YearRequired, kYear, 0, 0, 0},
        {"year empty before month empty", u""_s, u""_s, {}, StrId::YearRequired, kYear, 0, 0, 0},
        {"year 1899", u"1899"_s, u"5"_s, {}, StrId::YearTooEarly, kYear, 0, 0, 0},
        {"early year before a bad month", u"1000"_s, u"13"_s, {}, StrId::YearTooEarly, kYear, 0, 0, 0},
        {"month empty", u"2024"_s, u""_s, {}, StrId::MonthRequired, kMonth, 0, 0, 0},
        {"month 13", u"2024"_s, u"13"_s, {}, StrId::MonthInvalid, kMonth, 0, 0, 0},
        {"month 0", u"2024"_s, u"0"_s, {}, StrId::MonthInvalid, kMonth, 0, 0, 0},
        {"1900-01", u"1900"_s, u"1"_s, {}, 0, 0, 1900, 1, 0},
        {"9999-12", u"9999"_s, u"12"_s, {}, 0, 0, 9999, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedUiPort ui;
        CSpecifyYearMonthDlg dlg(2020, 6, ui);
        dlg.show();
        // This dialog has no day field at all.
        EXPECT_EQ(Field(dlg, kDay), nullptr);
        Type(dlg, kYear, c.year);
        Type(dlg, kMonth, c.month);
        PressOk(dlg);
        ExpectOutcome(dlg, ui, c, {dlg.Year(), dlg.Month(), 0}, {2020, 6, 0});
    }
}

TEST(SpecifyYearMonthDlgTest, ShowsItsYearAndMonth) {
    CScriptedUiPort ui;
    // Opened with month 0, the month field is empty and OK then asks for a month.
    CSpecifyYearMonthDlg dlg(2025, 0, ui);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), u"年月の指定"_s);
    EXPECT_EQ(Field(dlg, kYear)->text(), u"2025"_s);
    EXPECT_EQ(Field(dlg, kMonth)->text(), QString());
    PressOk(dlg);  // the month is still to be given
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MonthRequired});
    EXPECT_EQ(ui.messages[0].text, u"月を入力してください。"_s);
}

// Save with another date: the seams answer from these sets and record what they were asked.
struct SDates {
    // Dates the seams answer as open or as existing; askedOpen and askedExisting record each query
    // in order.
    std::vector<std::tuple<int, int, int>> open;
    std::vector<std::tuple<int, int, int>> existing;
    std::vector<std::tuple<int, int, int>> askedOpen;
    std::vector<std::tuple<int, int, int>> askedExisting;

    // The lambdas capture this, so the SDates must outlive every press of OK on the dialog.
    void Attach(CDateChangeDlg& dlg) {
        dlg.isOpen = [this](int y, int m, int d) {
            askedOpen.emplace_back(y, m, d);
            return std::find(open.begin(), open.end(), std::make_tuple(y, m, d)) != open.end();
        };
        dlg.hasEntry = [this](int y, int m, int d) {
            askedExisting.emplace_back(y, m, d);
            return std::find(existing.begin(), existing.end(), std::make_tuple(y, m, d)) !=
                   existing.end();
        };
    }
};

// For a day entry the order is year given, year from 1900, month within range, month given, day
// given, day valid; an empty month with an empty day is refused with MonthRequired rather than
// becoming a note.
TEST(DateChangeDlgTest, DayEntryChecksInOrder) {
    const SDateCase cases[] = {
        {"year empty", u""_s, u""_s, u""_s, StrId::YearRequired, kYear, 0, 0, 0},
        {"year 1899", u"1899"_s, u"5"_s, u"10"_s, StrId::YearTooEarly, kYear, 0, 0, 0},
        {"month 13", u"2024"_s, u"13"_s, u""_s, StrId::MonthInvalid, kMonth, 0, 0, 0},
        {"month empty", u"2024"_s, u""_s, u"10"_s, StrId::MonthRequired, kMonth, 0, 0, 0},
        {"month and day empty", u"2024"_s, u""_s, u""_s, StrId::MonthRequired, kMonth, 0, 0, 0},
        {"day empty", u"2024"_s, u"5"_s, u""_s, StrId::DayRequired, kDay, 0, 0, 0},
        {"day blanks", u"2024"_s, u"5"_s, u"  "_s, StrId::DayRequired, kDay, 0, 0, 0},
        {"2023-02-29", u"2023"_s, u"2"_s, u"29"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"2024-02-29", u"2024"_s, u"2"_s, u"29"_s, 0, 0, 2024, 2, 29},
        {"day 32", u"2024"_s, u"1"_s, u"32"_s, StrId::DayInvalid, kDay, 0, 0, 0},
        {"another day", u"2019"_s, u"12"_s, u"31"_s, 0, 0, 2019, 12, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedUiPort ui;
        SDates dates;
        CDateChangeDlg dlg(2024, 5, 10, ui);
        dates.Attach(dlg);
        dlg.show();
        Type(dlg, kYear, c.year);
        Type(dlg, kMonth, c.month);
        Type(dlg, kDay, c.day);
        PressOk(dlg);
        ExpectOutcome(dlg, ui, c, {dlg.Year(), dlg.Month(), dlg.Day()}, {2024, 5, 10});
        // The store is asked about a date only once the fields pass.
        EXPECT_EQ(dates.askedOpen.empty(), c.message != 0);
        // Nothing exists in the store here, so no replacement question is asked.
        EXPECT_TRUE(ui.questions.empty());
    }
}

// A note keeps its kind: the fields it has no use for are disabled and empty.
TEST(DateChangeDlgTest, NotesMoveToAnotherMonthOrYear) {
    // Opened on a note the dialog keeps its kind: a month note needs a year and a month, a year
    // note only a year, and an accepted note date is put to isOpen and hasEntry once each, e.g.
    // (2025, 1, 0).
    const struct {
        const char* name;
        int m;  // the entry: 2024, m, 0
        SDateCase c;
    } cases[] = {
        {"month note", 5, {"another month", u"2025"_s, u"1"_s, {}, 0, 0, 2025, 1, 0}},
        {"month note", 5, {"month empty", u"2025"_s, u""_s, {}, StrId::MonthRequired, kMonth, 0, 0, 0}},
        {"month note", 5, {"month 13", u"2025"_s, u"13"_s, {}, StrId::MonthInvalid, kMonth, 0, 0, 0}},
        {"month note", 5, {"year 1899", u"1899"_s, u"1"_s, {}, StrId::YearTooEarly, kYear, 0, 0, 0}},
        {"year note", 0, {"another year", u"1999"_s, {}, {}, 0, 0, 1999, 0, 0}},
        {"year note", 0, {"year empty", u""_s, {}, {}, StrId::YearRequired, kYear, 0, 0, 0}},
        {"year note", 0, {"year 1899", u"1899"_s, {}, {}, StrId::YearTooEarly, kYear, 0, 0, 0}},
    };
    for (const auto& [kind, m, c] : cases) {
        SCOPED_TRACE(std::string(kind) + ", " + c.name);
        CScriptedUiPort ui;
        SDates dates;
        CDateChangeDlg dlg(2024, m, 0, ui);
        dates.Attach(dlg);
        dlg.show();
        // The month field is enabled only for a month note; the day field is disabled and empty
        // for both kinds, and {} cases never type into them.
        EXPECT_EQ(Field(dlg, kMonth)->isEnabled(), m != 0);
        EXPECT_EQ(Field(dlg, kMonth)->text(), m ? QString::number(m) : QString());
        EXPECT_FALSE(Field(dlg, kDay)->isEnabled());
        EXPECT_EQ(Field(dlg, kDay)->text(), QString());
        Type(dlg, kYear, c.year);
        Type(dlg, kMonth, c.month);
        PressOk(dlg);
        ExpectOutcome(dlg, ui, c, {dlg.Year(), dlg.Month(), dlg.Day()}, {2024, m, 0});
        if (c.message == 0) {
            EXPECT_EQ(dates.askedOpen, (std::vector{std::make_tuple(c.y, c.m, 0)}));
            EXPECT_EQ(dates.askedExisting, (std::vector{std::make_tuple(c.y, c.m, 0)}));
        }
    }
}

// isOpen is asked first, and an open new date is refused with EntryAlreadyOpen, the focus going to
// the finest field the entry has: day, month or year; hasEntry is then never asked. A free date is
// taken at once. An existing one raises AskReplaceEntry: OK takes it, Cancel keeps the dialog open
// on the old date without a message.
TEST(DateChangeDlgTest, OpenAndExistingDates) {
    using EAnswer = CUiPort::EAnswer;
    const struct {
        const char* name;
        int m, d;                       // the entry: 2024, m, d
        bool open;                      // the new date is open in a window
        bool exists;                    // the new date has an entry
        std::optional<EAnswer> answer;  // to question StrId::AskReplaceEntry
        int message;
        int focusId;
        bool accepted;
    } cases[] = {
        {"free day", 5, 10, false, false, {}, 0, 0, true},
        {"open day", 5, 10, true, true, {}, StrId::EntryAlreadyOpen, kDay, false},
        {"open day without entry", 5, 10, true, false, {}, StrId::EntryAlreadyOpen, kDay, false},
        {"existing day, OK", 5, 10, false, true, EAnswer::Ok, 0, 0, true},
        {"existing day, Cancel", 5, 10, false, true, EAnswer::Cancel, 0, 0, false},
        {"open month note", 5, 0, true, false, {}, StrId::EntryAlreadyOpen, kMonth, false},
        {"existing month note, OK", 5, 0, false, true, EAnswer::Ok, 0, 0, true},
        {"existing month note, Cancel", 5, 0, false, true, EAnswer::Cancel, 0, 0, false},
        {"open year note", 0, 0, true, true, {}, StrId::EntryAlreadyOpen, kYear, false},
        {"existing year note, OK", 0, 0, false, true, EAnswer::Ok, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedUiPort ui;
        // At most one answer is queued, for the one question an existing date raises.
        if (c.answer) ui.answers.push_back(*c.answer);
        SDates dates;
        // The new date keeps the entry's kind: 2025-07-20 for a day, 2025-07-00 for a month note,
        // 2025-00-00 for a year note.
        const int newMonth = c.m ? 7 : 0;
        const int newDay = c.d ? 20 : 0;
        const auto newDate = std::make_tuple(2025, newMonth, newDay);
        // Other dates are open or exist in every case, so only the new date can matter.
        dates.open = {std::make_tuple(2024, c.m, c.d), std::make_tuple(2025, 7, 21)};
        dates.existing = {std::make_tuple(2025, 8, 20), std::make_tuple(2026, newMonth, newDay)};
        if (c.open) dates.open.push_back(newDate);
        if (c.exists) dates.existing.push_back(newDate);
        CDateChangeDlg dlg(2024, c.m, c.d, ui);
        dates.Attach(dlg);
        dlg.show();
        Type(dlg, kYear, u"2025"_s);
        if (c.m) Type(dlg, kMonth, u"7"_s);
        if (c.d) Type(dlg, kDay, u"20"_s);
        PressOk(dlg);

        // Shown and not accepted go together: declining the replacement also leaves the dialog
        // open.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dlg.isVisible(), !c.accepted);
        EXPECT_EQ(dates.askedOpen, std::vector{newDate});
        if (c.message) {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
            EXPECT_EQ(ui.messages[0].text, u"この日の日記は現在開いています。"_s);
            QLineEdit* field = Field(dlg, c.focusId);
            EXPECT_EQ(dlg.focusWidget(), field);
            EXPECT_EQ(field->selectedText(), field->text());
            EXPECT_TRUE(dates.askedExisting.empty());  // an open date is refused first
        } else {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(dates.askedExisting, std::vector{newDate});
        }
        // The replacement is asked with OK and Cancel, not Yes and No.
        EXPECT_EQ(ui.okCancelQuestions, c.answer ? std::vector<int>{StrId::AskReplaceEntry} : std::vector<int>{});
        EXPECT_EQ(ui.questions, ui.okCancelQuestions);
        const auto taken = std::make_tuple(dlg.Year(), dlg.Month(), dlg.Day());
        // A refused or declined case leaves the date as opened.
        EXPECT_EQ(taken, c.accepted ? newDate : std::make_tuple(2024, c.m, c.d));
    }
}

// Declining the replacement of 2024-06-01 keeps the dialog open, and the next date, 2024-06-02,
// has no entry, so it is taken without a second question.
TEST(DateChangeDlgTest, AnotherDateAfterDecliningTheReplacement) {
    CScriptedUiPort ui;
    ui.answers = {CUiPort::EAnswer::Cancel};
    SDates dates;
    dates.existing = {std::make_tuple(2024, 6, 1)};
    CDateChangeDlg dlg(2024, 5, 10, ui);
    dates.Attach(dlg);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), u"日付を変えて保存"_s);
    EXPECT_EQ(Field(dlg, kYear)->text(), u"2024"_s);
    EXPECT_EQ(Field(dlg, kMonth)->text(), u"5"_s);
    EXPECT_EQ(Field(dlg, kDay)->text(), u"10"_s);
    Type(dlg, kMonth, u"6"_s);
    Type(dlg, kDay, u"1"_s);
    PressOk(dlg);
    ASSERT_TRUE(dlg.isVisible());
    Type(dlg, kDay, u"2"_s);
    PressOk(dlg);
    EXPECT_EQ(ui.questions, std::vector<int>{StrId::AskReplaceEntry});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(std::make_tuple(dlg.Year(), dlg.Month(), dlg.Day()), std::make_tuple(2024, 6, 2));
}

// With neither seam set, a new date raises no message and no question and is taken.
TEST(DateChangeDlgTest, WithoutSeamsEveryDateIsFree) {
    CScriptedUiPort ui;
    CDateChangeDlg dlg(2024, 5, 10, ui);
    dlg.show();
    Type(dlg, kDay, u"11"_s);
    PressOk(dlg);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Day(), 11);
}

// Cancel and the input method, for each of the three dialogs.
TEST(DateDialogsTest, CancelTakesNothingAndInputMethodIsOffWhileOpen) {
    CScriptedUiPort ui;
    SDates dates;
    // Listed as open so that any check run by Cancel would show in askedOpen.
    dates.open = {std::make_tuple(1800, 1, 1)};
    CSpecifyDateDlg specify(2024, 5, 10, ui);
    CSpecifyYearMonthDlg yearMonth(2024, 5, ui);
    CDateChangeDlg change(2024, 5, 10, ui);
    dates.Attach(change);
    // Reads the date each dialog would return; the year-month dialog has no day, so its day is
    // compared as 0.
    const auto date = [&](QDialog* dlg) {
        if (dlg == &specify) return std::make_tuple(specify.Year(), specify.Month(), specify.Day());
        if (dlg == &change) return std::make_tuple(change.Year(), change.Month(), change.Day());
        return std::make_tuple(yearMonth.Year(), yearMonth.Month(), 0);
    };
    // All three share one message list, so the check after the loop covers every Cancel.
    for (QDialog* dlg : std::initializer_list<QDialog*>{&specify, &yearMonth, &change}) {
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        const auto before = date(dlg);
        dlg->show();
        QLineEdit* year = Field(*dlg, kYear);
        EXPECT_FALSE(year->testAttribute(Qt::WA_InputMethodEnabled));
        year->setText(u"1800"_s);  // would fail a check
        Type(*dlg, kMonth, u"1"_s);
        FindControl<QPushButton>(dlg, CtrlId::Cancel)->click();
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(date(dlg), before);
        // The input method comes back once the dialog is hidden.
        EXPECT_TRUE(year->testAttribute(Qt::WA_InputMethodEnabled));
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dates.askedOpen.empty());
}

// Every QLabel of each dialog is collected in the order findChildren returns them, so the lists
// check the texts, their order and that no other label exists.
TEST(DateDialogsTest, Labels) {
    CScriptedUiPort ui;
    CSpecifyDateDlg specify(2024, 5, 10, ui);
    CSpecifyYearMonthDlg yearMonth(2024, 5, ui);
    CDateChangeDlg change(2024, 5, 10, ui);
    const struct {
        QDialog* dlg;
        QStringList labels;
    } cases[] = {
        {&specify, {u"年"_s, u"月"_s, u"日"_s}},
        {&yearMonth, {u"年"_s, u"月"_s}},
        {&change, {u"年"_s, u"月"_s, u"日"_s}},
    };
    for (const auto& c : cases) {
        QStringList labels;
        for (QLabel* label : c.dlg->findChildren<QLabel*>()) labels << label->text();
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(FindControl<QPushButton>(c.dlg, CtrlId::Ok)->text(), u"OK"_s);
        EXPECT_EQ(FindControl<QPushButton>(c.dlg, CtrlId::Cancel)->text(), u"キャンセル"_s);
    }
}

}  // namespace
