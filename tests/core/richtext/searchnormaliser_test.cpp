// Normalisation of search texts: width, case and kana, each switchable.
#include <gtest/gtest.h>

#include <random>

#include "core/richtext/searchnormaliser.h"

namespace {

using Opt = CSearchNormaliser::SOptions;

bool Finds(const QString& haystack, const QString& needle, Opt o) {
    return CSearchNormaliser::Normalise(haystack, o).contains(CSearchNormaliser::Normalise(needle, o));
}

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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        EXPECT_EQ(Finds(QString::fromUtf8(c.haystack), QString::fromUtf8(c.needle), c.options), c.found);
    }
}

TEST(SearchNormaliser, PositionMapLeadsBackToTheOriginal) {
    const QString text = QStringLiteral("今日はｶﾞｲﾄﾞを見た😀abc");
    std::vector<int> origin;
    const QString n = CSearchNormaliser::Normalise(text, Opt{}, origin);
    ASSERT_EQ(origin.size(), std::size_t(n.size()) + 1);
    EXPECT_EQ(origin.back(), text.size());
    const qsizetype at = n.indexOf(CSearchNormaliser::Normalise(QStringLiteral("ガイド"), Opt{}));
    ASSERT_GE(at, 0);
    // The match starts at ｶ and ends after ﾄﾞ in the original text.
    EXPECT_EQ(text.mid(origin[std::size_t(at)], origin[std::size_t(at + 3)] - origin[std::size_t(at)]),
              QStringLiteral("ｶﾞｲﾄﾞ"));
    for (std::size_t i = 1; i < origin.size(); ++i) EXPECT_LT(origin[i - 1], origin[i]);
    // A surrogate pair survives as a pair.
    EXPECT_TRUE(n.contains(QStringLiteral("😀")));
}

TEST(SearchNormaliser, MappingIsIdempotentOnRandomText) {
    std::mt19937 rng(5);
    const char16_t ranges[][2] = {{0x20, 0x7E}, {0x3041, 0x3096}, {0x30A1, 0x30FE}, {0xFF01, 0xFF9F}, {0x4E00, 0x4E80}};
    for (int round = 0; round < 200; ++round) {
        QString s;
        for (int i = 0; i < 40; ++i) {
            const auto& r = ranges[rng() % 5];
            s += QChar(char16_t(r[0] + rng() % (r[1] - r[0] + 1)));
        }
        for (int bits = 0; bits < 8; ++bits) {
            const Opt o{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
            const QString once = CSearchNormaliser::Normalise(s, o);
            EXPECT_EQ(CSearchNormaliser::Normalise(once, o), once) << s.toStdString();
            EXPECT_LE(once.size(), s.size());
        }
    }
}

}  // namespace
