/*
 * Loads two embedded tab-separated tables, strings and commands, each parsed once on first use
 * into a hash from number to its unescaped columns, and answers lookups from them. An id missing
 * from a table yields an empty string, not an error. FormatText expands printf-style placeholders
 * from a QVariant list and uses one argument for each conversion it recognises.
 */
#include "core/resources/stringtable.h"

#include <QHash>
#include <QStringList>
#include <string_view>

std::string_view EmbeddedStringsTsv();
std::string_view EmbeddedCommandsTsv();

namespace {

// Same four escapes as the menu table: \n, \r, \t and \\; any other backslash stays as written.
QString Unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            QChar n = text[i + 1];
            if (n == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (n == u'r') {
                out += u'\r';
                ++i;
                continue;
            }
            if (n == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (n == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Parses "number<TAB>name<TAB>column..." lines into unescaped columns after the number (the
// name first); '#' lines are comments. Columns are split before unescaping, so an escaped \t
// stays inside its column.
QHash<int, QStringList> ParseTable(std::string_view data) {
    QHash<int, QStringList> table;
    const QString all = QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        // A row with no tab, with the tab first (an empty number), or with a number toInt rejects
        // is skipped silently; a repeated number replaces the earlier row, because insert
        // overwrites.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0) continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok) continue;
        QStringList columns;
        for (QStringView column : line.mid(tab + 1).split(u'\t')) columns.append(Unescape(column));
        table.insert(id, columns);
    }
    return table;
}

// The column after the number and the name: a string's text, a command's caption.
constexpr qsizetype kNameColumn = 0;
constexpr qsizetype kTextColumn = 1;

const QHash<int, QStringList>& Strings() {
    static const QHash<int, QStringList> table = ParseTable(EmbeddedStringsTsv());
    return table;
}

const QHash<int, QStringList>& Commands() {
    static const QHash<int, QStringList> table = ParseTable(EmbeddedCommandsTsv());
    return table;
}

}  // namespace

// A missing id gives an empty QStringList, and value() on that gives an empty QString, so no check
// is needed.
QString CStringTable::Text(int id) { return Strings().value(id).value(kTextColumn); }

QString CStringTable::Name(int id) { return Strings().value(id).value(kNameColumn); }

bool CStringTable::Has(int id) { return Strings().contains(id); }

QString CStringTable::CommandCaption(int id) { return Commands().value(id).value(kTextColumn); }

QString CStringTable::Format(int id, const QList<QVariant>& args) {
    return FormatText(Text(id), args);
}

QString CStringTable::FormatText(const QString& pattern, const QList<QVariant>& args) {
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A '%' that is the last character of the pattern is copied literally.
        if (c != u'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // %[-0][width][l|ll|h]conversion
        qsizetype j = i + 1;
        bool zero = false;
        bool left = false;
        // For "%-05d" both flags are set; left alignment wins and pads with spaces.
        while (j < pattern.size() && (pattern[j] == u'0' || pattern[j] == u'-')) {
            if (pattern[j] == u'0') zero = true;
            if (pattern[j] == u'-') left = true;
            ++j;
        }
        int width = 0;
        while (j < pattern.size() && pattern[j].isDigit()) width = width * 10 + pattern[j++].digitValue();
        while (j < pattern.size() && (pattern[j] == u'l' || pattern[j] == u'h' || pattern[j] == u'I'))
            ++j;
        // A placeholder cut off by the end of the pattern is copied as written.
        if (j >= pattern.size()) {
            out += pattern.mid(i);
            break;
        }
        const QChar conv = pattern[j];
        // A missing argument reads as an invalid QVariant: 0 for numbers and an empty string for
        // %s.
        const QVariant arg = next < args.size() ? args[next] : QVariant();
        QString piece;
        switch (conv.unicode()) {
            case u'd':
            case u'i':
            case u'u':
                piece = QString::number(arg.toLongLong());
                break;
            case u'x':
                piece = QString::number(arg.toLongLong(), 16);
                break;
            case u'X':
                piece = QString::number(arg.toLongLong(), 16).toUpper();
                break;
            case u's':
            case u'S':
            case u'c':
                piece = arg.toString();
                break;
            // An unknown conversion such as %f is copied verbatim and uses no argument.
            default:
                out += pattern.mid(i, j - i + 1);
                i = j;
                continue;
        }
        ++next;
        if (piece.size() < width) {
            const QChar pad = (zero && !left && conv != u's') ? QChar(u'0') : QChar(u' ');
            if (left) {
                piece = piece.leftJustified(width, u' ');
            } else if (pad == u'0' && piece.startsWith(u'-')) {
                piece = u'-' + piece.mid(1).rightJustified(width - 1, u'0');
            } else {
                piece = piece.rightJustified(width, pad);
            }
        }
        out += piece;
        i = j;
    }
    return out;
}
