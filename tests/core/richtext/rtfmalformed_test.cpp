// The RTF reader on broken and hostile input: it never crashes, never recurses and keeps to
// its limits, and says so when it cannot read a document.
#include <gtest/gtest.h>

#include <random>

#include "core/richtext/rtfreader.h"
#include "core/richtext/rtfwriter.h"
#include "tests/core/richtext/rtftestsupport.h"

namespace {

// Builds a byte array of piece repeated times times; for example, Repeat("{", 3) gives "{{{". The
// cases use it for megabyte-long parameters and words, and for 100 000 nested braces.
QByteArray Repeat(const char* piece, int times) { return QByteArray(piece).repeated(times); }

// Text units of the runs, paragraph breaks not counted.
qsizetype TextUnits(const CRichText& text) {
    qsizetype units = 0;
    for (const SParagraph& p : text.Paragraphs())
        for (const STextRun& run : p.runs) units += run.text.size();
    return units;
}

::testing::AssertionResult WithinLimits(const CRichText& text, const SRtfLimits& limits) {
    // The three totals are compared with the limits the reader was given. Each failure message
    // carries the offending count, so a fuzz failure shows which limit let too much through.
    if (TextUnits(text) > limits.maxTextUnits)
        return ::testing::AssertionFailure() << TextUnits(text) << " text units";
    if (text.RunCount() > limits.maxRuns)
        return ::testing::AssertionFailure() << text.RunCount() << " runs";
    if (qsizetype(text.Paragraphs().size()) > limits.maxParagraphs)
        return ::testing::AssertionFailure() << text.Paragraphs().size() << " paragraphs";
    // Beyond the limits, every returned run must be nonempty, sized 1 to 3276 half-points, and, if
    // coloured, coloured within 24 bits. The malformed cases feed \fs-20, a megabyte of digits
    // after \fs, and \cf2147483647 to reach these checks.
    for (const SParagraph& p : text.Paragraphs()) {
        for (const STextRun& run : p.runs) {
            if (run.text.isEmpty()) return ::testing::AssertionFailure() << "an empty run";
            if (run.format.halfPoints < 1 || run.format.halfPoints > 3276)
                return ::testing::AssertionFailure() << run.format.halfPoints << " half-points";
            if (run.format.colour && *run.format.colour > 0xFFFFFFu)
                return ::testing::AssertionFailure() << "colour " << *run.format.colour;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(rtfMalformed, OddInputIsReadAsFarAsItMakesSense) {
    struct SCase {
        const char* what;
        QByteArray rtf;
        std::optional<QString> text;  // PlainText(), or nothing when reading fails
    };
    const SCase cases[] = {
        {"more closing braces than opening ones", "{\\rtf1 abc}}}def}", QStringLiteral("abc")},
        {"a closing brace too early", "{\\rtf1 a}b{\\b c}", QStringLiteral("a")},
        {"unbalanced: groups never closed", "{\\rtf1 {{{\\b a}", std::nullopt},
        {"huge \\uN", "{\\rtf1 \\u99999999999?x\\u-99999999?y\\u4294967296?z}",
         QStringLiteral("\uFFFDx\uFFFDy\uFFFDz")},
        {"\\uN above 0xFFFF is a code point", "{\\rtf1 \\u128512?!}",
         QString::fromUtf8("\xF0\x9F\x98\x80!")},
        {"a lone surrogate stays a unit", "{\\rtf1 \\u-10179?}", QString(QChar(0xD83D))},
        {"a control word with a 1 MB parameter",
         "{\\rtf1 \\fs" + Repeat("9", 1 << 20) + " a\\cf" + Repeat("7", 1 << 20) + " b\\uc" +
             Repeat("8", 1 << 20) + " \\u26085 skipped to the group end}",
         QStringLiteral("ab日")},
        {"a control word of 1 MB letters", "{\\rtf1 \\" + Repeat("q", 1 << 20) + " c}",
         QStringLiteral("c")},
        {"a negative \\uc and \\fs", "{\\rtf1 \\uc-5\\fs-20 \\u26085 d}", QStringLiteral("日d")},
        {"a cut \\'h before a brace", "{\\rtf1 a\\'4}", QStringLiteral("a")},
        {"a cut \\'h before text", "{\\rtf1 a\\'4zb\\'}", QStringLiteral("azb")},
        {"a lone CP932 lead byte", "{\\rtf1\\ansi\\ansicpg932 a\\'82}", QStringLiteral("a\uFFFD")},
        {"\\bin in a skipped group hides braces", "{\\rtf1 a{\\*\\x\\bin3 }}}}b}",
         QStringLiteral("ab")},
        {"\\bin with a negative length", "{\\rtf1 a\\bin-5 b}", QStringLiteral("ab")},
        {"\\uc fallback ends at a group end", "{\\rtf1\\uc3 \\u26085{x}y}", QStringLiteral("日xy")},
        {"100 000 nested groups",
         "{\\rtf1 " + Repeat("{", 100000) + "x" + Repeat("}", 100000) + "}", std::nullopt},
        {"100 000 nested groups in a picture are skipped",
         "{\\rtf1 a{\\pict " + Repeat("{", 100000) + Repeat("}", 100000) + "}b}",
         QStringLiteral("ab")},
        {"100 000 nested groups opened, never closed", "{\\rtf1 " + Repeat("{", 100000),
         std::nullopt},
        {"a font and a colour far out of their tables",
         "{\\rtf1{\\fonttbl{\\f2147483647 Big;}}{\\colortbl;}\\f2147483647\\cf2147483647 e}",
         QStringLiteral("e")},
        {"destinations at the document level are no groups to skip", "{\\rtf1 \\pict f\\* g}",
         QStringLiteral("f g")},
        {"control characters and NUL bytes", QByteArray("{\\rtf1 h\0\x01\x1Fi\\'00\\'0dj}", 22),
         QStringLiteral("hij")},
    };
    // The outcomes are compared first, so that a case read when it should fail, or failing when it
    // should read, stops before an empty optional is dereferenced. The body is then checked
    // against default-constructed limits.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto text = CRtfReader::Read(c.rtf);
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (text) {
            EXPECT_EQ(text->PlainText(), *c.text);
            EXPECT_TRUE(WithinLimits(*text, {}));
        }
    }
}

TEST(rtfMalformed, EveryLimitStopsTheReader) {
    struct SCase {
        const char* what;
        QByteArray rtf;
        SRtfLimits limits;
    };
    // Starts from a default SRtfLimits and lets the lambda change one field, so each case names
    // only the limit it tests.
    const auto limits = [](auto set) {
        SRtfLimits l;
        set(l);
        return l;
    };
    const SCase cases[] = {
        {"input size", "{\\rtf1 " + Repeat("x", 200) + "}",
         limits([](SRtfLimits& l) { l.maxInputBytes = 100; })},
        {"group depth", "{\\rtf1 " + Repeat("{", 20) + "x" + Repeat("}", 20) + "}",
         limits([](SRtfLimits& l) { l.maxGroupDepth = 10; })},
        {"text units", "{\\rtf1 " + Repeat("\\u26085?", 101) + "}",
         limits([](SRtfLimits& l) { l.maxTextUnits = 100; })},
        {"runs", "{\\rtf1 " + Repeat("{\\b x}{\\i x}", 60) + "}",
         limits([](SRtfLimits& l) { l.maxRuns = 100; })},
        {"paragraphs", "{\\rtf1 " + Repeat("\\par ", 100) + "}",
         limits([](SRtfLimits& l) { l.maxParagraphs = 100; })},
        {"fonts", "{\\rtf1{\\fonttbl" + Repeat("{\\f1 A;}{\\f2 B;}{\\f3 C;}", 10) + "{\\f4 D;}}x}",
         limits([](SRtfLimits& l) { l.maxFonts = 3; })},
        {"colours", "{\\rtf1{\\colortbl" + Repeat(";", 5) + "}x}",
         limits([](SRtfLimits& l) { l.maxColours = 4; })},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CRtfReader::Read(c.rtf, c.limits).has_value());
        // Without the limit the same document is read: the limit alone stopped it.
        EXPECT_TRUE(CRtfReader::Read(c.rtf).has_value());
    }
}

TEST(rtfMalformed, RandomBytesNeverBreakTheReader) {
    // Small limits are set, and every body the reader returns is checked against them.
    SRtfLimits limits;
    limits.maxGroupDepth = 40;
    limits.maxTextUnits = 3000;
    limits.maxRuns = 50;
    limits.maxParagraphs = 50;
    limits.maxFonts = 8;
    limits.maxColours = 8;
    // A fixed seed makes the 3000 inputs the same on every run, so a failure reported with its
    // base64 input can be reproduced.
    std::mt19937 random(4711);
    // Bytes drawn mostly from what RTF is made of, so that the reader gets deep into them.
    const QByteArray alphabet = "{}\\\\\\'*;?-09afuzbcl \r\n\t\x82\x83\x5C\xFF\x00";
    const QByteArray words[] = {"\\u",        "\\uc",  "\\bin",          "\\'8",  "\\fonttbl",
                                "\\colortbl", "\\f",   "\\fcharset128 ", "\\par", "\\pict",
                                "\\*",        "\\red", "\\cf",           "\\fs",  "\\plain"};
    int read = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        QByteArray rtf = iteration % 3 == 0 ? QByteArray() : QByteArray("{\\rtf1");
        const int length = int(random() % 400);
        for (int i = 0; i < length; ++i) {
            // The low two bits of r choose between a whole word and a single byte, and the bits
            // from 8 up pick the entry, so the index does not depend on that choice.
            const unsigned r = random();
            if (iteration % 3 == 0)
                rtf += char(r);  // anything at all
            else if (r % 4 == 0)
                rtf += words[(r >> 8) % std::size(words)];
            else
                rtf += alphabet[(r >> 8) % alphabet.size()];
        }
        // Odd iterations append 1 to 30 closing braces so that many inputs close their groups and
        // can be read at all.
        if (iteration % 2) rtf += Repeat("}", 1 + int(random() % 30));
        const auto text = CRtfReader::Read(rtf, limits);
        if (text) {
            ++read;
            // Base64 keeps NUL and high bytes of the failing input printable.
            ASSERT_TRUE(WithinLimits(*text, limits)) << rtf.toBase64().toStdString();
        }
    }
    EXPECT_GT(read, 100);  // the generator makes documents the reader gets through
}

TEST(rtfMalformed, DamagedDocumentsNeverBreakTheReader) {
    // A real document with bytes changed, cut off or doubled at random places.
    CRichText sample;
    SCharFormat f;
    f.family = QStringLiteral("ＭＳ ゴシック");
    f.colour = 0x00FF00u;
    sample.Append(u"日記{本文}\tと\u2028改行", f);
    sample.NewParagraph();
    f.bold = true;
    f.family = QStringLiteral("Arial");
    sample.Append(u"bold café 😀", f);
    // The writer's output is one closed group, so the appended tail (\bin4 swallowing braces,
    // groups never closed) lies after the document. It is read only when damage moves or removes
    // the document's closing brace.
    const QByteArray good =
        CRtfWriter::Write(sample) +
        "{\\*\\generator x}{\\pict\\bin4 {{{{}{\\f0\\'93\\'fa\\uc2\\u1\\'81\\'60}";
    std::mt19937 random(99);
    SRtfLimits limits;
    limits.maxTextUnits = 500;
    limits.maxRuns = 20;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        QByteArray rtf = good;
        // One to six changes are made. The emptiness check keeps random() % size from dividing by
        // zero, which can happen only after the last byte is removed.
        for (int k = 1 + int(random() % 6); k > 0 && !rtf.isEmpty(); --k) {
            const qsizetype at = qsizetype(random() % unsigned(rtf.size()));
            switch (random() % 4) {
                case 0:
                    rtf[at] = char(random());
                    break;
                case 1:
                    // Cutting at 0 would leave nothing, so at least the first byte is kept.
                    rtf.truncate(std::max<qsizetype>(at, 1));
                    break;
                case 2:
                    // Duplicates up to 39 bytes starting at at, in place; mid() returns fewer when
                    // the array ends sooner.
                    rtf.insert(at, rtf.mid(at, qsizetype(random() % 40)));
                    break;
                default:
                    rtf.remove(at, 1);
                    break;
            }
        }
        // Failing to read damaged input is acceptable; only a body that is returned is checked.
        const auto text = CRtfReader::Read(rtf, limits);
        if (text) {
            ASSERT_TRUE(WithinLimits(*text, limits)) << rtf.toBase64().toStdString();
        }
    }
}
