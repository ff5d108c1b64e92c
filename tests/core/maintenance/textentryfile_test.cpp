// The text file of an entry: its bytes in both encodings, how import reads the header
// lines, and which names are date names.
#include "core/maintenance/textentryfile.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/store/codepage.h"

namespace {

using EEncoding = CTextEntryFile::EEncoding;

// Bytes with embedded NULs from a string literal.
template <std::size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    // N counts the literal's implicit terminating NUL, so N - 1 keeps every written byte, embedded
    // NULs included, and drops only that last one. For example, Bytes("a\0b") has N = 4 and yields
    // the three bytes a, NUL, b. Built from a plain const char*, the QByteArray would stop at the
    // first NUL.
    return QByteArray(literal, qsizetype(N - 1));
}

}  // namespace

// Each case pins the exact bytes Encode must produce for a key kind, an encoding and a body. The
// cases show that only day keys get the TITLE and WEATHER header and its blank line. In UTF-16 the
// letters come low byte first, and a two-byte NUL ends the output only when a body string is
// passed. The multibyte form never gets a terminator.
TEST(TextEntryFile, EncodesEntriesAndNotesByteForByte) {
    const struct {
        const char* what;
        CDateKey key;
        const char16_t* title;
        const char16_t* weather;
        // std::nullopt means the entry has no plain text at all, which is not the same as an empty
        // QString. The year case with QString() still ends in a two-byte NUL, while the UTF-16 day
        // case with nullopt stops right after the header.
        std::optional<QString> body;
        EEncoding encoding;
        QByteArray expected;
    } cases[] = {
        {"day 2024-01-15 in UTF-16: header lines, body, terminating NUL",
         CDateKey::Day(2024, 1, 15), u"T", u"W", QStringLiteral("日記"), EEncoding::Utf16,
         Bytes("T\0I\0T\0L\0E\0:\0T\0\r\0\n\0"
               "W\0E\0A\0T\0H\0E\0R\0:\0W\0\r\0\n\0"
               "\r\0\n\0"
               "\xe5\x65\x18\x8a"
               "\0\0")},
        {"month note in UTF-16: its body alone", CDateKey::Month(2024, 1), u"T", u"W",
         QStringLiteral("月"), EEncoding::Utf16, Bytes("\x08\x67\0\0")},
        {"year note with an empty body in UTF-16", CDateKey::Year(2024), u"", u"", QString(),
         EEncoding::Utf16, Bytes("\0\0")},
        {"day without a plain text in UTF-16: header only, no NUL", CDateKey::Day(2024, 2, 1), u"",
         u"", std::nullopt, EEncoding::Utf16,
         Bytes("T\0I\0T\0L\0E\0:\0\r\0\n\0W\0E\0A\0T\0H\0E\0R\0:\0\r\0\n\0\r\0\n\0")},
        {"day in Shift-JIS (CP932), no terminator", CDateKey::Day(2024, 1, 15), u"日記", u"晴れ",
         QStringLiteral("本文\r\n～"), EEncoding::MultiByte,
         Bytes("TITLE:\x93\xfa\x8b\x4c\r\nWEATHER:\x90\xb0\x82\xea\r\n\r\n\x96\x7b\x95\xb6\r\n"
               "\x81\x60")},
        {"a character CP932 lacks becomes '?'", CDateKey::Day(2024, 1, 15), u"\U0001F600", u"",
         QString(), EEncoding::MultiByte, Bytes("TITLE:?\r\nWEATHER:\r\n\r\n")},
        {"a lone surrogate becomes '?' too", CDateKey::Month(2024, 1), u"", u"",
         QString(QChar(0xD800)) + u'a', EEncoding::MultiByte, Bytes("?a")},
        {"month note in Shift-JIS", CDateKey::Month(2024, 1), u"T", u"W", QStringLiteral("a\r\nb"),
         EEncoding::MultiByte, Bytes("a\r\nb")},
    };
    // SCOPED_TRACE attaches the case's description to every failure reported in this iteration, so
    // a mismatch names the case that produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Title and weather come from char16_t literals through QString::fromUtf16, so non-ASCII
        // text and the astral U+1F600 reach Encode as UTF-16 whatever the source file's encoding.
        EXPECT_EQ(CTextEntryFile::Encode(c.key, QString::fromUtf16(c.title),
                                         QString::fromUtf16(c.weather), c.body, c.encoding),
                  c.expected);
    }
}

// One object encodes and decodes every text over two rounds, and each result must equal what
// CCodePage's own conversions give for the same input. The list mixes characters CP932 maps, an
// astral character and a lone low surrogate it cannot map, pure ASCII and an empty string.
TEST(TextEntryFile, OneConverterForManyFilesConvertsAsTheCodePageDoes) {
    // The object keeps its converter between files; a file with a character CP932 lacks
    // must not change how the next one is converted.
    const QString texts[] = {
        QStringLiteral("日記～∥－￢"),
        QStringLiteral("絵文字\U0001F600と") + QChar(0xDC00),
        QStringLiteral("ASCII only"),
        QStringLiteral("①髙﨑"),
        QString(),
    };
    CTextEntryFile file(EEncoding::MultiByte);
    // The second round repeats every text after the unmappable ones have gone through once. A
    // converter left in an error or partial state by an earlier call would therefore turn out
    // different bytes than in the first round.
    for (int round = 0; round < 2; ++round) {
        for (const QString& t : texts) {
            SCOPED_TRACE(t.toStdString());
            // A month key makes Encode write the body alone, without a header, so its output can
            // be compared directly with CCodePage::ToAnsi of the same text.
            const QByteArray bytes = file.Encode(CDateKey::Month(2024, 1), {}, {}, t);
            EXPECT_EQ(bytes, CCodePage::ToAnsi(t));
            EXPECT_EQ(file.DecodeText(bytes), CCodePage::FromAnsi(bytes));
        }
    }
    // These byte strings do not all form complete CP932 text. Decoding each one must still match
    // CCodePage::FromAnsi, even right after earlier calls on the same object.
    for (const QByteArray& bytes :
         {Bytes("A\xff\x82"), Bytes("\x82\xa0"), Bytes("\x81"), Bytes("ok")}) {
        EXPECT_EQ(file.DecodeText(bytes), CCodePage::FromAnsi(bytes));
    }
}

// DecodeText ends at the first whole NUL unit: "A\0B\0\0\0C\0" gives "AB" and the C after it is
// never read. A dangling odd byte is dropped, and malformed UTF-16 is kept as it is. An unpaired
// surrogate and a byte-order mark both survive as code units.
TEST(TextEntryFile, DecodesUpToTheFirstNulAndSurvivesBadBytes) {
    const struct {
        const char* what;
        QByteArray bytes;
        EEncoding encoding;
        QString expected;
    } cases[] = {
        {"UTF-16 stops at the first NUL", Bytes("A\0B\0\0\0C\0"), EEncoding::Utf16,
         QStringLiteral("AB")},
        {"UTF-16 drops an odd last byte", Bytes("A\0B"), EEncoding::Utf16, QStringLiteral("A")},
        {"UTF-16 keeps an unpaired surrogate",
         Bytes("\x00\xd8"
               "A\0"),
         EEncoding::Utf16, QString(QChar(0xD800)) + u'A'},
        {"UTF-16 with a byte-order mark keeps it",
         Bytes("\xff\xfe"
               "A\0"),
         EEncoding::Utf16, QString(QChar(0xFEFF)) + u'A'},
        {"CP932 stops at the first NUL", Bytes("ab\0cd"), EEncoding::MultiByte,
         QStringLiteral("ab")},
        {"CP932 ～ is U+FF5E", Bytes("\x81\x60"), EEncoding::MultiByte, QStringLiteral("～")},
        {"empty file", QByteArray(), EEncoding::Utf16, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CTextEntryFile::DecodeText(c.bytes, c.encoding), c.expected);
    }
    // Bytes that are no CP932 text: what decodes is kept, the rest is replaced.
    const QString bad = CTextEntryFile::DecodeText(Bytes("\x82\xa0"
                                                         "A\xff\x81"),
                                                   EEncoding::MultiByte);
    EXPECT_TRUE(bad.startsWith(QStringLiteral("あA"))) << bad.toStdString();
    EXPECT_GT(bad.size(), 2);
}

TEST(TextEntryFile, ReadsTheHeaderLines) {
    const QString bom = QString(QChar(0xFEFF));
    const struct {
        const char* what;
        QString text;
        CTextEntryFile::SContent expected;
    } cases[] = {
        {"both header lines: the body starts on line 4, unchanged",
         QStringLiteral("TITLE:T\r\nWEATHER:W\r\n\r\nline1\r\nline2\r\n"),
         {QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("line1\r\nline2\r\n"), true,
          true}},
        {"full-width colon after WEATHER",
         QStringLiteral("TITLE:T\r\nWEATHER：晴れ\r\n\r\nB"),
         {QStringLiteral("T"), QStringLiteral("晴れ"), QStringLiteral("B"), true, true}},
        {"line feeds only",
         QStringLiteral("TITLE:T\nWEATHER:W\n\nB\n"),
         {QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("B\n"), true, true}},
        {"line 3 is dropped whatever it holds",
         QStringLiteral("TITLE:T\nWEATHER:W\nX\nB"),
         {QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("B"), true, true}},
        {"header without line 4",
         QStringLiteral("TITLE:T\r\nWEATHER:W\r\n"),
         {QStringLiteral("T"), QStringLiteral("W"), QString(), true, true}},
        {"empty title and weather",
         QStringLiteral("TITLE:\r\nWEATHER:\r\n\r\nB"),
         {QString(), QString(), QStringLiteral("B"), true, true}},
        {"no header: the whole text is the body",
         QStringLiteral("hello\r\nworld"),
         {QString(), QString(), QStringLiteral("hello\r\nworld"), false, false}},
        {"title line only: the whole text, title line included, is the body",
         QStringLiteral("TITLE:T\r\nsecond\r\n\r\nrest"),
         {QStringLiteral("T"), QString(), QStringLiteral("TITLE:T\r\nsecond\r\n\r\nrest"), true,
          false}},
        {"title line without line feed",
         QStringLiteral("TITLE:T"),
         {QStringLiteral("T"), QString(), QStringLiteral("TITLE:T"), true, false}},
        {"byte-order mark: no title, the weather still counts, the mark stays in the body",
         bom + QStringLiteral("TITLE:T\r\nWEATHER:W\r\n\r\nB"),
         {QString(), QStringLiteral("W"), bom + QStringLiteral("TITLE:T\r\nWEATHER:W\r\n\r\nB"),
          false, true}},
        {"the tags are case-sensitive",
         QStringLiteral("title:T\r\nweather:W\r\n\r\nB"),
         {QString(), QString(), QStringLiteral("title:T\r\nweather:W\r\n\r\nB"), false, false}},
        {"WEATHER on line 1 is no weather",
         QStringLiteral("WEATHER:W\r\nTITLE:T\r\n\r\nB"),
         {QString(), QString(), QStringLiteral("WEATHER:W\r\nTITLE:T\r\n\r\nB"), false, false}},
        {"empty text", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CTextEntryFile::SContent got = CTextEntryFile::Parse(c.text);
        // The flags are checked apart from the strings because "TITLE:" with nothing after it must
        // give an empty title with hasTitle true. That is distinct from having no title line at
        // all.
        EXPECT_EQ(got.title, c.expected.title);
        EXPECT_EQ(got.weather, c.expected.weather);
        EXPECT_EQ(got.body, c.expected.body);
        EXPECT_EQ(got.hasTitle, c.expected.hasTitle);
        EXPECT_EQ(got.hasWeather, c.expected.hasWeather);
    }
}

TEST(TextEntryFile, WhatEncodeWritesDecodeReadsBack) {
    const QString body = QStringLiteral("一行目\r\n二行目～\r\n\r\nTITLE:not a header\r\n");
    for (EEncoding encoding : {EEncoding::Utf16, EEncoding::MultiByte}) {
        SCOPED_TRACE(int(encoding));
        const QByteArray bytes =
            CTextEntryFile::Encode(CDateKey::Day(2024, 1, 15), QStringLiteral("題名"),
                                   QStringLiteral("晴れ"), body, encoding);
        const CTextEntryFile::SContent c = CTextEntryFile::Decode(bytes, encoding);
        EXPECT_EQ(c.title, QStringLiteral("題名"));
        EXPECT_EQ(c.weather, QStringLiteral("晴れ"));
        EXPECT_EQ(c.body, body);
    }
}

// ParseDateName accepts only "YYYY-MM" and "YYYY-MM-DD" written with ASCII digits, years from 1900
// on, months 1 to 12 and days that exist by the Gregorian leap-year rule. Day 00 gives the month
// key. A bare year, any other length and full-width digits are refused.
TEST(TextEntryFile, DateNames) {
    const struct {
        const char16_t* name;
        std::optional<CDateKey> key;
    } cases[] = {
        {u"2024-01-15", CDateKey::Day(2024, 1, 15)},
        {u"2024-01x15", CDateKey::Day(2024, 1, 15)},  // the eighth character is not checked
        {u"2024-01", CDateKey::Month(2024, 1)},
        {u"2024-12-31", CDateKey::Day(2024, 12, 31)},
        {u"1900-01-01", CDateKey::Day(1900, 1, 1)},
        {u"2024-02-29", CDateKey::Day(2024, 2, 29)},
        {u"2000-02-29", CDateKey::Day(2000, 2, 29)},
        {u"2024-01-00", CDateKey::Month(2024, 1)},  // day 0 is allowed: the month
        {u"2024", std::nullopt},                    // year notes are never imported
        {u"1899-12-31", std::nullopt},
        {u"1899-12", std::nullopt},
        {u"2024-02-30", std::nullopt},
        {u"2023-02-29", std::nullopt},
        {u"1900-02-29", std::nullopt},  // 1900 was no leap year
        {u"2024-13", std::nullopt},
        {u"2024-00", std::nullopt},
        {u"2024-00-15", std::nullopt},
        {u"2024-1-15", std::nullopt},
        {u"2024_01_15", std::nullopt},
        {u"2024-01-15x", std::nullopt},
        {u"2024-01-1", std::nullopt},
        {u"2024-01-", std::nullopt},
        {u"20240115", std::nullopt},
        {u"202", std::nullopt},
        {u"", std::nullopt},
        {u"abcd-01-15", std::nullopt},
        {u"２０２４-01-15", std::nullopt},  // full-width digits are no digits here
        {u"2024-0１-15", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        // key starts as a day that no case expects, so a success that never wrote key fails the
        // comparison below.
        CDateKey key = CDateKey::Day(1, 1, 1);
        const bool ok = CTextEntryFile::ParseDateName(name, key);
        EXPECT_EQ(ok, c.key.has_value());
        // On failure the key is not checked, so ParseDateName may leave it changed or not.
        if (ok && c.key) {
            EXPECT_EQ(key, *c.key);
        }
    }
}

// IsTextFileName wants a non-empty stem and a last extension of exactly "txt" in any letter case.
// FileName goes the other way, padding month and day to two digits: day 5 of January 2024 gives
// "2024-01-05.txt", and a year key gives only the year.
TEST(TextEntryFile, TextFileNames) {
    const struct {
        const char* name;
        bool isText;
    } cases[] = {
        {"2024-01-15.txt", true},
        {"2024-01-15.TXT", true},
        {"a.Txt", true},
        {".txt", false},
        {"2024-01-15.txt.bak", false},
        {"2024-01-15", false},
        {"2024-01-15.text", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTextEntryFile::IsTextFileName(QString::fromUtf8(c.name)), c.isText);
    }
    EXPECT_EQ(CTextEntryFile::FileName(CDateKey::Day(2024, 1, 5)),
              QStringLiteral("2024-01-05.txt"));
    EXPECT_EQ(CTextEntryFile::FileName(CDateKey::Month(2024, 1)), QStringLiteral("2024-01.txt"));
    EXPECT_EQ(CTextEntryFile::FileName(CDateKey::Year(2024)), QStringLiteral("2024.txt"));
}
