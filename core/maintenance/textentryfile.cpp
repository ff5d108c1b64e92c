/*
 * Converts a diary entry to the bytes of its export file and back, and checks the names import
 * accepts. Encode builds the day header from the tag constants, then hands header and body to
 * ToCodePage (CP932, no terminator) or to AppendUtf16 (little-endian, body followed by a NUL
 * unit). DecodeText undoes either encoding up to the first NUL, and Parse splits the result into
 * title, weather and body. The member converters are made once in the constructor and replaced by
 * fresh ones whenever one reports an error, because a converter keeps its error state.
 */
#include "core/maintenance/textentryfile.h"

#include <QDate>
#include <QSysInfo>
#include <QtEndian>
#include <cstring>

namespace {

const QString kTitleTag = QStringLiteral("TITLE:");
const QString kWeatherTag = QStringLiteral("WEATHER:");
const QString kWeatherTagWide = QStringLiteral("WEATHER：");  // full-width colon
const QString kLineEnd = QStringLiteral("\r\n");

// Writes the code units in little-endian order whatever the host's byte order: a straight copy on
// a little-endian host, one unit at a time otherwise.
void AppendUtf16(QByteArray& out, QStringView text) {
    if (text.isEmpty()) return;  // an empty view may have no data to copy from
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    char* p = out.data() + at;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(p, text.utf16(), std::size_t(text.size()) * 2);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<char16_t>(text[i].unicode(), p + 2 * i);
    }
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads s[at] and s[at + 1]; the caller makes sure both exist. Example: "2024-07" read at 5 gives
// 7.
bool TwoDigits(QStringView s, qsizetype at, int& value) {
    if (!IsAsciiDigit(s[at]) || !IsAsciiDigit(s[at + 1])) return false;
    value = (s[at].unicode() - u'0') * 10 + (s[at + 1].unicode() - u'0');
    return true;
}

// One of the first lines of a text, without its carriage returns.
QString HeaderLine(const QString& text, qsizetype from, qsizetype end) {
    // A negative `end` (no LF found) takes the rest of the text.
    QString line = text.mid(from, (end < 0 ? text.size() : end) - from);
    line.remove(u'\r');
    return line;
}

}  // namespace

// The UTF-16 form needs no converter, so both optionals stay empty; only MultiByte paths
// dereference them.
CTextEntryFile::CTextEntryFile(EEncoding encoding) : m_encoding(encoding) {
    if (encoding == EEncoding::MultiByte) {
        m_encoder.emplace("CP932", QStringConverter::Flag::Stateless);
        m_decoder.emplace("CP932", QStringConverter::Flag::Stateless);
    }
}

QByteArray CTextEntryFile::ToCodePage(const QString& text) {
    QByteArray out = m_encoder->encode(text);
    // Encoding the whole text in one call is the usual path; only a text with an unmappable
    // character goes on to the slower loop below.
    if (!m_encoder->hasError()) return out;
    // A converter keeps its error once it had one: fresh ones for the rest. One character
    // (or surrogate pair) at a time, so that each one without a mapping becomes one '?'.
    const auto fresh = [](std::optional<QStringEncoder>& e) {
        e.emplace("CP932", QStringConverter::Flag::Stateless);
    };
    out.clear();
    std::optional<QStringEncoder> one;
    fresh(one);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        // A surrogate pair is encoded together, so it maps or fails as one character. Example:
        // five characters with one unmappable give the bytes of the other four plus one '?'.
        const QByteArray b = one->encode(QStringView(text).mid(i, pair ? 2 : 1));
        // An empty result for a non-empty piece also counts as having no mapping.
        if (one->hasError() || b.isEmpty()) {
            out += '?';
            fresh(one);
        } else {
            out += b;
        }
        if (pair) ++i;
    }
    // The member encoder kept the error from the first try, so it is replaced for the next call.
    fresh(m_encoder);
    return out;
}

QByteArray CTextEntryFile::Encode(const CDateKey& key, const QString& title, const QString& weather,
                                  const std::optional<QString>& body) {
    QString header;
    // Month and year notes get no header, so their file is the body alone.
    if (key.kind() == CDateKey::EKind::Day)
        header = kTitleTag + title + kLineEnd + kWeatherTag + weather + kLineEnd + kLineEnd;
    if (m_encoding == EEncoding::MultiByte) return ToCodePage(body ? header + *body : header);
    QByteArray out;
    // Two bytes per code unit; the +1 is for the NUL unit after the body.
    out.reserve((header.size() + (body ? body->size() + 1 : 0)) * 2);
    AppendUtf16(out, header);
    if (body) {
        AppendUtf16(out, *body);
        out.append(2, '\0');  // the body as the store keeps it: with its terminating NUL
    }
    return out;
}

QString CTextEntryFile::DecodeText(const QByteArray& bytes) {
    if (m_encoding == EEncoding::MultiByte) {
        const qsizetype nul = bytes.indexOf('\0');
        QString text = m_decoder->decode(QByteArrayView(bytes).first(nul < 0 ? bytes.size() : nul));
        // Replaced only after an error, so the next file starts with a converter that holds none.
        if (m_decoder->hasError()) m_decoder.emplace("CP932", QStringConverter::Flag::Stateless);
        return text;
    }
    const qsizetype units = bytes.size() / 2;  // an odd last byte is no code unit
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // Counts the units before the first zero unit: bytes 41 00 42 00 00 00 43 00 give "AB".
    qsizetype length = 0;
    while (length < units && (p[2 * length] | p[2 * length + 1]) != 0) ++length;
    if (length == 0) return QString();
    QString text(length, Qt::Uninitialized);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(text.data(), p, std::size_t(length) * 2);
    } else {
        for (qsizetype i = 0; i < length; ++i)
            text[i] = QChar(qFromLittleEndian<char16_t>(p + 2 * i));
    }
    return text;
}

CTextEntryFile::SContent CTextEntryFile::Parse(const QString& text) {
    SContent c;
    // Example: "TITLE:t\r\nWEATHER:w\r\n\r\nbody" gives title "t", weather "w" and body "body";
    // the body keeps its own CRs.
    const qsizetype end1 = text.indexOf(u'\n');
    const QString line1 = HeaderLine(text, 0, end1);
    if (line1.startsWith(kTitleTag)) {
        c.hasTitle = true;
        c.title = line1.mid(kTitleTag.size());
    }
    qsizetype end2 = -1;
    if (end1 >= 0) {
        end2 = text.indexOf(u'\n', end1 + 1);
        const QString line2 = HeaderLine(text, end1 + 1, end2);
        if (line2.startsWith(kWeatherTag) || line2.startsWith(kWeatherTagWide)) {
            c.hasWeather = true;
            c.weather = line2.mid(kWeatherTag.size());  // both tags are 8 code units
        }
    }
    if (c.hasTitle && c.hasWeather) {
        // Line 3 is the empty line after the header; the body starts on line 4.
        const qsizetype end3 = end2 < 0 ? -1 : text.indexOf(u'\n', end2 + 1);
        // Both header lines but no third LF: the body is empty.
        c.body = end3 < 0 ? QString() : text.mid(end3 + 1);
    } else {
        // A TITLE: line without a weather line is not taken out; the body keeps it.
        c.body = text;
    }
    return c;
}

bool CTextEntryFile::ParseDateName(QStringView name, CDateKey& key) {
    if (name.size() < 4) return false;
    int year = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        if (!IsAsciiDigit(name[i])) return false;
        year = year * 10 + (name[i].unicode() - u'0');
    }
    int month = 0;
    int day = 0;
    // Only lengths 7 (month) and 10 (day) get past here with a month; length 4 keeps month 0 and
    // is refused below.
    if (name.size() != 4) {
        if (name.size() < 7 || name[4] != u'-' || !TwoDigits(name, 5, month)) return false;
        if (name.size() != 7 && (name.size() != 10 || !TwoDigits(name, 8, day))) return false;
    }
    // A year alone (month 0) never passes: year notes are not imported.
    if (year < 1900 || month < 1 || month > 12) return false;
    // Day 0 (a month name) skips the calendar check; "2023-02-29" is refused, "2024-02-29" taken.
    if (day != 0 && !QDate::isValid(year, month, day)) return false;
    key = CDateKey::Day(year, month, day);
    return true;
}

bool CTextEntryFile::IsTextFileName(QStringView fileName) {
    // Longer than four, so a name that is just ".txt" is refused.
    return fileName.size() > 4 && fileName.endsWith(u".txt", Qt::CaseInsensitive);
}
