/*
 * Parses profile-style text into sections of lines and writes it back. Any line that is neither a
 * header nor a key is kept raw, so comments return unchanged. Lookups compare case-folded names,
 * and when names repeat, the first section and the first key win. Writes update a key in place or
 * insert it, appending a missing section. ToText joins the lines with CRLF, and FromAnsi and
 * ToAnsi wrap it in the code-page conversion.
 */
#include "core/settings/inifile.h"

#include <cstdint>
#include <utility>

#include "core/store/codepage.h"

namespace {

// The blanks the profile functions drop around names and values. Full-width spaces are
// not among them: they belong to Japanese names.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

// Example: "  a b\t" gives "a b". The result views the same characters, so it must not outlive
// text.
QStringView Trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}


// A value always stays on its own line.
QString OneLine(const QString& value) {
    // Example: "a\r\nb" becomes "a  b", so a written value can never add lines or be cut short at
    // a NUL when parsed again.
    QString out = value;
    for (QChar& c : out)
        if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
    return out;
}

}  // namespace

CIniFile CIniFile::FromText(QStringView text) {
    CIniFile ini;
    ini.m_sections.push_back(SSection{});  // lines before the first section
    auto addLine = [&ini](QStringView line) {
        const QStringView t = Trimmed(line);
        // A header needs a ] after the [: "[ETC] ; note" gives ETC, while a lone "[" is treated
        // like any other line.
        if (t.startsWith(u'[')) {
            const qsizetype close = t.lastIndexOf(u']');
            if (close > 0) {
                ini.AppendSection(Trimmed(t.sliced(1, close - 1)).toString());
                return;
            }
        }
        SLine l;
        const qsizetype eq = t.indexOf(u'=');
        // Only the first = splits the line, so "A=b=c" gives key A and value b=c; a line starting
        // with ; stays raw even if it contains =.
        if (eq > 0 && !t.startsWith(u';')) {
            const QStringView key = Trimmed(t.first(eq));
            if (!key.isEmpty()) {
                l.isKey = true;
                l.key = key.toString();
                l.folded = l.key.toCaseFolded();
                // A value ends at its first NUL, as the profile functions' C strings do;
                // the rest of the line could not be written back as it stands.
                QStringView value = t.sliced(eq + 1);
                if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
                    value = value.first(nul);
                l.value = Trimmed(value).toString();
                ini.m_sections.back().lines.push_back(std::move(l));
                return;
            }
        }
        l.raw = line.toString();
        ini.m_sections.back().lines.push_back(std::move(l));
    };

    qsizetype start = 0;
    // CR, LF and CRLF each end one line, so "a\r\n\r\nb" gives a, an empty line and b. A trailing
    // break adds no empty line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        addLine(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) addLine(text.sliced(start));

    if (ini.m_sections.front().lines.empty()) {
        ini.m_sections.erase(ini.m_sections.begin());
        // The indices were recorded with the headerless section at position 0, so each shifts down
        // by one once it is removed.
        for (std::size_t& at : ini.m_firstSection) --at;
    }
    return ini;
}

CIniFile::SSection& CIniFile::AppendSection(const QString& name) {
    SSection section;
    section.hasHeader = true;
    section.name = name;
    const QString folded = name.toCaseFolded();
    // A later duplicate section is kept for ToText but never found by lookups.
    if (!m_firstSection.contains(folded)) m_firstSection.insert(folded, m_sections.size());
    m_sections.push_back(std::move(section));
    return m_sections.back();
}

CIniFile CIniFile::FromAnsi(const QByteArray& bytes) {
    return FromText(CCodePage::FromAnsi(bytes));
}

QString CIniFile::ToText() const {
    QString out;
    for (const SSection& section : m_sections) {
        if (section.hasHeader) {
            out += u'[';
            out += section.name;
            out += QStringLiteral("]\r\n");
        }
        for (const SLine& line : section.lines) {
            if (line.isKey) {
                out += line.key;
                out += u'=';
                out += line.value;
            } else {
                out += line.raw;
            }
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

QByteArray CIniFile::ToAnsi() const { return CCodePage::ToAnsi(ToText()); }

const CIniFile::SSection* CIniFile::FindSection(QStringView name) const {
    const auto it = m_firstSection.constFind(name.toString().toCaseFolded());
    return it == m_firstSection.cend() ? nullptr : &m_sections[*it];
}

CIniFile::SSection* CIniFile::FindSection(QStringView name) {
    return const_cast<SSection*>(std::as_const(*this).FindSection(name));
}

const CIniFile::SLine* CIniFile::FindKey(const SSection& section, QStringView key) {
    const QString folded = key.toString().toCaseFolded();
    for (const SLine& line : section.lines)
        if (line.isKey && line.folded == folded) return &line;
    return nullptr;
}

std::optional<QString> CIniFile::Value(QStringView section, QStringView key) const {
    const SSection* s = FindSection(section);
    if (!s) return std::nullopt;
    const SLine* line = FindKey(*s, key);
    if (!line) return std::nullopt;
    // The value is trimmed again because WriteString stores values untrimmed.
    return Trimmed(line->value).toString();
}

QString CIniFile::ReadString(QStringView section, QStringView key,
                             const QString& defaultValue) const {
    return Value(section, key).value_or(defaultValue);
}

int CIniFile::ReadInt(QStringView section, QStringView key, int defaultValue) const {
    const std::optional<QString> value = Value(section, key);
    // An empty value counts as missing, but non-numeric text does not: "abc" parses to 0, not to
    // the default.
    if (!value || value->isEmpty()) return defaultValue;
    return ParseInt(*value);
}

void CIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    SSection* s = FindSection(section);
    if (!s) s = &AppendSection(section);
    if (SLine* line = const_cast<SLine*>(FindKey(*s, key))) {
        line->value = OneLine(value);
        return;
    }
    // A new key goes after the section's last line that is not blank, so that blank lines
    // separating it from the next section stay at its end.
    std::size_t at = s->lines.size();
    while (at > 0 && !s->lines[at - 1].isKey && Trimmed(s->lines[at - 1].raw).isEmpty()) --at;
    // Example: lines [k=1, "", ""] give at = 1, so the new key lands before the two blank lines; a
    // comment line stops the scan.
    SLine line;
    line.isKey = true;
    line.key = key;
    line.folded = key.toCaseFolded();
    line.value = OneLine(value);
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void CIniFile::WriteInt(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

// hide receives the section name as written ("" before any header), and keys in duplicate sections
// are masked too.
void CIniFile::MaskValues(const std::function<bool(QStringView, QStringView)>& hide,
                          const QString& mask) {
    for (SSection& section : m_sections)
        for (SLine& line : section.lines)
            if (line.isKey && hide(section.name, line.key)) line.value = mask;
}

QStringList CIniFile::SectionNames() const {
    QStringList names;
    for (const SSection& section : m_sections)
        if (section.hasHeader) names.append(section.name);
    return names;
}

QStringList CIniFile::KeyNames(QStringView section) const {
    QStringList names;
    if (const SSection* s = FindSection(section))
        for (const SLine& line : s->lines)
            if (line.isKey) names.append(line.key);
    return names;
}

// Skips leading blanks, takes one sign and then digits up to the first other character. Example:
// "12abc" gives 12, text with no digits gives 0, and "4294967295" wraps to -1.
int CIniFile::ParseInt(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::uint32_t total = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') break;
        total = total * 10u + std::uint32_t(c - u'0');
    }
    if (negative) total = 0u - total;
    return static_cast<int>(total);  // modular, as the system's reader
}
