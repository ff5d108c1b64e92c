// CIniFile: INI text in memory, read the way the system's profile functions read it.
//
// It owns the parsed lines of one INI text: an optional run of lines before the first
// section, then sections of key lines and other lines. Reading follows the profile
// functions: section and key names compare without regard to case, spaces and tabs around
// names and values are dropped, the first section of a name and the first key of a name
// in it win, a missing key (or an empty value) yields the caller's default, and integers
// read as an optional sign and decimal digits up to the first other character (no digits
// is 0; more digits than fit wrap around 2^32, as the system's reader does). Writing
// changes the first occurrence of a key, or appends the key to the end of its section (a
// new section goes to the end of the text); every other line - unknown sections and keys,
// comments, blank lines, lines that are neither - stays where it was. Text goes out as
// "[SECTION]" and "KEY=value" lines ending in CR LF; lines may come in with CR LF, LF or CR.
//
// Contract on failure: nothing fails. Any text parses (lines that are neither a section
// nor a key are kept as they are), and a value is written on one line: line breaks and
// NUL characters in a value become spaces, so that a value can never add lines or keys.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

class CIniFile {
public:
    static CIniFile FromText(QStringView text);
    // From bytes in the ANSI code page (CP932).
    static CIniFile FromAnsi(const QByteArray& bytes);

    QString ToText() const;
    QByteArray ToAnsi() const;

    // The value of `key` in `section`, trimmed; nothing when the key is missing.
    std::optional<QString> Value(QStringView section, QStringView key) const;
    QString ReadString(QStringView section, QStringView key, const QString& defaultValue) const;
    int ReadInt(QStringView section, QStringView key, int defaultValue) const;

    // Section and key names are fixed names of the program: no line breaks, no ']' in a
    // section name, no '=' in a key name, no spaces around them.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, int value);

    // Replaces the value of every key line (in every section, duplicates included) for
    // which `hide` answers true by `mask`.
    void MaskValues(const std::function<bool(QStringView section, QStringView key)>& hide,
                    const QString& mask);

    // Section names in file order, and the key names of the first section of a name.
    QStringList SectionNames() const;
    QStringList KeyNames(QStringView section) const;

    // The profile integer reader: optional '+' or '-', decimal digits up to the first other
    // character, wrapping around 2^32; no digits is 0.
    static int ParseInt(QStringView text);

private:
    // Names are looked up by their case-folded form, which two names share exactly when
    // they compare equal without regard to case; a settings record looks up hundreds of them.
    struct SLine {
        bool isKey = false;
        QString key;     // key lines: the trimmed name
        QString folded;  // key lines: the name case-folded
        QString value;   // key lines: the trimmed value
        QString raw;     // other lines: the text as it came
    };
    struct SSection {
        bool hasHeader = false;  // false only for the lines before the first section
        QString name;
        std::vector<SLine> lines;
    };

    const SSection* FindSection(QStringView name) const;
    SSection* FindSection(QStringView name);
    static const SLine* FindKey(const SSection& section, QStringView key);

    // Adds a section with a header at the end.
    SSection& AppendSection(const QString& name);

    std::vector<SSection> m_sections;
    // The first section of each case-folded name; sections are only ever appended.
    QHash<QString, std::size_t> m_firstSection;
};
