// lumivane-cli-manpage: writes the manual page lumivane-cli(1) from the tool's usage table
// (CCliCommands::UsageText() read by CCliUsage). The build runs it, so that the page lists
// exactly the commands the tool knows. Usage: lumivane-cli-manpage OUTPUT VERSION
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "tools/clicommands.h"
#include "tools/cliusage.h"

namespace {

// Text as roff reads it: backslashes and hyphens escaped, no line starting a request.
QString Roff(QString text) {
    // Backslashes are escaped first; otherwise the backslash in each "\-" added below would be
    // escaped again into "\e-".
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    // roff reads a line starting with '.' or '\'' as a request; the zero-width "\&" keeps it as
    // text.
    if (text.startsWith(u'.') || text.startsWith(u'\'')) text.prepend(QStringLiteral("\\&"));
    return text;
}

// A synopsis with its command name in bold and its metavariables (upper-case words) in italics.
QString RoffSynopsis(const QString& synopsis) {
    // Matches whole upper-case words, so in " STORE [--title T]" the words STORE and T become
    // italic while "title" is left alone. The replacement runs after Roff, so the inserted \fI and
    // \fR are not escaped.
    static const QRegularExpression metavariable(QStringLiteral("\\b([A-Z][A-Z_]*)\\b"));
    const qsizetype space = synopsis.indexOf(u' ');
    // A synopsis without a space is all name and gets nothing in italics.
    const QString name = space < 0 ? synopsis : synopsis.left(space);
    QString rest = space < 0 ? QString() : Roff(synopsis.mid(space));
    rest.replace(metavariable, QStringLiteral("\\fI\\1\\fR"));
    return QStringLiteral("\\fB%1\\fR").arg(Roff(name)) + rest;
}

// Builds the page in a fixed section order; only the COMMANDS, NOTES and EXIT STATUS sections come
// from the parsed usage table.
QString ManPage(const CCliUsage& usage, const QString& version) {
    QString page;
    page += QStringLiteral(".TH LUMIVANE\\-CLI 1 \"\" \"Lumivane %1\" \"User Commands\"\n").arg(Roff(version));
    // Options are not hyphenated, nor lines stretched to the margin.
    page += QStringLiteral(".nh\n.ad l\n");
    page += QStringLiteral(".SH NAME\nlumivane\\-cli \\- read and change a Lumivane diary store\n");
    page += QStringLiteral(".SH SYNOPSIS\n.B lumivane\\-cli\n[\\fB\\-\\-yes\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n.br\n"
                           ".B lumivane\\-cli help\n[\\fICOMMAND\\fR]\n");
    page += QStringLiteral(
        ".SH DESCRIPTION\n"
        "\\fBlumivane\\-cli\\fR works on the diary store file of Lumivane (\\fILumVan42.dat\\fR) "
        "without the window: it lists, prints, saves and deletes entries, attaches and extracts "
        "files, exports, imports, merges, compacts and rebuilds stores. A store that the "
        "program has open is refused (exit code 3). Output is UTF\\-8 on standard output; "
        "messages go to standard error.\n");
    page += QStringLiteral(".SH OPTIONS\n"
                           ".TP\n.B \\-\\-yes\nAnswer Yes to every question (otherwise No or Cancel).\n"
                           ".TP\n.BR \\-h \", \" \\-\\-help\n"
                           "Print the usage, or with a command that command's usage and the exit codes.\n");
    page += QStringLiteral(".SH COMMANDS\n");
    // Each entry becomes a tagged paragraph: the synopsis as the tag and the description indented
    // below it.
    for (const CCliUsage::SEntry& entry : usage.Entries()) {
        page += QStringLiteral(".TP\n") + RoffSynopsis(entry.synopsis) + u'\n';
        page += Roff(entry.description) + u'\n';
    }
    // The NOTES section is left out when the notes are empty.
    if (!usage.Notes().isEmpty()) page += QStringLiteral(".SH NOTES\n") + Roff(usage.Notes()) + u'\n';
    page += QStringLiteral(".SH EXIT STATUS\n");
    for (const CCliUsage::SExitCode& code : usage.ExitCodes())
        page += QStringLiteral(".TP\n.B %1\n%2\n").arg(code.code).arg(Roff(code.meaning));
    page += QStringLiteral(
        ".SH FILES\n"
        ".TP\n.I ~/.local/share/Lumivane/LumVan42.dat\n"
        "The store the program opens by default (under \\fI$XDG_DATA_HOME\\fR when it is set).\n"
        ".TP\n.I share/lumivane/holiday.xml\n"
        "The holiday rules read by \\fBholidays\\fR, under the installation prefix (\\fI/usr\\fR "
        "for the package); a \\fIholiday.xml\\fR beside the executable comes first.\n");
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Exactly two arguments are needed after the program name: the output path and the version.
    if (args.size() != 3) {
        std::fputs("usage: lumivane-cli-manpage OUTPUT VERSION\n", stderr);
        return 2;
    }
    const CCliUsage usage = CCliUsage::Parse(CCliCommands::UsageText());
    // A usage text whose layout Parse cannot read ends here with exit code 1 instead of producing
    // a page without commands or exit codes.
    if (usage.Entries().isEmpty() || usage.ExitCodes().isEmpty()) {
        std::fputs("lumivane-cli-manpage: the usage table has no commands or no exit codes\n", stderr);
        return 1;
    }
    // QSaveFile replaces the target only on commit(), so a failed write leaves any existing page
    // untouched.
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(ManPage(usage, args[2]).toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "lumivane-cli-manpage: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
