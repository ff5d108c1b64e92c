// CSpecifyDateDlg: opening an entry by its date (dialog 158 "日付を指定して開く").
//
// Year, month and day fields (1101, 1102, 1103). OK checks, stopping at the first failure:
// an empty year (StrId::YearRequired), a year before 1900 (StrId::YearTooEarly), a month given but
// not 1..12 (StrId::MonthInvalid), a day given without a month (StrId::MonthRequired), a day
// outside the month (StrId::DayInvalid). A failed check shows its text as a warning, selects the
// offending field and keeps the dialog open. An empty day names the month note (day 0), an empty
// month as well the year note (month 0).
//
// The class also holds the field rules the other date dialogs share (CheckDate, DateField):
// fields take digits only, the year at most 4 of them and month and day 2, so no year after
// the calendar's last (9999) can be typed; a text that is no number counts as 0.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CUiPort;
class QLineEdit;

class CSpecifyDateDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::ChooseDate;
    static constexpr int kYearId = CtrlId::ChooseDate::Year;
    static constexpr int kMonthId = CtrlId::ChooseDate::Month;
    static constexpr int kDayId = CtrlId::ChooseDate::Day;
    static constexpr int kFirstYear = 1900;

    // What a date dialog asks for.
    enum class EDateNeed {
        YearOnly,   // a year (a year note)
        YearMonth,  // a year and a month; there is no day (or the day field is not used)
        FullDate,   // year, month and day
        AnyDate,    // a year, a month or a day: empty fields from the right make a note
    };
    // The outcome of CheckDate: textId 0 and the date (month and day 0 where not given), or
    // the text of the first failed check and the number of the field it concerns.
    struct SDateCheck {
        int textId = 0;
        int fieldId = 0;
        int year = 0;
        int month = 0;
        int day = 0;
    };

    // Checks the texts of the year, month and day fields for `need` (fields the need does
    // not use are ignored). Blanks around a text do not count.
    static SDateCheck CheckDate(const QString& year, const QString& month, const QString& day,
                                EDateNeed need);
    // A date field numbered `id` of at most `digits` digits, showing `value` (empty for 0).
    static QLineEdit* DateField(QWidget* parent, int id, int digits, int value);

    // `month` 0 and `day` 0 show empty fields.
    CSpecifyDateDlg(int year, int month, int day, CUiPort& ui, QWidget* parent = nullptr);
    ~CSpecifyDateDlg() override;

    // The date taken by OK; until then the date the dialog was opened with.
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }

private:
    void OnOk();

    CUiPort& m_ui;
    int m_year;
    int m_month;
    int m_day;
};
