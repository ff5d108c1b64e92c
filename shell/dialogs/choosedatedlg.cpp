/*
 * Checks and edits dates for the date dialogs. DateField builds a digits-only, right-aligned
 * field; CheckDate turns the three field texts into a year, month and day for an EDateNeed, or
 * names the first failing message and field. The dialog calls CheckDate with AnyDate when OK is
 * clicked and stores the date only when no check fails.
 */
#include "shell/dialogs/choosedatedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/calendar/calendar.h"
#include "core/resources/stringids.h"
#include "core/store/uiport.h"

namespace {

// The number in a field's text; a text that is no number counts as 0.
int NumberOf(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

CSpecifyDateDlg::SDateCheck CSpecifyDateDlg::CheckDate(const QString& yearText,
                                                       const QString& monthText,
                                                       const QString& dayText, EDateNeed need) {
    // A failed check carries only the message and field; year, month and day stay 0.
    const auto fail = [](int textId, int fieldId) {
        SDateCheck check;
        check.textId = textId;
        check.fieldId = fieldId;
        return check;
    };
    SDateCheck date;

    const QString year = yearText.trimmed();
    if (year.isEmpty()) return fail(StrId::YearRequired, kYearId);
    date.year = NumberOf(year);
    // A year typed as "0000" counts as 0 and fails here as well.
    if (date.year < kFirstYear) return fail(StrId::YearTooEarly, kYearId);
    // A year note needs nothing more, whatever the other texts hold.
    if (need == EDateNeed::YearOnly) return date;

    const QString month = monthText.trimmed();
    const bool usesDay = need == EDateNeed::FullDate || need == EDateNeed::AnyDate;
    const QString day = usesDay ? dayText.trimmed() : QString();
    if (!month.isEmpty()) {
        date.month = NumberOf(month);
        if (date.month < 1 || date.month > 12) return fail(StrId::MonthInvalid, kMonthId);
    } else if (need != EDateNeed::AnyDate || !day.isEmpty()) {
        // Only "any date" lets the month stay empty, and then only without a day.
        return fail(StrId::MonthRequired, kMonthId);
    }
    // YearMonth stops here with its month; AnyDate with an empty month and empty day stops here as
    // a year note with month 0.
    if (!usesDay || date.month == 0) return date;

    if (day.isEmpty()) {
        // AnyDate lets an empty day through as a month note with day 0.
        if (need == EDateNeed::FullDate) return fail(StrId::DayRequired, kDayId);
        return date;
    }
    date.day = NumberOf(day);
    // The upper bound comes from CCalendar::DaysInMonth for the given year and month, so 31 fails
    // in a month whose count is 30.
    if (date.day < 1 || date.day > CCalendar::DaysInMonth(date.year, date.month))
        return fail(StrId::DayInvalid, kDayId);
    return date;
}

QLineEdit* CSpecifyDateDlg::DateField(QWidget* parent, int id, int digits, int value) {
    auto* field = new QLineEdit(parent);
    SetControlId(field, id);
    field->setMaxLength(digits);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setAlignment(Qt::AlignRight);
    const int digitWidth = field->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Room for two digits more than the field holds plus 12 pixels: with 8-pixel digits a 4-digit
    // year field is 60 pixels wide.
    field->setFixedWidth(digitWidth * (digits + 2) + 12);
    if (value > 0) field->setText(QString::number(value));
    return field;
}

CSpecifyDateDlg::CSpecifyDateDlg(int year, int month, int day, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_ui(ui), m_year(year), m_month(month), m_day(day) {
    setWindowTitle(DialogCaption(kDialogId));

    auto* fields = new QHBoxLayout;
    const auto addField = [&](int id, int digits, int value, int labelId) {
        QLineEdit* field = DateField(this, id, digits, value);
        fields->addWidget(field);
        fields->addWidget(new QLabel(ControlCaption(kDialogId, labelId), this));
        return field;
    };
    QLineEdit* yearField = addField(kYearId, 4, year, -1);
    addField(kMonthId, 2, month, -2);
    // The day is shown only when a month is, so a year note opens with both fields empty.
    addField(kDayId, 2, month > 0 ? day : 0, -3);
    fields->addStretch();

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CSpecifyDateDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FocusAndSelect(yearField);
}

CSpecifyDateDlg::~CSpecifyDateDlg() = default;


void CSpecifyDateDlg::OnOk() {
    // Texts are read by control id at OK time rather than through stored field pointers.
    const auto text = [this](int id) { return FindControl<QLineEdit>(this, id)->text(); };
    const SDateCheck check =
        CheckDate(text(kYearId), text(kMonthId), text(kDayId), EDateNeed::AnyDate);
    if (check.textId != 0) {
        ShowFieldError(m_ui, check.textId, FindControl<QLineEdit>(this, check.fieldId));
        return;
    }
    // The date is stored only after every check passes, so a cancelled dialog still reports the
    // date it opened with.
    m_year = check.year;
    m_month = check.month;
    m_day = check.day;
    accept();
}
