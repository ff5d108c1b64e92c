/*
 * Asks for a year and month using the field and check rules of CSpecifyDateDlg: the constructor
 * builds a 4-digit year field and a 2-digit month field with their labels, and OnOk runs CheckDate
 * for a year and month, keeping the dialog open on the first failure and storing both values
 * before accepting otherwise.
 */
#include "shell/dialogs/chooseyearmonthdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "shell/dialogs/choosedatedlg.h"
#include "core/store/uiport.h"

CSpecifyYearMonthDlg::CSpecifyYearMonthDlg(int year, int month, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_ui(ui), m_year(year), m_month(month) {
    setWindowTitle(DialogCaption(kDialogId));

    auto* fields = new QHBoxLayout;
    QLineEdit* yearField = CSpecifyDateDlg::DateField(this, kYearId, 4, year);
    fields->addWidget(yearField);
    fields->addWidget(new QLabel(ControlCaption(kDialogId, CtrlId::ChooseYearMonth::YearLabel), this));
    // A month of 0 leaves this field empty, since DateField shows only values above 0.
    fields->addWidget(CSpecifyDateDlg::DateField(this, kMonthId, 2, month));
    fields->addWidget(new QLabel(ControlCaption(kDialogId, CtrlId::ChooseYearMonth::MonthLabel), this));
    fields->addStretch();

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CSpecifyYearMonthDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FocusAndSelect(yearField);
}

CSpecifyYearMonthDlg::~CSpecifyYearMonthDlg() = default;


void CSpecifyYearMonthDlg::OnOk() {
    const auto text = [this](int id) { return FindControl<QLineEdit>(this, id)->text(); };
    // There is no day field, so an empty day is passed; with YearMonth an empty month fails with
    // StrId::MonthRequired.
    const CSpecifyDateDlg::SDateCheck check = CSpecifyDateDlg::CheckDate(
        text(kYearId), text(kMonthId), QString(), CSpecifyDateDlg::EDateNeed::YearMonth);
    if (check.textId != 0) {
        ShowFieldError(m_ui, check.textId, FindControl<QLineEdit>(this, check.fieldId));
        return;
    }
    // Stored only after a passing check, so Year() and Month() keep their opening values if the
    // dialog is cancelled.
    m_year = check.year;
    m_month = check.month;
    accept();
}
