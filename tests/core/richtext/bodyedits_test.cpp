// The body editor's text commands: separator lines, the date-and-time stamp, the timeline and
// continue writing at the body's end, diary links, the links a double click finds, and the
// web-search address of a selection.
#include "core/resources/commandids.h"
#include "core/richtext/bodyedits.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace BodyEdits;

namespace BodyEdits {
// Readable failures for the result types.
void PrintTo(const SReplacement& r, std::ostream* os) {
    *os << "[" << r.start << ", " << r.end << ") <- \"" << r.insertion.toStdString() << "\"";
}
void PrintTo(const SSpan& s, std::ostream* os) {
    *os << "{start " << s.start << ", length " << s.length << "}";
}
void PrintTo(const SBodyLink& l, std::ostream* os) {
    *os << "{kind " << int(l.kind) << ", " << l.year << "/" << l.month << "/" << l.day << " #"
        << l.number << "}";
}
}  // namespace BodyEdits

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The body after the replacement is done to it.
QString Applied(const QString& text, const SReplacement& r) {
    return text.left(r.start) + r.insertion + text.mid(r.end);
}

const QString kShortLine = QString(19, u'-');
const QString kLongLine = QString(30, u'-');

}  // namespace

TEST(bodyEdits, SeparatorLinesHaveTheirLengthAndTheBreaksAsked) {
    struct {
        bool longLine, before, after;
        QString expected;
    } const cases[] = {
        {true, false, false, kLongLine + "\n"},          {false, false, false, kShortLine + "\n"},
        {true, true, false, "\n" + kLongLine + "\n"},    {false, false, true, kShortLine + "\n\n"},
        {false, true, true, "\n" + kShortLine + "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.longLine << c.before << c.after);
        EXPECT_EQ(SeparatorLine(c.longLine, c.before, c.after), c.expected);
    }
}

TEST(bodyEdits, DateTimeStampNamesEachWeekdayAndPadsEveryField) {
    struct {
        QDateTime when;
        const char* expected;
    } const cases[] = {
        {QDateTime(QDate(2024, 1, 5), QTime(21, 7, 33)), "2024/01/05(金) 21:07:33"},
        {QDateTime(QDate(2024, 1, 7), QTime(0, 0, 0)), "2024/01/07(日) 00:00:00"},
        {QDateTime(QDate(2024, 1, 8), QTime(9, 5, 1)), "2024/01/08(月) 09:05:01"},
        {QDateTime(QDate(2024, 1, 9), QTime(12, 0, 0)), "2024/01/09(火) 12:00:00"},
        {QDateTime(QDate(2024, 1, 10), QTime(23, 59, 59)), "2024/01/10(水) 23:59:59"},
        {QDateTime(QDate(2024, 1, 11), QTime(1, 2, 3)), "2024/01/11(木) 01:02:03"},
        {QDateTime(QDate(2024, 1, 13), QTime(10, 20, 30)), "2024/01/13(土) 10:20:30"},
        {QDateTime(QDate(2024, 2, 29), QTime(6, 0, 0)), "2024/02/29(木) 06:00:00"},
        {QDateTime(QDate(999, 12, 31), QTime(6, 0, 0)), "0999/12/31(火) 06:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeStamp(c.when), Q(c.expected));
}

TEST(bodyEdits, TimelineReplacesTheTrailingBreaksWithOneSeparatorBlock) {
    const QTime t(21, 7, 33);
    const QString block = "\n\n" + kShortLine + "\n21:07:33\n\n";
    struct {
        const char* text;
        SReplacement expected;
    } const cases[] = {
        {"", {0, 0, "21:07:33\n\n"}},        // an empty body gets the time alone
        {"\n\n\n", {0, 3, "21:07:33\n\n"}},  // only empty lines: no text to separate from
        {"abc", {3, 3, block}},
        {"abc\n", {3, 4, block}},
        {"abc\n\n\n", {3, 6, block}},
        {"abc\r\n\r\n", {3, 7, block}},
        {"a\n\nb", {4, 4, block}},  // breaks inside the body stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Timeline(Q(c.text), t), c.expected);
    }
}

TEST(bodyEdits, RepeatedTimelinesStackOneSeparatorBetweenTimes) {
    QString body = Q("朝の記録\n\n\n");
    body = Applied(body, Timeline(body, QTime(7, 30, 0)));
    body += "起床";
    body = Applied(body, Timeline(body, QTime(8, 0, 5)));
    EXPECT_EQ(body, "朝の記録\n\n" + kShortLine + "\n07:30:00\n\n起床\n\n" + kShortLine +
                        "\n08:00:05\n\n");
    // Pressed again at once: the trailing breaks of the last block are replaced, not kept.
    body = Applied(body, Timeline(body, QTime(8, 0, 6)));
    EXPECT_TRUE(body.endsWith("08:00:05\n\n" + kShortLine + "\n08:00:06\n\n")) << qPrintable(body);
}

TEST(bodyEdits, ContinueWritingLeavesOneBreakAfterTheText) {
    struct {
        const char* text;
        SReplacement expected;
        const char* after;
    } const cases[] = {
        {"", {0, 0, ""}, ""},
        {"\n\n", {0, 2, ""}, ""},
        {"abc", {3, 3, "\n"}, "abc\n"},
        {"abc\n", {3, 4, "\n"}, "abc\n"},
        {"abc\n\n\n", {3, 6, "\n"}, "abc\n"},
        {"abc\r\n\r\n", {3, 7, "\n"}, "abc\n"},
        {"a\n\nb\n\n", {4, 6, "\n"}, "a\n\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SReplacement r = ContinueWriting(Q(c.text));
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(Applied(Q(c.text), r), Q(c.after));
    }
}

TEST(bodyEdits, DatePartAndDiaryLinkByKind) {
    struct {
        int y, m, d;
        const char* part;
    } const cases[] = {
        {2024, 1, 5, "2024/01/05"},
        {2024, 12, 0, "2024/12"},
        {2024, 0, 0, "2024"},
        {987, 3, 9, "0987/03/09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatePart(c.y, c.m, c.d), Q(c.part));
        EXPECT_EQ(DiaryLink(c.y, c.m, c.d), "【日記:" + Q(c.part) + "】");
        // The link the command writes is one the double click reads back.
        const auto link = ParseLink(DiaryLink(c.y, c.m, c.d));
        ASSERT_TRUE(link.has_value()) << c.part;
        EXPECT_EQ(*link, (SBodyLink{SBodyLink::kDiary, c.y, c.m, c.d, 0}));
    }
}

TEST(bodyEdits, AttachmentLinkByKindReadsBack) {
    struct {
        int y, m, d;
        std::uint32_t number;
        bool picture;
        const char* text;
    } const cases[] = {
        {2024, 1, 5, 3, true, "【添付画像:2024/01/05-003】"},
        {2024, 12, 0, 12, false, "【添付ファイル:2024/12-012】"},
        {2024, 0, 0, 999, true, "【添付画像:2024-999】"},
        {2024, 2, 29, 50, false, "【添付ファイル:2024/02/29-050】"},
    };
    for (const auto& c : cases) {
        const QString link = AttachmentLink(c.y, c.m, c.d, c.number, c.picture);
        EXPECT_EQ(link, Q(c.text));
        // What the sidebar copies is a link the body opens again.
        const auto parsed = ParseLink(link);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, (SBodyLink{c.picture ? SBodyLink::kPicture : SBodyLink::kFile, c.y, c.m, c.d,
                                      int(c.number)}));
    }
}

TEST(bodyEdits, WebLinkIsTheWordAroundTheCaret) {
    const QString text = Q("見て http://ex.jp/ab と\nhttps://example.com/path\nhttp://a end");
    const qsizetype first = text.indexOf("http://ex.jp");  // 15 characters
    const qsizetype second = text.indexOf("https://");     // 24 characters
    const qsizetype shortOne = text.indexOf("http://a ");  // 8 characters
    struct {
        qsizetype caret;
        std::optional<SSpan> expected;
    } const cases[] = {
        {first, SSpan{first, 15}},       // just before the word
        {first + 7, SSpan{first, 15}},   // inside
        {first + 15, SSpan{first, 15}},  // just after it, before the space
        {first - 1, std::nullopt},       // after "見て", before the space
        {first + 16, std::nullopt},      // on "と"
        {second, SSpan{second, 24}},     // a line of its own: the breaks end it
        {second + 24, SSpan{second, 24}}, {shortOne + 3, std::nullopt},  // "http://a" is too short
        {text.size(), std::nullopt},      {-1, std::nullopt},
        {text.size() + 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        EXPECT_EQ(FindWebLink(text, c.caret), c.expected);
    }
}

TEST(bodyEdits, WebLinkNeedsFifteenCharactersAndLowerCaseHttp) {
    struct {
        const char* word;
        bool isLink;
    } const cases[] = {
        {"http://a", false},        // 8
        {"http://abc.de/f", true},  // 15
        {"http://abc.de/", false},  // 14
        {"httpxxxxxxxxxxx", true},  // 15, starts "http"
        {"HTTP://EXAMPLE.COM/", false},
        {"Http://example.com/", false},
        {"ftp://example.com/x", false},
        {"xhttp://example.com/", false},
    };
    for (const auto& c : cases) {
        const QString text = Q("a ") + Q(c.word) + Q(" b");
        const std::optional<SSpan> expected =
            c.isLink ? std::optional(SSpan{2, qsizetype(strlen(c.word))}) : std::nullopt;
        EXPECT_EQ(FindWebLink(text, 4), expected) << c.word;
    }
}

TEST(bodyEdits, BracketSpanBoundariesOfTheCaret) {
    // Positions:            0 1 ...            15 16
    const QString text = Q("x【日記:2024/01/05】y");
    ASSERT_EQ(text.indexOf(u'】'), 15);
    const SSpan link{1, 15};
    struct {
        qsizetype caret;
        std::optional<SSpan> expected;
    } const cases[] = {
        {0, std::nullopt},               // on "x"
        {1, link},                       // just before "【"
        {2, link},                       // just after it
        {8, link},          {15, link},  // just before "】"
        {16, std::nullopt},              // just after "】"
        {17, std::nullopt},              // the end
        {-1, std::nullopt}, {18, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        EXPECT_EQ(FindBracketSpan(text, c.caret), c.expected);
    }
}

TEST(bodyEdits, BracketSpanStopsAtSpacesLineBreaksAndOtherBrackets) {
    struct {
        const char* text;
        qsizetype caret;
        std::optional<SSpan> expected;
    } const cases[] = {
        {"【a】【b】", 2, SSpan{0, 3}},
        {"【a】【b】", 3, SSpan{3, 3}},  // between the two: the one that starts there
        {"【a】【b】", 4, SSpan{3, 3}},
        {"【a b】", 1, std::nullopt},  // a space on the right
        {"【a b】", 3, std::nullopt},  // a space on the left
        {"【a\nb】", 1, std::nullopt},
        {"【a\nb】", 3, std::nullopt},
        {"【a\r\nb】", 1, std::nullopt},
        {"【a【b】", 1, std::nullopt},  // a second "【" before the close
        {"【a【b】", 3, SSpan{2, 3}},
        {"【a】b】", 4, std::nullopt},  // a "】" on the left
        {"【abc", 2, std::nullopt},
        {"abc】", 1, std::nullopt},
        {"【】", 1, SSpan{0, 2}},
        {"", 0, std::nullopt},
        {"前 【日記:2024】 後", 4, SSpan{2, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " @" << c.caret);
        EXPECT_EQ(FindBracketSpan(Q(c.text), c.caret), c.expected);
    }
}

TEST(bodyEdits, ParseLinkReadsEachKindAtItsLength) {
    using K = SBodyLink;
    struct {
        const char* span;
        qsizetype length;
        SBodyLink expected;
    } const cases[] = {
        {"【日記:2024/01/05】", 15, {K::kDiary, 2024, 1, 5, 0}},
        {"【日記:2024/01】", 12, {K::kDiary, 2024, 1, 0, 0}},
        {"【日記:2024】", 9, {K::kDiary, 2024, 0, 0, 0}},
        {"【日記:2024/02/29】", 15, {K::kDiary, 2024, 2, 29, 0}},
        {"【添付画像:2024/01/05-003】", 21, {K::kPicture, 2024, 1, 5, 3}},
        {"【添付画像:2024/01-003】", 18, {K::kPicture, 2024, 1, 0, 3}},
        {"【添付画像:2024-999】", 15, {K::kPicture, 2024, 0, 0, 999}},
        {"【添付画像:007】", 10, {K::kShortPicture, 0, 0, 0, 7}},
        {"【添付ファイル:2024/12/31-120】", 23, {K::kFile, 2024, 12, 31, 120}},
        {"【添付ファイル:2023/11-001】", 20, {K::kFile, 2023, 11, 0, 1}},
        {"【添付ファイル:0100-010】", 17, {K::kFile, 100, 0, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        ASSERT_EQ(Q(c.span).size(), c.length);
        EXPECT_EQ(ParseLink(Q(c.span)), c.expected);
    }
}

TEST(bodyEdits, ParseLinkRefusesWrongDatesDigitsAndLengths) {
    const char* const refused[] = {
        "【日記:2024/13/05】",  // month 13
        "【日記:2023/02/29】",  // no 29 February that year
        "【日記:2024/04/31】",
        "【日記:2024/01/00】",  // day 00 is not a day
        "【日記:2024/00】",     // month 00 is not a month
        "【日記:0099】",        // before the years the diary counts
        "【日記:２０２４】",    // full-width digits
        "【日記:+024】",
        "【日記:2024/1/5】",    // 13 characters
        "【日記:2024/01/5】",   // 14
        "【日記:2024-01-05】",  // wrong separators
        "【日記:】",
        "【日記:2024",  // not closed
        "日記:2024】",
        "【添付画像:2024/01/05-000】",  // number 000 names no attachment
        "【添付画像:000】",
        "【添付画像:2024/02/30-001】",
        "【添付画像:2024/13-001】",
        "【添付画像:2024/01/05-0a3】",
        "【添付画像:2024/01/05-03】",  // two digits
        "【添付画像:2024/1/05-003】",  // 20 characters with its date cut short
        "【添付画像:12】",
        "【添付画像:0012】",  // the short form has three digits
        "【添付画像:2024/01/05+003】",
        "【添付ファイル:012】",  // a file link always has a date
        "【添付ファイル:2024/01/05-3】",
        "【添付ファイル:2024/01/32-003】",
        "【添付画像】",
        "【メモ:2024】",
        "",
    };
    for (const char* span : refused) EXPECT_FALSE(ParseLink(Q(span)).has_value()) << span;
}

TEST(bodyEdits, FoundSpanParsesAsTheLinkAroundTheCaret) {
    const QString text = Q("今日 【添付画像:2024/01-003】と【添付ファイル:2024/01/05-002】");
    const qsizetype caret = text.indexOf(u'ァ');
    const auto span = FindBracketSpan(text, caret);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(ParseLink(QStringView(text).sliced(span->start, span->length)),
              (SBodyLink{SBodyLink::kFile, 2024, 1, 5, 2}));
}

TEST(bodyEdits, SearchServiceOfEachCommand) {
    EXPECT_EQ(SearchServiceOfCommand(CmdId::SearchGoogle), ESearchService::kGoogle);
    EXPECT_EQ(SearchServiceOfCommand(CmdId::SearchYahooJapan), ESearchService::kYahooJapan);
    EXPECT_EQ(SearchServiceOfCommand(CmdId::SearchBing), ESearchService::kBing);
    for (int other : {0, 32897, 32900, 32902, -32901}) EXPECT_FALSE(SearchServiceOfCommand(other));
}

// Every byte of the query is written as "%XX". QUrl keeps that form for every byte except
// the unreserved characters (letters, digits, "-._~"), which it shows literally: RFC 3986
// makes both forms the same address.
TEST(bodyEdits, SearchAddressPercentEncodesTheQueryInUtf8) {
    struct {
        ESearchService service;
        const char* selection;
        const char* expected;
    } const cases[] = {
        {ESearchService::kGoogle, "AB", "https://www.google.co.jp/search?q=AB"},
        {ESearchService::kYahooJapan, "AB", "https://search.yahoo.co.jp/search?p=AB"},
        {ESearchService::kBing, "AB", "https://www.bing.com/search?q=AB"},
        {ESearchService::kGoogle, "a b&c=1#+",
         "https://www.google.co.jp/search?q=a%20b%26c%3D1%23%2B"},
        {ESearchService::kGoogle, "%41", "https://www.google.co.jp/search?q=%2541"},
        {ESearchService::kGoogle, "-._~!*'()",
         "https://www.google.co.jp/search?q=-._~%21%2A%27%28%29"},
        {ESearchService::kGoogle, "日記", "https://www.google.co.jp/search?q=%E6%97%A5%E8%A8%98"},
        {ESearchService::kYahooJapan, "ｶﾅ　漢字",
         "https://search.yahoo.co.jp/search?p=%EF%BD%B6%EF%BE%85%E3%80%80%E6%BC%A2%E5%AD%97"},
        {ESearchService::kBing, "é😀", "https://www.bing.com/search?q=%C3%A9%F0%9F%98%80"},
        {ESearchService::kGoogle, "", "https://www.google.co.jp/search?q="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        const auto url = WebSearchUrl(c.service, Q(c.selection));
        ASSERT_TRUE(url.has_value());
        EXPECT_TRUE(url->isValid());
        EXPECT_EQ(url->toEncoded(), QByteArray(c.expected));
        EXPECT_EQ(url->query(QUrl::FullyDecoded).mid(2), Q(c.selection));
    }
}

TEST(bodyEdits, SearchTakesAtMostAHundredCharacters) {
    EXPECT_TRUE(WebSearchUrl(ESearchService::kGoogle, QString(100, u'a')).has_value());
    EXPECT_FALSE(WebSearchUrl(ESearchService::kGoogle, QString(101, u'a')).has_value());
    // The count is of UTF-16 units: 50 characters outside the BMP are 100 units.
    QString pairs;
    for (int i = 0; i < 51; ++i) pairs += Q("😀");
    EXPECT_FALSE(WebSearchUrl(ESearchService::kBing, pairs).has_value());
    EXPECT_TRUE(WebSearchUrl(ESearchService::kBing, pairs.left(100)).has_value());
}

TEST(bodyEdits, SearchCutsTheQueryAt260BytesBeforeAWholeCharacter) {
    const QString kanji = Q("記");  // 3 bytes
    const QString emoji = Q("😀");   // 4 bytes, two units
    struct {
        QString selection;
        qsizetype keptUnits;  // of the selection
    } const cases[] = {
        {kanji.repeated(86) + "ab", 88},   // 258 + 2 = 260: all of it
        {kanji.repeated(86) + "abc", 88},  // the 261st byte is cut
        {kanji.repeated(87), 86},          // 261: the 87th does not fit whole
        {kanji.repeated(100), 86},
        {kanji.repeated(64) + emoji.repeated(17), 98},  // 192 + 68 = 260
        {kanji.repeated(65) + emoji.repeated(17), 97},  // 195 + 64, and 4 more would be 263
        {"a" + kanji.repeated(86) + "bc", 88},          // 1 + 258 + 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection.size());
        const auto url = WebSearchUrl(ESearchService::kGoogle, c.selection);
        ASSERT_TRUE(url.has_value());
        const QByteArray query = url->query(QUrl::FullyEncoded).toLatin1().mid(2);
        EXPECT_EQ(QByteArray::fromPercentEncoding(query), c.selection.left(c.keptUnits).toUtf8());
    }
}
