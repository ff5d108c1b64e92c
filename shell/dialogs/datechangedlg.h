// CDateChangeDlg: the new date of "save with another date" (dialog 148 "日付を変えて保存").
//
// Year, month and day fields (1101, 1102, 1103) filled with the entry's date. The entry
// keeps its kind: a day entry moves to another day, a month note to another month, a year
// note to another year; the fields a kind has no use for are empty and disabled. OK checks,
// stopping at the first failure: an empty year (StrId::YearRequired), a year before 1900
// (StrId::YearTooEarly), a month given but not 1..12 (StrId::MonthInvalid), an empty month
// (StrId::MonthRequired), an empty day (StrId::DayRequired), a day outside the month
// (StrId::DayInvalid) - each as far as the kind has the field; then a date whose entry is open in a
// window (StrId::EntryAlreadyOpen). A failed check shows its text as a warning, selects the
// offending field (for StrId::EntryAlreadyOpen the last field of the date) and keeps the dialog
// open. A date that already has an entry asks StrId::AskReplaceEntry (OK/Cancel, OK by default);
// Cancel keeps the dialog open.
//
// Whether a date is open or has an entry is asked through the public seams isOpen and
// hasEntry (a missing seam answers false).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CUiPort;

class CDateChangeDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::DateChange;
    static constexpr int kYearId = CtrlId::DateChange::Year;
    static constexpr int kMonthId = CtrlId::DateChange::Month;
    static constexpr int kDayId = CtrlId::DateChange::Day;

    // The entry's date: `day` 0 for a month note, `month` and `day` 0 for a year note.
    CDateChangeDlg(int year, int month, int day, CUiPort& ui, QWidget* parent = nullptr);
    ~CDateChangeDlg() override;

    // Whether the entry of a date is open in a diary window.
    std::function<bool(int year, int month, int day)> isOpen;
    // Whether the store has an entry for a date.
    std::function<bool(int year, int month, int day)> hasEntry;

    // The new date taken by OK (of the same kind as the entry's); until then the entry's.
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
