// The RTF made from a plain text when an entry is saved from the command line.
#include "tools/plainrtfwriter.h"

#include <gtest/gtest.h>

namespace {

// The document around the text: everything before it and the closing brace.
QByteArray Document(const QByteArray& body) {
    const QByteArray empty = CPlainRtfWriter::FromPlainText(QString());
    return empty.left(empty.size() - 1) + body + "}";
}

}  // namespace

TEST(cliPlainRtfWriter, EscapesAndEncodesEveryKindOfCharacter) {
    struct SCase {
        QString text;
        QByteArray body;
    };
    const SCase cases[] = {
        {QStringLiteral("plain words 123"), "plain words 123"},
        {QStringLiteral("a\\b{c}d"), "a\\\\b\\{c\\}d"},
        {QStringLiteral("日"), "\\u26085?"},  // U+65E5, below 0x8000
        {QStringLiteral("～"), "\\u-162?"},   // U+FF5E, negative as a 16-bit value
        {QStringLiteral("é"), "\\u233?"},     // Latin-1 is not ASCII either
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"},  // one unit at a time
        {QStringLiteral("one\ntwo"), "one\\par\ntwo"},
        {QStringLiteral("one\r\ntwo\rthree"), "one\\par\ntwo\\par\nthree"},
        {QStringLiteral("end\n"), "end\\par\n"},
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QStringLiteral("bell\a\x7f!"), "bell!"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CPlainRtfWriter::FromPlainText(c.text), Document(c.body));
    }
}

TEST(cliPlainRtfWriter, IsAnRtfDocumentWithAShiftJisFont) {
    const QByteArray rtf = CPlainRtfWriter::FromPlainText(QStringLiteral("本文{}"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    EXPECT_TRUE(rtf.contains("\\fcharset128"));
    EXPECT_TRUE(rtf.contains("\\uc1"));  // one fallback byte after each \u
    // Escaped braces aside, the groups are balanced and the document is one group.
    QByteArray unescaped = rtf;
    unescaped.replace("\\\\", "").replace("\\{", "").replace("\\}", "");
    int depth = 0;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        depth += unescaped[i] == '{' ? 1 : unescaped[i] == '}' ? -1 : 0;
        if (i + 1 < unescaped.size()) {
            ASSERT_GT(depth, 0) << "the document group closes early at " << i;
        }
    }
    EXPECT_EQ(depth, 0);
}
