// CSpecifyYearMonthDlg: the year and month the sidebar jumps to (dialog 290 "年月の指定").
//
// Year and month fields (1101, 1102) with the rules of the date dialogs (CSpecifyDateDlg).
// OK checks, stopping at the first failure: an empty year (StrId::YearRequired), a year before 1900
// (StrId::YearTooEarly), an empty month (StrId::MonthRequired), a month outside 1..12
// (StrId::MonthInvalid). A failed check shows its text as a warning, selects the offending field
// and keeps the dialog open.
#pragma once

#include <QDialog>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CUiPort;

class CSpecifyYearMonthDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::ChooseYearMonth;
    static constexpr int kYearId = CtrlId::ChooseYearMonth::Year;
    static constexpr int kMonthId = CtrlId::ChooseYearMonth::Month;

    // `month` 0 shows an empty month field.
    CSpecifyYearMonthDlg(int year, int month, CUiPort& ui, QWidget* parent = nullptr);
    ~CSpecifyYearMonthDlg() override;

    // The year and month taken by OK; until then those the dialog was opened with.
    int Year() const { return m_year; }
    int Month() const { return m_month; }

private:
    void OnOk();

    CUiPort& m_ui;
    int m_year;
    int m_month;
};
