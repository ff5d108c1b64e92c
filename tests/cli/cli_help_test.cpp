// lumivane-cli's help: `help COMMAND` and `COMMAND --help` for every command of the usage
// table, never running the command; and the manual page generated at build time lists exactly
// the commands, synopses and exit codes of the usage table the built tool prints.
#include <QRegularExpression>

#include "testpaths.h"
#include "tests/cli/clifixture.h"

namespace {

// The usage table as the tool prints it, read with nothing but its visible layout: a command
// line is indented by two spaces; its synopsis runs to the first gap of two spaces.
struct SUsageLine {
    QString name;
    QString synopsisStart;
};

QList<SUsageLine> UsageLines(const QString& usage) {
    static const QRegularExpression line(QStringLiteral("^  ([a-z0-9]+)(?: ([^ ].*?))?(?:  +.*)?$"));
    QList<SUsageLine> lines;
    for (const QString& text : usage.split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) continue;
        const QString rest = m.captured(2);
        lines.append({m.captured(1), rest.isEmpty() ? m.captured(1) : m.captured(1) + u' ' + rest});
    }
    return lines;
}

// "Exit codes: 0 done, 1 failed ..., 3 store in use." as its numbers.
QList<int> UsageExitCodes(const QString& usage) {
    const qsizetype at = usage.indexOf(QLatin1String("Exit codes:"));
    QList<int> codes;
    if (at < 0) return codes;
    static const QRegularExpression code(QStringLiteral("(?:^|, )(\\d+) "));
    auto it = code.globalMatch(usage.mid(at + 11).simplified());
    while (it.hasNext()) codes << it.next().captured(1).toInt();
    return codes;
}

// The manual page read back as text: font changes dropped, escapes undone.
QString Unroff(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIR]")));
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.replace(QLatin1String("\\e"), QLatin1String("\\"));
    text.remove(QLatin1String("\\&"));
    return text;
}

// The lines of one section (".SH NAME" up to the next ".SH").
QStringList Section(const QStringList& page, const QString& name) {
    QStringList lines;
    bool inside = false;
    for (const QString& line : page) {
        if (line.startsWith(QLatin1String(".SH "))) {
            inside = line.mid(4).trimmed() == name;
            continue;
        }
        if (inside) lines << line;
    }
    return lines;
}

// The first line after each ".TP" of a section: a command's synopsis or an exit code.
QStringList TaggedParagraphs(const QStringList& section) {
    QStringList tags;
    for (qsizetype i = 0; i + 1 < section.size(); ++i)
        if (section[i] == QLatin1String(".TP")) {
            QString tag = section[i + 1];
            if (tag.startsWith(QLatin1String(".B "))) tag = tag.mid(3);
            tags << Unroff(tag).trimmed();
        }
    return tags;
}

class cliHelp : public CliFixture {};

TEST_F(cliHelp, ManPageListsTheCommandsAndExitCodesOfTheUsageTable) {
    const SRun help = Run({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    const QList<SUsageLine> usage = UsageLines(help.Out());
    ASSERT_GE(usage.size(), 20) << help.out.toStdString();

    QFile file(QStringLiteral(LUMIVANE_CLI_MANPAGE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << LUMIVANE_CLI_MANPAGE;
    const QStringList page = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_TRUE(page.value(0).startsWith(QLatin1String(".TH LUMIVANE\\-CLI 1 ")));

    const QStringList synopses = TaggedParagraphs(Section(page, QStringLiteral("COMMANDS")));
    QStringList manNames;
    for (const QString& synopsis : synopses) manNames << synopsis.section(u' ', 0, 0);
    QStringList usageNames;
    for (const SUsageLine& line : usage) usageNames << line.name;
    EXPECT_EQ(manNames, usageNames);

    for (qsizetype i = 0; i < std::min(synopses.size(), usage.size()); ++i)
        EXPECT_TRUE(synopses[i].startsWith(usage[i].synopsisStart))
            << synopses[i].toStdString() << " | " << usage[i].synopsisStart.toStdString();

    QList<int> manCodes;
    for (const QString& tag : TaggedParagraphs(Section(page, QStringLiteral("EXIT STATUS"))))
        manCodes << tag.toInt();
    EXPECT_EQ(manCodes, UsageExitCodes(help.Out()));
    EXPECT_EQ(UsageExitCodes(help.Out()), (QList<int>{0, 1, 2, 3}));
}

// Every command of the table answers `NAME --help` (so the tool runs every command the table
// names) with its own synopsis, the notes and the exit codes, and exits 0; `help NAME` prints
// the same.
TEST_F(cliHelp, EveryCommandHasItsHelp) {
    const SRun all = Run({QStringLiteral("help")});
    ASSERT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.out, Run({QStringLiteral("--help")}).out);
    EXPECT_EQ(all.out, Run({QStringLiteral("help"), QStringLiteral("help")}).out);
    const QList<SUsageLine> usage = UsageLines(all.Out());
    ASSERT_FALSE(usage.isEmpty());
    for (const SUsageLine& line : usage) {
        if (line.name == QLatin1String("help")) continue;
        SCOPED_TRACE(line.name.toStdString());
        const SRun help = Run({line.name, QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.Out().startsWith(QStringLiteral("usage: lumivane-cli [--yes] ") + line.synopsisStart))
            << help.out.toStdString();
        EXPECT_TRUE(help.Out().contains(QLatin1String("\nExit codes:\n  0  done\n")))
            << help.out.toStdString();
        EXPECT_TRUE(help.Out().contains(QLatin1String("  3  store in use\n")));
        EXPECT_TRUE(help.err.isEmpty());
    }
    for (const QString& name : {QStringLiteral("put"), QStringLiteral("export"), QStringLiteral("year")}) {
        const SRun help = Run({QStringLiteral("help"), name});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out, Run({name, QStringLiteral("--help")}).out);
    }
}

// --help with a command's arguments shows the help and does not run the command.
TEST_F(cliHelp, HelpWithArgumentsDoesNotRunTheCommand) {
    const QString store = NewStore();
    ASSERT_EQ(Run({QStringLiteral("put"), store, QStringLiteral("2024-05-05"), QStringLiteral("--title"),
                   QStringLiteral("kept")})
                  .exitCode,
              0);
    const QByteArray before = ReadFile(store);
    const QString fresh = PathOf(QStringLiteral("fresh.dat"));
    const QStringList cases[] = {
        {QStringLiteral("new"), fresh, QStringLiteral("--help")},
        {QStringLiteral("--help"), QStringLiteral("new"), fresh},
        {QStringLiteral("rm"), store, QStringLiteral("2024-05-05"), QStringLiteral("-h")},
        {QStringLiteral("--yes"), QStringLiteral("compact"), store, QStringLiteral("--help")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const SRun r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.Out().startsWith(QLatin1String("usage: lumivane-cli [--yes] ")));
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_EQ(ReadFile(store), before);
    }
}

TEST_F(cliHelp, HelpOfAnUnknownCommandIsAUsageError) {
    const QString store = NewStore();
    const QStringList cases[] = {
        {QStringLiteral("help"), QStringLiteral("frobnicate")},
        {QStringLiteral("frobnicate"), QStringLiteral("--help")},
        {QStringLiteral("help"), QStringLiteral("cat"), QStringLiteral("put")},
        // After "--" a --help is an argument: here a date that is none.
        {QStringLiteral("cat"), store, QStringLiteral("--"), QStringLiteral("--help")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const SRun r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.Err().contains(QLatin1String("usage: lumivane-cli"))) << r.err.toStdString();
    }
}

}  // namespace
