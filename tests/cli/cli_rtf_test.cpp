// lumivane-cli rtf2txt: the text the core RTF reader reads from a file, and the RTF that put
// writes read back with it.
#include "tests/cli/clifixture.h"

namespace {

using cliRtf = CliFixture;

// The command name shared by every case, passed as the first argument to Run or placed at the head
// of a case's argument list.
const QString kRtf2Txt = QStringLiteral("rtf2txt");

}  // namespace

TEST_F(cliRtf, Rtf2TxtPrintsTheTextOfAnRtfFile) {
    struct SCase {
        const char* what;
        QByteArray rtf;
        QString text;
        bool viaStdin;
    };
    const SCase cases[] = {
        {"WordPad in Japanese",
         "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
         "\\'82l\\'82r \\'83S\\'83V\\'83b\\'83N;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
         "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 "
         "\\'93\\'fa\\'8bL\\tab\\'83\\\\\\'83t\\'83g\\par\r\n\\f1 caf\\'e9\\line "
         "\\u-10179?\\u-8704?{\\pict\\wmetafile8 0100}\\par\r\n}\r\n",
         QString::fromUtf8("日記\tソフト\ncafé\n\xF0\x9F\x98\x80\n"), false},
        {"from standard input", "{\\rtf1 one\\par two}", QStringLiteral("one\ntwo"), true},
        {"an empty document", "{\\rtf1}", QString(), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The argument "-" makes rtf2txt read standard input, which Run fills with the case's RTF
        // bytes.
        const SRun r = c.viaStdin ? Run({kRtf2Txt, QStringLiteral("-")}, c.rtf)
                                  : Run({kRtf2Txt, WriteFile(QStringLiteral("body.rtf"), c.rtf)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.Out(), c.text);
    }
}

TEST_F(cliRtf, Rtf2TxtFailsOnWhatItCannotRead) {
    struct SCase {
        const char* what;
        QStringList args;
        int exitCode;
    };
    const SCase cases[] = {
        {"not RTF", {kRtf2Txt, WriteFile(QStringLiteral("a.txt"), "plain text")}, 1},
        {"cut off", {kRtf2Txt, WriteFile(QStringLiteral("b.rtf"), "{\\rtf1 {\\b bold")}, 1},
        {"nested too deep",
         {kRtf2Txt, WriteFile(QStringLiteral("c.rtf"),
                              "{\\rtf1 " + QByteArray(100000, '{') + QByteArray(100001, '}'))},
         1},
        {"no such file", {kRtf2Txt, PathOf(QStringLiteral("missing.rtf"))}, 1},
        {"no file given", {kRtf2Txt}, 2},
        {"two files", {kRtf2Txt, QStringLiteral("x"), QStringLiteral("y")}, 2},
    };
    // Read failures exit 1 and wrong argument counts exit 2. In every case standard output stays
    // empty and standard error is not.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(cliRtf, PutWritesRtfThatRtf2TxtReadsBack) {
    const QString store = NewStore();
    // The body holds RTF's special characters (braces and a backslash), a full-width tilde, a tab,
    // a \r\n pair and an emoji.
    const QString body = QStringLiteral("一行目 {括弧} \\ ～\r\n\t字下げ😀\n\n最後");
    ASSERT_EQ(Run({QStringLiteral("put"), store, QStringLiteral("2024-03-03"),
                   QStringLiteral("--body-file"), QStringLiteral("-")},
                  body.toUtf8())
                  .exitCode,
              0);
    const SRun rtf =
        Run({QStringLiteral("cat"), store, QStringLiteral("2024-03-03"), QStringLiteral("--rtf")});
    ASSERT_EQ(rtf.exitCode, 0) << rtf.err.toStdString();
    EXPECT_TRUE(rtf.out.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    const SRun text = Run({kRtf2Txt, WriteFile(QStringLiteral("entry.rtf"), rtf.out)});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // The \r\n pair comes back as a single \n, while the braces, the backslash, the tilde and the
    // emoji survive the round through put, cat --rtf and rtf2txt.
    EXPECT_EQ(text.Out(), QStringLiteral("一行目 {括弧} \\ ～\n\t字下げ😀\n\n最後"));
}
