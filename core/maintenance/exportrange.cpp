/*
 * Checks the two ends of an export range field by field and turns each into an eight-character key
 * text that orders correctly as a string. Check can therefore compare the ends with a plain string
 * comparison. The start is checked before the end, and the first error stops the check.
 */
#include "core/maintenance/exportrange.h"

#include <QDate>
#include <QRegularExpression>

#include "core/resources/stringids.h"

namespace {

// A field's number; -1 for text that is not a number of at most four digits.
int FieldValue(const QString& text) {
    // The pattern is anchored and allows at most four digits, so signs, inner spaces and longer
    // numbers give -1, which every later year, month or day test rejects.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    return digits.match(text).hasMatch() ? text.toInt() : -1;
}

struct SEnd {
    CExportRange::EField year;
    CExportRange::EField month;
    CExportRange::EField day;
};

// Checks one end and builds its key; the message number and field of the first error.
bool CheckEnd(const CExportRange::SFields& f, const SEnd& fields, bool isStart,
              CExportRange::SResult& r, QString& key) {
    // Surrounding spaces are ignored, so a field of only spaces counts as empty.
    const QString y = f.year.trimmed();
    const QString m = f.month.trimmed();
    const QString d = f.day.trimmed();
    auto fail = [&r](int id, CExportRange::EField field) {
        r.messageId = id;
        r.field = field;
        return false;
    };
    if (y.isEmpty()) {
        if (!m.isEmpty() || !d.isEmpty()) return fail(StrId::YearRequired, fields.year);
        key = isStart ? QStringLiteral("00000000") : QStringLiteral("99999999");
        return true;
    }
    // Four digits at most: a key's year has four characters.
    const int year = FieldValue(y);
    if (year < 1900) return fail(StrId::YearTooEarly, fields.year);
    if (m.isEmpty()) {
        if (!d.isEmpty()) return fail(StrId::MonthRequired, fields.month);
        // A missing month widens the end: year 2024 alone gives 20240000 as start and 20249999 as
        // end, which encloses every real day of that year.
        key = QString::asprintf(isStart ? "%04d0000" : "%04d9999", year);
        return true;
    }
    const int month = FieldValue(m);
    if (month < 1 || month > 12) return fail(StrId::MonthInvalid, fields.month);
    if (d.isEmpty()) {
        key = QString::asprintf(isStart ? "%04d%02d00" : "%04d%02d99", year, month);
        return true;
    }
    const int day = FieldValue(d);
    // QDate::isValid checks the day against its month and leap years, so 2023-02-29 fails while
    // 2024-02-29 passes.
    if (day < 1 || !QDate::isValid(year, month, day)) return fail(StrId::DayInvalid, fields.day);
    key = QString::asprintf("%04d%02d%02d", year, month, day);
    return true;
}

}  // namespace

CExportRange::SResult CExportRange::Check(const SFields& from, const SFields& to) {
    SResult r;
    QString fromKey;
    QString toKey;
    if (!CheckEnd(from, {EField::FromYear, EField::FromMonth, EField::FromDay}, true, r, fromKey))
        return r;
    if (!CheckEnd(to, {EField::ToYear, EField::ToMonth, EField::ToDay}, false, r, toKey)) return r;
    // Equal keys pass, so a range of a single day is valid.
    if (QString::compare(fromKey, toKey) > 0) {
        r.messageId = CExportRange::kStartAfterEnd;
        r.field = EField::FromYear;
        return r;
    }
    r.fromKey = fromKey;
    r.toKey = toKey;
    return r;
}

bool CExportRange::FieldsFromText(const QString& text, SFields& fields) {
    // Only the shape is checked here and values are left to Check, so "99999-13" is accepted here
    // and then rejected by Check as a year too early.
    static const QRegularExpression form(QStringLiteral("^([0-9]+)(?:-([0-9]+)(?:-([0-9]+))?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    fields = {m.captured(1), m.captured(2), m.captured(3)};
    return true;
}
