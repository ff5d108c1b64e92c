// The match rule of a search: the three distinction switches through the normaliser, the
// combinations of the two texts, the match position, and the search within one text.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/search/searchquery.h"
#include "core/store/datekey.h"

namespace {

SSearchOptions Options(const QString& t1, bool c = false, bool w = false, bool k = false) {
    SSearchOptions o;
    o.text = t1;
    o.distinction.matchCase = c;
    o.distinction.matchWidth = w;
    o.distinction.matchKana = k;
    return o;
}

struct SDistinctionCase {
    const char* text;
    const char* searched;
    bool matchCase, matchWidth, matchKana;
    bool found;
};

TEST(SearchQuery, DistinctionSwitches) {
    const SDistinctionCase cases[] = {
        {"ABC", "ａｂｃ", false, false, false, true},   // full-width lower case, nothing distinguished
        {"ABC", "ａｂｃ", false, true, false, false},   // width distinguished
        {"ABC", "abc", false, true, false, true},       // ...but half-width abc still found
        {"ABC", "abc", true, false, false, false},      // case distinguished
        {"ａｂｃ", "xabcx", false, false, false, true},
        {"さくら", "サクラ", false, false, false, true},  // kana not distinguished
        {"さくら", "サクラ", false, false, true, false},
        {"さくら", "ｻｸﾗ", false, false, false, true},     // half-width katakana
        {"さくら", "ｻｸﾗ", false, true, false, false},
        {"ガ", "ｶﾞ", false, false, false, true},        // voiced mark joins its letter
        {"が", "ｶﾞ", false, false, false, true},
        {"ガ", "ｶﾞ", false, true, false, false},
        {"雨", "晴れ", false, false, false, false},
    };
    for (const auto& c : cases) {
        const CSearchQuery q(Options(QString::fromUtf8(c.text), c.matchCase, c.matchWidth, c.matchKana));
        EXPECT_EQ(q.Match(QString::fromUtf8(c.searched)) >= 0, c.found)
            << c.text << " in " << c.searched << " case " << c.matchCase << " width "
            << c.matchWidth << " kana " << c.matchKana;
    }
}

struct SCombinationCase {
    bool useAnd, useOr, contain;
    const char* t2;
    const char* searched;
    qsizetype position;  // -1: no match
};

TEST(SearchQuery, CombinationsAndMatchPosition) {
    const SCombinationCase cases[] = {
        {false, false, true, "傘", "晴れ雨", 2},          // second text unused
        {true, false, false, "傘", "雨と傘", -1},         // AND, must not contain: both present
        {true, false, false, "傘", "今日は雨", 3},        // only 雨
        {true, false, true, "傘", "今日は雨", -1},        // AND, must contain: 傘 missing
        {true, false, true, "傘", "傘と雨", 0},           // earlier of both
        {true, false, true, "", "今日は雨", 3},           // empty second text: first alone
        {false, true, true, "傘", "傘だけ", 0},           // OR: second alone
        {false, true, true, "傘", "雨だけ", 0},
        {false, true, true, "傘", "晴れ", -1},
        {false, true, false, "傘", "晴れ傘雨", 2},        // OR: the earlier occurrence
    };
    for (const auto& c : cases) {
        SSearchOptions o = Options(QStringLiteral("雨"));
        o.text2 = QString::fromUtf8(c.t2);
        o.useAnd = c.useAnd;
        o.useOr = c.useOr;
        o.contain = c.contain;
        EXPECT_EQ(CSearchQuery(o).Match(QString::fromUtf8(c.searched)), c.position)
            << "and " << c.useAnd << " or " << c.useOr << " contain " << c.contain << " t2 "
            << c.t2 << " in " << c.searched;
    }
}

TEST(SearchQuery, FindInMapsSpansBackToTheOriginalText) {
    // ｶﾞ is two units in the text and one after normalisation.
    const QString text = QStringLiteral("ｶﾞｽとガス、ｶﾞｽ");
    const CSearchQuery q(Options(QStringLiteral("がす")));
    const auto first = q.FindIn(text, 0, true);
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.length, 3);
    const auto second = q.FindIn(text, first.start + first.length, true);
    EXPECT_EQ(second.start, 4);
    EXPECT_EQ(second.length, 2);
    const auto last = q.FindIn(text, text.size(), false);  // going up: the last before the caret
    EXPECT_EQ(last.start, 7);
    EXPECT_EQ(last.length, 3);
    const auto before = q.FindIn(text, 4, false);
    EXPECT_EQ(before.start, 0);
    EXPECT_EQ(q.FindIn(text, 10, true).start, -1);
}

TEST(SearchQuery, FindInAppliesTheCombinationToThePartSearched) {
    SSearchOptions o = Options(QStringLiteral("雨"));
    o.text2 = QStringLiteral("傘");
    o.useAnd = true;
    o.contain = false;
    const CSearchQuery q(o);
    const QString body = QStringLiteral("雨と傘。雨だけ");
    EXPECT_EQ(q.FindIn(body, 0, true).start, -1);  // the part from 0 holds both
    EXPECT_EQ(q.FindIn(body, 3, true).start, 4);   // the part from 3 holds 雨 alone
    EXPECT_EQ(q.FindIn(body, 4, true).start, 4);
}

TEST(SearchQuery, EmptyFirstTextMatchesNothing) {
    SSearchOptions o;
    o.text2 = QStringLiteral("雨");
    o.useOr = true;
    EXPECT_EQ(CSearchQuery(o).Match(QStringLiteral("雨")), -1);
}

// A query may skip normalising the searched texts only when both texts in use are fixed
// under its switches; then the verdict on a text as it is equals the one on its normal form.
TEST(SearchQuery, MatchesUnnormalisedOnlyWhenEveryTextInUseIsFixed) {
    const struct {
        const char* t1;
        const char* t2;
        bool useAnd, useOr, contain;
        bool kana;
        bool unnormalised;
    } cases[] = {
        {"花見", "", false, false, true, false, true},
        {"さくら", "", false, false, true, false, false},
        {"さくら", "", false, false, true, true, true},
        {"花見", "さくら", true, false, true, false, false},  // AND: the second is searched too
        {"花見", "さくら", false, true, true, false, false},  // OR
        {"花見", "さくら", true, false, false, false, false},  // AND NOT
        {"花見", "さくら", false, false, true, false, true},   // second text not in use
        {"花見", "温泉", false, true, true, false, true},
    };
    const QStringList texts = {QStringLiteral("花見とさくら"), QStringLiteral("花見とサクラ"),
                               QStringLiteral("ｻｸﾗと温泉"), QStringLiteral("温泉"), QString()};
    for (const auto& c : cases) {
        SSearchOptions o = Options(QString::fromUtf8(c.t1), false, false, c.kana);
        o.text2 = QString::fromUtf8(c.t2);
        o.useAnd = c.useAnd;
        o.useOr = c.useOr;
        o.contain = c.contain;
        const CSearchQuery q(o);
        SCOPED_TRACE(std::string(c.t1) + " / " + c.t2);
        EXPECT_EQ(q.MatchesUnnormalised(), c.unnormalised);
        if (!q.MatchesUnnormalised()) continue;
        for (const QString& t : texts)
            EXPECT_EQ(q.MatchNormalised(t) >= 0, q.MatchNormalised(q.Normalise(t)) >= 0) << t.toStdString();
    }
}

// The key form of InRange gives the verdict of the text form, with and without a period,
// for ordinary keys and for the odd years damaged records may carry.
TEST(SearchQuery, InRangeOfAKeyAgreesWithItsText) {
    const CDateKey keys[] = {CDateKey::Day(2024, 5, 3), CDateKey::Month(2024, 5), CDateKey::Year(2024),
                             CDateKey::Day(0, 1, 1),    CDateKey(-1, 1, 1),        CDateKey(10000, 1, 1),
                             CDateKey(9999, 12, 31),    CDateKey(2024, 200, 1)};
    const QString periods[][2] = {{QString(), QString()},
                                  {QStringLiteral("20240100"), QString()},
                                  {QString(), QStringLiteral("20240599")},
                                  {QStringLiteral("20240500"), QStringLiteral("20240599")}};
    for (const auto& period : periods) {
        SSearchOptions o = Options(QStringLiteral("雨"));
        o.fromKey = period[0];
        o.toKey = period[1];
        const CSearchQuery q(o);
        for (const CDateKey& key : keys)
            EXPECT_EQ(q.InRange(key), q.InRange(key.ToText())) << key.ToText().toStdString() << " in "
                                                               << period[0].toStdString() << ".." << period[1].toStdString();
    }
    EXPECT_FALSE(CSearchQuery(Options(QStringLiteral("雨"))).InRange(CDateKey(-1, 1, 1)));
}

}  // namespace
