/*
 * Turns a year, month and day into the eight-digit key text, the file-name stem and the slash
 * form, parses typed dates into keys, and orders keys through SortValue. Parse builds a key with
 * Day and accepts it only if IsValidDate passes. InRange compares key texts as plain strings.
 */
#include "core/store/datekey.h"

#include <QDate>
#include <QRegularExpression>

QString CDateKey::ToText() const {
    return QString::asprintf("%04d%02d%02d", int(m_year), int(m_month), int(m_day));
}

// In range, packing the fields keeps text order: 2024-05-17 gives (2024 << 16) | (5 << 8) | 17.
// Otherwise the first eight text characters are packed high byte first, and the top bit puts these
// keys after every ordinary one.
std::uint64_t CDateKey::SortValue() const {
    // The text form compares like the tuple (year text, month, day) only while the year
    // has four digits; negative and five-digit years cannot come from valid records but
    // may come from damaged ones, so compare the real text.
    if (m_year >= 0 && m_year <= 9999 && m_month <= 99 && m_day <= 99)
        return (std::uint64_t(m_year) << 16) | (std::uint64_t(m_month) << 8) | m_day;
    const QByteArray t = ToText().toLatin1();
    std::uint64_t v = 0;
    for (int i = 0; i < 8 && i < t.size(); ++i) v = (v << 8) | std::uint8_t(t[i]);
    return v | (1ull << 63);  // never equal to an ordinary key
}

// "YYYYMMDD" is tried first. A missing month or day becomes 0, so "2024-5" yields the month note
// 2024-05. A short year such as "24" parses but fails IsValidDate.
bool CDateKey::Parse(const QString& text, CDateKey& key) {
    static const QRegularExpression dashed(QStringLiteral("^(\\d{1,4})(?:-(\\d{1,2})(?:-(\\d{1,2}))?)?$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = packed.match(text);
    if (!m.hasMatch()) m = dashed.match(text);
    if (!m.hasMatch()) return false;
    const int y = m.captured(1).toInt();
    const int mo = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int d = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    CDateKey k = Day(y, mo, d);
    if (!k.IsValidDate()) return false;
    key = k;
    return true;
}

// Day falls out of the switch to the full form.
QString CDateKey::Stem() const {
    switch (kind()) {
        case EKind::Year:
            return QString::asprintf("%04d", int(m_year));
        case EKind::Month:
            return QString::asprintf("%04d-%02d", int(m_year), int(m_month));
        case EKind::Day:
            break;
    }
    return QString::asprintf("%04d-%02d-%02d", int(m_year), int(m_month), int(m_day));
}

QString CDateKey::SlashText() const {
    switch (kind()) {
        case EKind::Year:
            return QString::asprintf("%04d", int(m_year));
        case EKind::Month:
            return QString::asprintf("%04d/%02d", int(m_year), int(m_month));
        case EKind::Day:
            break;
    }
    return QString::asprintf("%04d/%02d/%02d", int(m_year), int(m_month), int(m_day));
}

bool CDateKey::IsValidDate() const {
    if (m_year < 100 || m_year > 9999) return false;
    // With month 0 only day 0 is allowed, a year note; a real month with day 0 is a month note.
    if (m_month == 0) return m_day == 0;
    if (m_month > 12) return false;
    if (m_day == 0) return true;
    return QDate::isValid(m_year, m_month, m_day);
}

bool CDateKey::InRange(const QString& keyText, const QString& lowest, const QString& highest) {
    // An empty bound becomes all zeros or all nines, so that side admits every eight-digit key.
    const QString lo = lowest.isEmpty() ? QStringLiteral("00000000") : lowest;
    const QString hi = highest.isEmpty() ? QStringLiteral("99999999") : highest;
    return QString::compare(lo, keyText, Qt::CaseSensitive) <= 0 &&
           QString::compare(keyText, hi, Qt::CaseSensitive) <= 0;
}
