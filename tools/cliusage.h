// CCliUsage: lumivane-cli's usage table (CCliCommands::UsageText()) read back as data.
//
// The usage text is the one place where the commands are described; `help COMMAND`, the
// `--help` of every command and the manual page (generated at build time by
// lumivane-cli-manpage) are all made from it, so none of them can drift from the others.
// The text is laid out as a first "usage:" line, a blank line, one entry per command (a line
// indented by two spaces that starts with the command's name, continued on lines indented
// further: the synopsis up to column 31, the description from there), a blank line and the
// closing notes, whose last sentence lists the exit codes. Parse() never fails: a line it
// cannot place is kept as description, so a badly laid-out entry shows up in the output.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class CCliUsage {
public:
    struct SEntry {
        QString name;         // "put"
        QString synopsis;     // "put STORE DATE [--title T] [--weather W] [--body-file F|-]"
        QString description;  // the description lines joined by single spaces
    };
    struct SExitCode {
        int code = 0;
        QString meaning;  // "usage error or cannot open"
    };

    static CCliUsage Parse(const QString& usageText);

    const QString& UsageLine() const { return m_usageLine; }
    const QList<SEntry>& Entries() const { return m_entries; }
    QStringList Names() const;
    std::optional<SEntry> Find(const QString& name) const;
    // The closing notes without the exit-code sentence, joined into one paragraph.
    const QString& Notes() const { return m_notes; }
    const QList<SExitCode>& ExitCodes() const { return m_exitCodes; }

    // The help text of one command: its usage line, its description, the notes and the exit
    // codes.
    QString CommandHelp(const SEntry& entry) const;

private:
    QString m_usageLine;
    QList<SEntry> m_entries;
    QString m_notes;
    QList<SExitCode> m_exitCodes;
};
