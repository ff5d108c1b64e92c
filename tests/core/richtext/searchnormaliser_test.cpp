// Normalisation of search texts: width, case and kana, each switchable.
#include <gtest/gtest.h>

#include <random>

#include "core/richtext/searchnormaliser.h"

namespace {

using Opt = CSearchNormaliser::SOptions;

// Finds normalises both texts under the same switches and tests plain containment, so it reports
// what a search would report: whether the needle's normal form is a substring of the haystack's
// normal form.
bool Finds(const QString& haystack, const QString& needle, Opt o) {
    return CSearchNormaliser::Normalise(haystack, o).contains(CSearchNormaliser::Normalise(needle, o));
}

// The three booleans of an Opt are set by position; the rows below read them as case, width and
// kana, in that order.
TEST(SearchNormaliser, EachSwitchDecidesWhatMatches) {
    const Opt ignoreAll{false, false, false};
    const Opt matchCase{true, false, false};
    const Opt matchWidth{false, true, false};
    const Opt matchKana{false, false, true};
    const Opt matchAll{true, true, true};
    const struct {
        const char* haystack;
        const char* needle;
        Opt options;
        bool found;
    } cases[] = {
        {"ＡＢＣ", "ABC", ignoreAll, true},
        {"ａｂｃ", "ABC", ignoreAll, true},
        {"ａｂｃ", "ABC", matchCase, false},
        {"ＡＢＣ", "ABC", matchCase, true},
        {"ａｂｃ", "ABC", matchWidth, false},  // width matters: full-width never equals half
        {"abc", "ABC", matchWidth, true},      // but case is still ignored
        {"さくら", "サクラ", ignoreAll, true},
        {"サクラ", "さくら", ignoreAll, true},
        {"さくら", "サクラ", matchKana, false},
        {"ｻｸﾗ", "サクラ", ignoreAll, true},
        {"ｻｸﾗ", "さくら", ignoreAll, true},
        {"ｻｸﾗ", "サクラ", matchWidth, false},
        {"ｶﾞｲﾄﾞﾌﾞｯｸ", "ガイドブック", ignoreAll, true},
        {"ﾊﾟﾝ", "パン", ignoreAll, true},
        {"ﾊﾟﾝ", "バン", ignoreAll, false},
        {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン", matchKana, true},
        {"日記 2024", "日記　２０２４", ignoreAll, true},  // space and digits widen too
        {"Straße", "STRASSE", ignoreAll, false},        // one unit for one: ß stays
        {"ÉTÉ", "été", ignoreAll, true},
        {"abc", "ABC", matchAll, false},
        {"ABC", "ABC", matchAll, true},
    };
    // SCOPED_TRACE tags any failure with the row's two texts, because every row runs through this
    // one loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        EXPECT_EQ(Finds(QString::fromUtf8(c.haystack), QString::fromUtf8(c.needle), c.options), c.found);
    }
}

TEST(SearchNormaliser, PositionMapLeadsBackToTheOriginal) {
    // Mixes kanji, half-width kana with voiced marks, a surrogate pair and ASCII, so the map must
    // follow units that shrink as well as ones kept one for one.
    const QString text = QStringLiteral("今日はｶﾞｲﾄﾞを見た😀abc");
    std::vector<int> origin;
    const QString n = CSearchNormaliser::Normalise(text, Opt{}, origin);
    // The map holds one original offset per normalised unit plus a final entry equal to the
    // original length, so a span [at, at+n) maps back as origin[at] up to origin[at+n].
    ASSERT_EQ(origin.size(), std::size_t(n.size()) + 1);
    EXPECT_EQ(origin.back(), text.size());
    // ガイド normalises to three units, so origin[at+3] points just past ﾄﾞ and the span covers five
    // original units: ｶﾞ (2), ｲ (1) and ﾄﾞ (2).
    const qsizetype at = n.indexOf(CSearchNormaliser::Normalise(QStringLiteral("ガイド"), Opt{}));
    ASSERT_GE(at, 0);
    // The match starts at ｶ and ends after ﾄﾞ in the original text.
    EXPECT_EQ(text.mid(origin[std::size_t(at)], origin[std::size_t(at + 3)] - origin[std::size_t(at)]),
              QStringLiteral("ｶﾞｲﾄﾞ"));
    // Strictly rising offsets mean that each normalised unit stands for at least one original
    // unit.
    for (std::size_t i = 1; i < origin.size(); ++i) EXPECT_LT(origin[i - 1], origin[i]);
    // A surrogate pair survives as a pair.
    EXPECT_TRUE(n.contains(QStringLiteral("😀")));
}

TEST(SearchNormaliser, MappingIsIdempotentOnRandomText) {
    // The fixed seed gives the same 200 random texts on every run, drawn from printable ASCII,
    // hiragana, katakana, the width forms block and a slice of kanji.
    std::mt19937 rng(5);
    const char16_t ranges[][2] = {{0x20, 0x7E}, {0x3041, 0x3096}, {0x30A1, 0x30FE}, {0xFF01, 0xFF9F}, {0x4E00, 0x4E80}};
    for (int round = 0; round < 200; ++round) {
        QString s;
        for (int i = 0; i < 40; ++i) {
            const auto& r = ranges[rng() % 5];
            s += QChar(char16_t(r[0] + rng() % (r[1] - r[0] + 1)));
        }
        // bits runs from 0 to 7 to cover all eight switch settings: bit 0 is case, bit 1 width and
        // bit 2 kana.
        for (int bits = 0; bits < 8; ++bits) {
            const Opt o{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
            const QString once = CSearchNormaliser::Normalise(s, o);
            // A second pass must change nothing, and the result must never be longer than its
            // input.
            EXPECT_EQ(CSearchNormaliser::Normalise(once, o), once) << s.toStdString();
            EXPECT_LE(once.size(), s.size());
        }
    }
}

// IsFixedUnit promises that a normalised text holds a fixed unit exactly where the text
// does. Checked over every unit of the basic plane under all eight switch settings: a fixed
// unit maps to itself, no other unit maps to it, no joined pair (half-width kana and voiced
// mark) or surrogate pair produces it, and it is never half of such a pair.
TEST(SearchNormaliser, FixedUnitsAreLeftAloneAndProducedByNothingElse) {
    for (int bits = 0; bits < 8; ++bits) {
        const Opt o{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
        SCOPED_TRACE(bits);
        // Under a setting where IsIdentity holds, only a spot check is made: 'a' is fixed, and
        // joined kana plus a surrogate pair come back unchanged.
        if (CSearchNormaliser::IsIdentity(o)) {
            EXPECT_TRUE(CSearchNormaliser::IsFixedUnit(u'a', o));
            EXPECT_EQ(CSearchNormaliser::Normalise(QStringLiteral("aｶﾞ😀"), o), QStringLiteral("aｶﾞ😀"));
            continue;
        }
        // Table of all 65536 basic-plane units, filled once per setting. The threshold 0x5000
        // (20480) is met by the kanji alone.
        std::vector<bool> fixed(0x10000);
        int count = 0;
        for (int u = 0; u < 0x10000; ++u) count += (fixed[std::size_t(u)] = CSearchNormaliser::IsFixedUnit(char16_t(u), o));
        EXPECT_GT(count, 0x5000);  // the kanji at least
        int wrong = 0;
        // Flags any fixed unit in the normal form of in other than self. A self of -1 forbids
        // every fixed unit. Only the first nine faults are printed, but wrong counts all of them.
        auto expectNoFixed = [&](const QString& in, int self) {
            for (QChar x : CSearchNormaliser::Normalise(in, o))
                if (fixed[x.unicode()] && int(x.unicode()) != self && ++wrong < 10)
                    ADD_FAILURE() << "U+" << std::hex << int(x.unicode()) << " comes from " << in.toStdString();
        };
        for (int u = 0; u < 0x10000; ++u) {
            const QChar c{char16_t(u)};
            if (fixed[std::size_t(u)]) {
                EXPECT_EQ(CSearchNormaliser::Normalise(QString(c), o), QString(c)) << std::hex << u;
                // A fixed unit may not be a surrogate or a half-width kana or mark in
                // U+FF61..U+FF9F, since those can pair or join.
                EXPECT_FALSE(c.isSurrogate() || (u >= 0xFF61 && u <= 0xFF9F)) << std::hex << u;
            }
            expectNoFixed(QString(c), u);
        }
        // Every half-width kana from U+FF61 to U+FF9D, followed by each of the two marks U+FF9E
        // and U+FF9F.
        for (char16_t kana = 0xFF61; kana <= 0xFF9D; ++kana)
            for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)})
                expectNoFixed(QString(QChar(kana)) + QChar(mark), -1);
        // Each supplementary code point becomes a surrogate pair in the QString.
        for (char32_t cp : {U'\U0001F600', U'\U00010428', U'\U00010400', U'\U00020B9F'})
            expectNoFixed(QString::fromUcs4(&cp, 1), -1);
        EXPECT_EQ(wrong, 0);
    }
}

// The rows show a text turning fixed as more switches are set, for example さくら only once kana is
// matched. An empty text counts as fixed.
TEST(SearchNormaliser, FixedTextsByTheSwitches) {
    const Opt ignoreAll{false, false, false};
    const Opt matchKana{false, false, true};
    const Opt matchWidthKana{false, true, true};
    const Opt matchAll{true, true, true};
    const struct {
        const char* text;
        Opt options;
        bool fixed;
    } cases[] = {
        {"花見", ignoreAll, true},     {"花見", matchKana, true},         {"さくら", ignoreAll, false},
        {"さくら", matchKana, true},   {"サクラ", matchKana, false},      {"サクラ", matchWidthKana, true},
        {"花見。", ignoreAll, false},  {"花見。", matchWidthKana, true},  {"ABC", matchWidthKana, false},
        {"ABC", matchAll, true},       {"ｻｸﾗ", matchAll, true},           {"", ignoreAll, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CSearchNormaliser::IsFixedText(QString::fromUtf8(c.text), c.options), c.fixed);
    }
}

}  // namespace
