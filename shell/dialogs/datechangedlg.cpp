/*
 * Asks for a new date for an entry while keeping its kind: a day entry, a month note or a year
 * note. The kind comes from the month and day given to the constructor, decides which fields are
 * enabled, and is recomputed from the unchanged members in OnOk. OK checks the text through
 * CSpecifyDateDlg::CheckDate, then the isOpen and hasEntry function members, and only then
 * overwrites the stored date and accepts.
 */
#include "shell/dialogs/datechangedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/stringids.h"
#include "shell/dialogs/choosedatedlg.h"
#include "core/store/uiport.h"

namespace {

using EDateNeed = CSpecifyDateDlg::EDateNeed;

// A day entry needs a whole date, a month note a year and month, a year note a year.
EDateNeed NeedOf(int month, int day) {
    // A month of zero makes a year note whatever the day is.
    if (month == 0) return EDateNeed::YearOnly;
    return day == 0 ? EDateNeed::YearMonth : EDateNeed::FullDate;
}

}  // namespace

CDateChangeDlg::CDateChangeDlg(int year, int month, int day, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_ui(ui), m_year(year), m_month(month), m_day(month == 0 ? 0 : day) {
    setWindowTitle(DialogCaption(kDialogId));
    const EDateNeed need = NeedOf(m_month, m_day);

    auto* fields = new QHBoxLayout;
    const auto addField = [&](int id, int digits, int value, int labelId, bool used) {
        // An unused field is filled with zero and disabled.
        QLineEdit* field = CSpecifyDateDlg::DateField(this, id, digits, used ? value : 0);
        field->setEnabled(used);
        fields->addWidget(field);
        fields->addWidget(new QLabel(ControlCaption(kDialogId, labelId), this));
        return field;
    };
    QLineEdit* yearField = addField(kYearId, 4, m_year, -1, true);
    addField(kMonthId, 2, m_month, -2, need != EDateNeed::YearOnly);
    addField(kDayId, 2, m_day, -3, need == EDateNeed::FullDate);
    fields->addStretch();

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CDateChangeDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FocusAndSelect(yearField);
}

CDateChangeDlg::~CDateChangeDlg() = default;


void CDateChangeDlg::OnOk() {
    // Computed from members that only change just before accept, so the kind stays the one the
    // dialog opened with.
    const EDateNeed need = NeedOf(m_month, m_day);
    const auto field = [this](int id) { return FindControl<QLineEdit>(this, id); };
    const CSpecifyDateDlg::SDateCheck check = CSpecifyDateDlg::CheckDate(
        field(kYearId)->text(), field(kMonthId)->text(), field(kDayId)->text(), need);
    if (check.textId != 0) {
        ShowFieldError(m_ui, check.textId, field(check.fieldId));
        return;
    }
    if (isOpen && isOpen(check.year, check.month, check.day)) {
        // The message goes to the last field the kind uses: day, month or year.
        const int lastField = need == EDateNeed::FullDate    ? kDayId
                              : need == EDateNeed::YearMonth ? kMonthId
                                                             : kYearId;
        ShowFieldError(m_ui, StrId::EntryAlreadyOpen, field(lastField));
        return;
    }
    // The question is asked only when an entry exists; any answer other than OK keeps the dialog
    // open with the date unchanged.
    if (hasEntry && hasEntry(check.year, check.month, check.day) &&
        m_ui.AskOkCancel(StrId::AskReplaceEntry, {}) != CUiPort::EAnswer::Ok) {
        return;
    }
    m_year = check.year;
    m_month = check.month;
    m_day = check.day;
    accept();
}
