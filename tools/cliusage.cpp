/*
 * Reads the usage text line by line through three parts: head (the usage line), table (the command
 * entries) and notes. It moves to the next part at a blank line once the current part has content.
 * Table lines are placed by indentation. Two spaces start an entry, a line at or beyond the
 * description column extends the last description, and anything else is split again into synopsis
 * and description. The exit-code sentence is then cut out of the notes, and CommandHelp joins one
 * entry, the notes and the codes back into wrapped text.
 */
#include "tools/cliusage.h"

#include <QRegularExpression>

namespace {

// Where the description column starts in the usage table.
constexpr qsizetype kDescriptionColumn = 31;
// The width a command's help is wrapped to.
constexpr qsizetype kWidth = 80;

// Counts leading spaces only; a tab ends the count.
qsizetype Indent(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ') ++i;
    return i;
}

// simplified() collapses inner whitespace, so continuation lines join with single spaces; blank
// input adds nothing.
void AppendWords(QString& to, const QString& words) {
    const QString trimmed = words.simplified();
    if (trimmed.isEmpty()) return;
    if (!to.isEmpty()) to += u' ';
    to += trimmed;
}

// Splits an entry's line at the first run of two or more spaces after its text: synopsis
// left of it, description right of it.
void SplitEntryLine(const QString& text, QString& synopsis, QString& description) {
    // The \S on both sides ignores leading and trailing spaces: "put STORE DATE   Saves an entry"
    // gives the synopsis "put STORE DATE" and the description "Saves an entry". A line with no
    // double gap goes wholly to the synopsis.
    static const QRegularExpression gap(QStringLiteral("\\S( {2,})\\S"));
    const QRegularExpressionMatch m = gap.match(text);
    if (!m.hasMatch()) {
        AppendWords(synopsis, text);
        return;
    }
    AppendWords(synopsis, text.left(m.capturedStart(1)));
    AppendWords(description, text.mid(m.capturedEnd(1)));
}

// `text` broken into lines of at most `width` characters (a longer word keeps its own line),
// each starting with `indent`.
QString Wrapped(const QString& text, qsizetype width, const QString& indent) {
    QString out;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A break happens when indent, line, space and word exceed the width: 2 + 70 + 1 + 8 = 81
        // > 80. A word longer than the width starts on an empty line and is kept whole.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() > width) {
            out += indent + line + u'\n';
            line.clear();
        }
        if (!line.isEmpty()) line += u' ';
        line += word;
    }
    if (!line.isEmpty()) out += indent + line + u'\n';
    return out;
}

}  // namespace

CCliUsage CCliUsage::Parse(const QString& usageText) {
    CCliUsage usage;
    enum class EPart { Head, Table, Notes } part = EPart::Head;
    QString notes;
    const QStringList lines = usageText.split(u'\n');
    for (const QString& line : lines) {
        // A blank line changes part only when the current part has content, so extra blank lines
        // skip nothing. In the notes, blank lines are simply dropped.
        if (line.trimmed().isEmpty()) {
            if (part == EPart::Head && !usage.m_usageLine.isEmpty()) part = EPart::Table;
            else if (part == EPart::Table && !usage.m_entries.isEmpty()) part = EPart::Notes;
            continue;
        }
        if (part == EPart::Head) {
            AppendWords(usage.m_usageLine, line);
            continue;
        }
        if (part == EPart::Notes) {
            AppendWords(notes, line);
            continue;
        }
        const qsizetype indent = Indent(line);
        // The first table line always opens an entry, so the branches below always have a last
        // entry to extend.
        if (indent == 2 || usage.m_entries.isEmpty()) {
            SEntry entry;
            SplitEntryLine(line.trimmed(), entry.synopsis, entry.description);
            // The name is the synopsis up to its first space; Find returns only the first entry
            // with a given name.
            entry.name = entry.synopsis.section(u' ', 0, 0);
            usage.m_entries.append(entry);
        } else if (indent >= kDescriptionColumn) {
            AppendWords(usage.m_entries.last().description, line);
        } else {
            SEntry& entry = usage.m_entries.last();
            SplitEntryLine(line.trimmed(), entry.synopsis, entry.description);
        }
    }

    // "Exit codes: 0 done, 1 failed, 2 usage error, 3 store in use."
    const qsizetype at = notes.indexOf(QLatin1String("Exit codes:"));
    // Without the sentence, the notes stay whole and ExitCodes() is empty.
    if (at < 0) {
        usage.m_notes = notes;
        return usage;
    }
    usage.m_notes = notes.left(at).trimmed();
    // "0 done, 1 failed." becomes "0 done, 1 failed", split at ", " into items of a number and its
    // meaning. Items that do not match are dropped.
    QString codes = notes.mid(at + int(qstrlen("Exit codes:"))).trimmed();
    if (codes.endsWith(u'.')) codes.chop(1);
    static const QRegularExpression item(QStringLiteral("^(\\d+)\\s+(.+)$"));
    for (const QString& part : codes.split(QStringLiteral(", "))) {
        const QRegularExpressionMatch m = item.match(part.trimmed());
        if (m.hasMatch()) usage.m_exitCodes.append({m.captured(1).toInt(), m.captured(2)});
    }
    return usage;
}

QStringList CCliUsage::Names() const {
    QStringList names;
    for (const SEntry& entry : m_entries) names << entry.name;
    return names;
}

std::optional<CCliUsage::SEntry> CCliUsage::Find(const QString& name) const {
    for (const SEntry& entry : m_entries)
        if (entry.name == name) return entry;
    return std::nullopt;
}

QString CCliUsage::CommandHelp(const SEntry& entry) const {
    // The usage line names the command as COMMAND ARGUMENTS; put the entry's synopsis there.
    QString usageLine = m_usageLine;
    const qsizetype at = usageLine.indexOf(QLatin1String("COMMAND"));
    // Everything from COMMAND on is replaced: "usage: lumivane-cli COMMAND ARGUMENTS" with "put
    // STORE DATE" gives "usage: lumivane-cli put STORE DATE". Without COMMAND the line is kept as
    // it is.
    if (at >= 0) usageLine = usageLine.left(at) + entry.synopsis;
    QString text = usageLine + QStringLiteral("\n\n") + Wrapped(entry.description, kWidth, QStringLiteral("  "));
    if (!m_notes.isEmpty()) text += QStringLiteral("\n") + Wrapped(m_notes, kWidth, QString());
    if (!m_exitCodes.isEmpty()) {
        text += QStringLiteral("\nExit codes:\n");
        for (const SExitCode& code : m_exitCodes)
            text += QStringLiteral("  %1  %2\n").arg(code.code).arg(code.meaning);
    }
    return text;
}
