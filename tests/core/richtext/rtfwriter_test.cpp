// The RTF writer: the document it makes, and bodies that come back unchanged through the
// reader.
#include "core/richtext/rtfwriter.h"

#include <gtest/gtest.h>

#include <random>

#include "core/richtext/rtfreader.h"
#include "tests/core/richtext/rtftestsupport.h"

namespace {

// Returns a format with only the face and character set given, the rest at SCharFormat's defaults.
// The character set defaults to kUnknownCharset, as for a face named without one.
SCharFormat Face(const char* family, int charset = SCharFormat::kUnknownCharset) {
    SCharFormat f;
    f.family = QString::fromUtf8(family);
    f.charset = charset;
    return f;
}

// Escaped braces and backslashes aside, whether the braces balance and the document is one
// group from its first byte to its last.
::testing::AssertionResult IsOneGroup(const QByteArray& rtf) {
    QByteArray unescaped = rtf;
    unescaped.replace("\\\\", "").replace("\\{", "").replace("\\}", "");
    int depth = 0;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        depth += unescaped[i] == '{' ? 1 : unescaped[i] == '}' ? -1 : 0;
        // Depth at or below zero before the last byte means the document group closed early or the
        // first byte was no brace; only the last byte may close it.
        if (depth <= 0 && i + 1 < unescaped.size())
            return ::testing::AssertionFailure() << "the document group closes at " << i;
    }
    if (depth != 0) return ::testing::AssertionFailure() << depth << " groups left open";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(rtfWriter, WritesTheTextOfAPlainBodyEscapedAndEncoded) {
    const QByteArray head =
        "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset128 MS UI "
        "Gothic;}}\n";
    struct SCase {
        QString text;
        QByteArray body;  // what stands between the head and the closing brace
    };
    const SCase cases[] = {
        {QStringLiteral("plain words 123"), "\\pard{\\f0\\fs24 plain words 123}"},
        {QStringLiteral("a\\b{c}d;"), "\\pard{\\f0\\fs24 a\\\\b\\{c\\}d;}"},
        {QStringLiteral("日"), "\\pard{\\f0\\fs24 \\u26085?}"},  // U+65E5, below 0x8000
        {QStringLiteral("～"), "\\pard{\\f0\\fs24 \\u-162?}"},   // U+FF5E: negative in 16 bits
        {QStringLiteral("é"), "\\pard{\\f0\\fs24 \\u233?}"},     // Latin-1 is not ASCII either
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\pard{\\f0\\fs24 \\u-10179?\\u-8704?}"},
        {QStringLiteral("one\ntwo"), "\\pard{\\f0\\fs24 one}\\par\n\\pard{\\f0\\fs24 two}"},
        {QStringLiteral("one\r\ntwo\rthree"),
         "\\pard{\\f0\\fs24 one}\\par\n\\pard{\\f0\\fs24 two}\\par\n\\pard{\\f0\\fs24 three}"},
        {QStringLiteral("end\n"), "\\pard{\\f0\\fs24 end}\\par\n\\pard"},
        {QStringLiteral("a\tb"), "\\pard{\\f0\\fs24 a\\tab b}"},
        {QStringLiteral("bell\a\x7f!"), "\\pard{\\f0\\fs24 bell!}"},
        {QString(), "\\pard"},
    };
    const SCharFormat gothic = Face("MS UI Gothic", 128);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray rtf = CRtfWriter::Write(CRichText::FromPlainText(c.text, gothic));
        // Empty text has no run, so its head has no \deff0 and no font table.
        EXPECT_EQ(rtf, c.text.isEmpty() ? "{\\rtf1\\ansi\\ansicpg932\\uc1\n" + c.body + "}"
                                        : head + c.body + "}");
        EXPECT_TRUE(IsOneGroup(rtf));
        // Read back, the text is the plain text with its line ends made "\n".
        const auto back = CRtfReader::Read(rtf);
        ASSERT_TRUE(back.has_value());
        QString expected = c.text;
        // The reader gives "\n" for every paragraph break, and the writer drops BEL and DEL, so
        // the expected text is changed the same way.
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        expected.remove(u'\a').remove(QChar(0x7F));
        EXPECT_EQ(back->PlainText(), expected);
    }
}

TEST(rtfWriter, WritesFontAndColourTablesAndEachRunsFormat) {
    CRichText text;
    // The face name has no ASCII, so the font table holds it as \'hh bytes under \fcharset128.
    SCharFormat title = Face("ＭＳ 明朝");  // no character set: Japanese by its name
    title.halfPoints = 32;
    title.bold = true;
    title.colour = 0x0000FFu;  // red
    text.Append(u"題{", title);
    text.SetLastAlignment(SParagraph::kCentre);
    text.NewParagraph();
    SCharFormat body = Face("Arial");
    body.italic = body.underline = body.strikeOut = true;
    body.colour = 0xFF0000u;  // blue
    text.Append(u"x\u2028y", body);
    SCharFormat red = Face("Arial");
    red.colour = 0x0000FFu;
    text.Append(u"z", red);
    const std::string rtf = CRtfWriter::Write(text).toStdString();
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl"
              "{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}"
              "{\\f1\\fnil\\fcharset0 Arial;}}"
              "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
              "\\pard\\qc{\\f0\\fs32\\b\\cf1 \\u-26548?\\{}\\par\n"
              "\\pard{\\f1\\fs24\\i\\ul\\strike\\cf2 x\\line y}{\\f1\\fs24\\cf1 z}}");
}

// Each face is checked with IsJapaneseFace() and then round-tripped; "Gothic" in a Western name
// such as Century Gothic is not enough. A Japanese face must come back with character set 128 and
// any other with 0, while a run with no face keeps kUnknownCharset. The name itself, full-width
// and kana included, must come back unchanged.
TEST(rtfWriter, KnowsJapaneseFacesByName) {
    const struct {
        const char* family;
        bool japanese;
    } faces[] = {
        {"MS UI Gothic", true},    {"ms pgothic", true},
        {"Meiryo UI", true},       {"Yu Gothic UI", true},
        {"游明朝", true},          {"ＭＳ Ｐゴシック", true},
        {"メイリオ", true},        {"Noto Sans CJK JP", true},
        {"BIZ UDPGothic", true},   {"Arial", false},
        {"Century Gothic", false}, {"Times New Roman", false},
        {"Noto Sans", false},      {"", false},
    };
    for (const auto& f : faces) {
        EXPECT_EQ(CRtfWriter::IsJapaneseFace(QString::fromUtf8(f.family)), f.japanese) << f.family;
        CRichText text;
        text.Append(u"x", Face(f.family));
        const auto back = CRtfReader::Read(CRtfWriter::Write(text));
        ASSERT_TRUE(back.has_value());
        const SCharFormat& read = back->Paragraphs()[0].runs[0].format;
        EXPECT_EQ(read.family, QString::fromUtf8(f.family));
        EXPECT_EQ(read.charset, *f.family == 0 ? SCharFormat::kUnknownCharset
                                : f.japanese   ? 128
                                               : 0)
            << f.family;
    }
}

// Hand-built bodies cover every alignment, an empty aligned last paragraph, and two empty
// paragraphs. They also cover black as distinct from no colour, a run without a face, a character
// outside the BMP next to U+FFFD, and a face name containing ';'.
TEST(rtfWriter, BodiesComeBackUnchangedThroughTheReader) {
    // Appends each run to the current paragraph and then sets that paragraph's alignment; callers
    // call NewParagraph() between paragraphs.
    const auto para = [](std::initializer_list<std::pair<const char16_t*, SCharFormat>> runs,
                         SParagraph::EAlign align, CRichText& text) {
        for (const auto& [t, f] : runs) text.Append(t, f);
        text.SetLastAlignment(align);
    };
    SCharFormat big = Face("Meiryo", 128);
    big.halfPoints = 48;
    big.bold = true;
    SCharFormat coloured = Face("Arial", 0);
    coloured.colour = 0x00123456u;
    coloured.strikeOut = true;
    SCharFormat black = Face("Arial", 0);
    black.colour = 0u;  // black is a colour, not the automatic one
    SCharFormat noFace;
    noFace.italic = true;
    noFace.halfPoints = 9;

    std::vector<CRichText> bodies(5);
    para({{u"見出し", big}}, SParagraph::kCentre, bodies[0]);
    bodies[0].NewParagraph();
    para({{u"a\tb\u2028c", coloured}, {u"黒", black}, {u"{\\}", big}}, SParagraph::kJustify,
         bodies[0]);
    bodies[0].NewParagraph();
    bodies[0].SetLastAlignment(SParagraph::kRight);  // an empty last paragraph, aligned
    para({{u"face-less", noFace}, {u" and Arial", black}}, SParagraph::kLeft, bodies[1]);
    bodies[2].NewParagraph();  // two empty paragraphs
    para({{u"\U0001F600 \uFF5E \u00E9 \uFFFD", Face("Segoe UI Emoji", 1)}}, SParagraph::kLeft,
         bodies[3]);
    para({{u"x", Face("Gothic;semi", 128)}}, SParagraph::kLeft, bodies[4]);

    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(Describe(bodies[i]).toStdString());
        const QByteArray rtf = CRtfWriter::Write(bodies[i]);
        EXPECT_TRUE(IsOneGroup(rtf));
        const auto back = CRtfReader::Read(rtf);
        ASSERT_TRUE(back.has_value()) << rtf.toStdString();
        if (i == 4) {
            // A ';' would end the face name in the font table; it is left out.
            EXPECT_EQ(back->Paragraphs()[0].runs[0].format.family, QStringLiteral("Gothicsemi"));
        } else {
            EXPECT_EQ(Describe(*back), Describe(bodies[i]));
            // Both the printed form and operator== must agree with the original.
            EXPECT_TRUE(*back == bodies[i]);
        }
    }
}

// 300 random bodies of 1 to 4 paragraphs, each with up to 4 runs of random face, size, flags,
// colour and text, must round-trip exactly. The fixed seed makes them the same on every run.
TEST(rtfWriter, RandomBodiesComeBackUnchanged) {
    std::mt19937 random(20240105);
    const std::vector<QString> pieces = {
        QStringLiteral("abc"),
        QStringLiteral(" "),
        QStringLiteral("\\"),
        QStringLiteral("{"),
        QStringLiteral("}"),
        QStringLiteral(";"),
        QStringLiteral("\t"),
        QStringLiteral("\u2028"),
        QStringLiteral("日記"),
        QStringLiteral("ｶﾅ"),
        QStringLiteral("～"),
        QStringLiteral("é"),
        QString::fromUtf8("\xF0\x9F\x98\x80"),
        QStringLiteral("?"),
        QStringLiteral("\\u1"),
    };
    const char* families[] = {"", "MS Gothic", "Arial", "ＭＳ 明朝", "Noto Sans CJK JP"};
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int iteration = 0; iteration < 300; ++iteration) {
        CRichText text;
        const int paragraphs = 1 + pick(4);
        for (int p = 0; p < paragraphs; ++p) {
            if (p > 0) text.NewParagraph();
            for (int r = pick(5); r > 0; --r) {
                // A run gets character set 0 one time in three and 128 otherwise; a run with no
                // face is given kUnknownCharset, as the reader returns for one.
                SCharFormat f = Face(families[pick(5)], pick(3) == 0 ? 0 : 128);
                if (f.family.isEmpty()) f.charset = SCharFormat::kUnknownCharset;
                // Sizes run from 2 to 201 half-points.
                f.halfPoints = 2 + pick(200);
                f.bold = pick(2);
                f.italic = pick(2);
                f.underline = pick(2);
                f.strikeOut = pick(2);
                // Colours are masked to 24 bits, the range WithinLimits-style checks and the
                // writer's red, green and blue entries hold.
                if (pick(2)) f.colour = std::uint32_t(random()) & 0xFFFFFF;
                QString t;
                for (int k = 1 + pick(4); k > 0; --k) t += pieces[pick(int(pieces.size()))];
                text.Append(t, f);
            }
            text.SetLastAlignment(SParagraph::EAlign(pick(4)));
        }
        const auto back = CRtfReader::Read(CRtfWriter::Write(text));
        ASSERT_TRUE(back.has_value());
        // Describe() is compared first so that a mismatch prints both bodies readably, with the
        // iteration number.
        ASSERT_EQ(Describe(*back), Describe(text)) << iteration;
        ASSERT_TRUE(*back == text) << iteration;
    }
}
