/*
 * Turns the typed period fields into inclusive date-key texts. CheckOneEnd checks each end,
 * numbering the from fields 0-2 and the to fields 3-5, and stops at the first fault. Check also
 * rejects a from key that sorts after the to key, while CheckEnd checks one end alone.
 */
#include "core/search/searchperiod.h"

#include <QRegularExpression>

#include "core/resources/stringids.h"

namespace {

// A field's number; -1 for text that is not a number of at most four digits.
int FieldValue(const QString& text) {
    // The pattern is anchored and allows at most four digits, so a sign, an inner space or a fifth
    // digit gives -1. Callers then reject that as too early, invalid or missing.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    return digits.match(text).hasMatch() ? text.toInt() : -1;
}

bool CheckOneEnd(const CSearchPeriod::SFields& f, int firstField, bool isFrom,
              CSearchPeriod::SResult& r, QString& key) {
    const QString y = f.year.trimmed();
    const QString m = f.month.trimmed();
    const QString d = f.day.trimmed();
    auto fail = [&](int id, int field) {
        r.messageId = id;
        r.field = firstField + field;
        return false;
    };
    if (y.isEmpty()) return fail(StrId::YearRequired, 0);
    const int year = FieldValue(y);
    if (year < 1900) return fail(StrId::YearTooEarly, 0);
    if (m.isEmpty()) {
        if (!d.isEmpty()) return fail(StrId::MonthRequired, 1);
        // Without a month the key covers the whole year: from 2024 gives "20240000" and to 2024
        // gives "20249999", so every key of that year lies between them.
        key = QString::asprintf(isFrom ? "%04d0000" : "%04d9999", year);
        return true;
    }
    const int month = FieldValue(m);
    if (month < 1 || month > 12) return fail(StrId::MonthInvalid, 1);
    if (d.isEmpty()) {
        key = QString::asprintf(isFrom ? "%04d%02d00" : "%04d%02d99", year, month);
        return true;
    }
    const int day = FieldValue(d);
    if (day < 0) return fail(StrId::DayRequired, 2);
    // A day that does not exist in its month fails here, for example 2023-02-29, while 2024-02-29
    // passes. Day 0 also fails here.
    if (!QDate::isValid(year, month, day)) return fail(StrId::DayInvalid, 2);
    key = QString::asprintf("%04d%02d%02d", year, month, day);
    return true;
}

}  // namespace

CSearchPeriod::SResult CSearchPeriod::Check(const SFields& from, const SFields& to) {
    SResult r;
    QString fromKey;
    QString toKey;
    if (!CheckOneEnd(from, 0, true, r, fromKey) || !CheckOneEnd(to, 3, false, r, toKey)) return r;
    // The keys are fixed-width digit texts, so text order is date order: from "20240300" against
    // to "20240299" is a start after the end.
    if (QString::compare(fromKey, toKey) > 0) {
        r.messageId = StrId::StartAfterEnd;
        r.field = 0;
        return r;
    }
    r.fromKey = fromKey;
    r.toKey = toKey;
    return r;
}

CSearchPeriod::SResult CSearchPeriod::CheckEnd(const SFields& fields, bool isFrom) {
    SResult r;
    QString key;
    if (!CheckOneEnd(fields, isFrom ? 0 : 3, isFrom, r, key)) return r;
    (isFrom ? r.fromKey : r.toKey) = key;
    return r;
}

CSearchPeriod::SFields CSearchPeriod::FieldsOf(const QDate& date) {
    return {QString::number(date.year()), QString::number(date.month()),
            QString::number(date.day())};
}

void CSearchPeriod::PastDays(const QDate& today, int days, SFields& from, SFields& to) {
    from = FieldsOf(today.addDays(-days));
    to = FieldsOf(today);
}
