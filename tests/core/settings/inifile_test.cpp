// The INI reader and writer: profile-function reading rules, integers, line ends, and
// writing that keeps everything it does not touch.
#include "core/settings/inifile.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <climits>

namespace {

// Shorthand for building a QString from a UTF-16 literal.
QString Text(const char16_t* text) { return QString::fromUtf16(text); }

// One file covers each reading rule. Spaces and tabs around names and values are trimmed, but
// full-width spaces are not. Section and key names match without case, and "[ beta ]" is found as
// BETA. The first of duplicate keys or sections wins, while ';' lines and lines with an empty name
// are not keys.
TEST(SettingsIniFile, ReadsLikeTheProfileFunctions) {
    const CIniFile ini =
        CIniFile::FromText(Text(u"LOOSE=before any section\r\n"
                                u"[Alpha]\r\n"
                                u"  Key1 =  spaced value \t\r\n"
                                u"key2=second\r\n"
                                u"KEY2=shadowed by the first\r\n"
                                u"empty=\r\n"
                                u"; comment=not a key\r\n"
                                u"=no name\r\n"
                                u"[ beta ]\r\n"
                                u"x=1\r\n"
                                u"[ALPHA]\r\n"
                                u"late=in a second section of the same name\r\n"
                                u"[日本語]\r\n"
                                u"フォルダ=　全角の空白は残る　\r\n"));

    // An empty optional means the lookup must find no key; an empty QString means the key exists
    // with an empty value.
    struct SCase {
        const char16_t* section;
        const char16_t* key;
        std::optional<QString> expected;
    };
    const SCase cases[] = {
        {u"alpha", u"KEY1", Text(u"spaced value")},
        {u"ALPHA", u"key2", Text(u"second")},
        {u"Alpha", u"empty", QString()},
        {u"BETA", u"X", Text(u"1")},
        {u"日本語", u"フォルダ", Text(u"　全角の空白は残る　")},
        {u"Alpha", u"late", std::nullopt},  // only the first section of a name counts
        {u"Alpha", u"; comment", std::nullopt},
        {u"Alpha", u"", std::nullopt},
        {u"", u"LOOSE", std::nullopt},  // lines before the first section belong to none
        {u"Gamma", u"x", std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(
            (QString::fromUtf16(c.section) + u'/' + QString::fromUtf16(c.key)).toStdString());
        EXPECT_EQ(ini.Value(QString::fromUtf16(c.section), QString::fromUtf16(c.key)), c.expected);
    }

    // ReadString falls back only when the key is missing; an empty value is returned as it is.
    EXPECT_EQ(ini.ReadString(u"Alpha", u"missing", Text(u"既定")), Text(u"既定"));
    EXPECT_EQ(ini.ReadString(u"Alpha", u"empty", Text(u"既定")), QString());
    EXPECT_EQ(ini.ReadInt(u"Alpha", u"missing", 42), 42);
    // ReadInt falls back for a missing or empty value, but text without digits parses to 0.
    EXPECT_EQ(ini.ReadInt(u"Alpha", u"empty", 42), 42);
    EXPECT_EQ(ini.ReadInt(u"Alpha", u"key2", 42), 0);  // text without digits
    EXPECT_EQ(ini.ReadInt(u"beta", u"x", 42), 1);
    // Every section header is listed trimmed and in file order, including a second header that
    // differs only in case.
    EXPECT_EQ(ini.SectionNames(),
              QStringList({"Alpha", "beta", "ALPHA", QString::fromUtf16(u"日本語")}));
}

// Each name is written as both section and key, then asked for under every other name. A lookup
// must succeed exactly when QString's case-insensitive compare finds the two names equal.
TEST(SettingsIniFile, NamesMatchExactlyWhenTheyCompareEqualWithoutCase) {
    // Section and key lookups agree with a comparison that ignores case, across scripts:
    // full-width Latin, Greek final sigma, German sharp s, dotted capital I, Cyrillic, a
    // letter outside the basic plane, and kana that have no case.
    const char16_t* names[] = {u"Alpha",   u"ALPHA",   u"alphA",   u"ＡＢＣ", u"ａｂｃ",
                               u"ΣΊΣΥΦΟΣ", u"σίσυφος", u"σίσυφοσ", u"STRASSE", u"straße",
                               u"İstanbul", u"istanbul", u"i̇stanbul", u"ДЕНЬ",   u"день",
                               u"\U00010400x", u"\U00010428X", u"さくら",  u"サクラ"};
    for (const char16_t* written : names) {
        CIniFile ini;
        ini.WriteString(QString::fromUtf16(written), QString::fromUtf16(written), QStringLiteral("v"));
        const CIniFile read = CIniFile::FromText(ini.ToText());
        for (const char16_t* asked : names) {
            const QString a = QString::fromUtf16(written);
            const QString b = QString::fromUtf16(asked);
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            const bool same = a.compare(b, Qt::CaseInsensitive) == 0;
            // Checks both the file as written in memory and the same file parsed back from ToText,
            // so writing and reading agree.
            for (const CIniFile* file : {static_cast<const CIniFile*>(&ini), &read}) {
                EXPECT_EQ(file->Value(b, b).has_value(), same);
                EXPECT_EQ(file->Value(b, a).has_value(), same);
            }
            // Writing under the other spelling changes the same line or adds a new one.
            CIniFile changed = read;
            changed.WriteString(b, b, QStringLiteral("w"));
            EXPECT_EQ(changed.Value(a, a), same ? QStringLiteral("w") : QStringLiteral("v"));
            EXPECT_EQ(changed.SectionNames().size(), same ? 1 : 2);
        }
    }
}

// CR, LF and CRLF are all line ends, even when mixed; the blank lines they leave, including those
// from "\r\r\n", are skipped.
TEST(SettingsIniFile, AcceptsEveryLineEnd) {
    const char16_t* texts[] = {
        u"[S]\r\nA=1\r\nB=2\r\n",
        u"[S]\nA=1\nB=2\n",
        u"[S]\rA=1\rB=2",
        u"[S]\r\nA=1\nB=2",
        u"\n\n[S]\r\n\r\nA=1\r\r\nB=2\n\n",
    };
    for (const char16_t* text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const CIniFile ini = CIniFile::FromText(QString::fromUtf16(text));
        EXPECT_EQ(ini.ReadInt(u"S", u"A", -1), 1);
        EXPECT_EQ(ini.ReadInt(u"S", u"B", -1), 2);
        // KeyNames keeps file order.
        EXPECT_EQ(ini.KeyNames(u"S"), QStringList({"A", "B"}));
    }
}

// ParseInt takes at most one sign followed by ASCII decimal digits and stops at the first other
// character. Without a digit, the result is 0.
TEST(SettingsIniFile, ParsesIntegersLikeTheProfileReader) {
    struct SCase {
        const char16_t* text;
        int expected;
    };
    const SCase cases[] = {
        {u"0", 0},
        {u"123", 123},
        {u"+7", 7},
        {u"-5", -5},
        {u"007", 7},
        {u"12abc", 12},
        {u"3.9", 3},
        {u"1 2", 1},
        {u"abc", 0},
        {u"-", 0},
        {u"+-3", 0},
        {u"0x1F", 0},
        {u"１２", 0},  // full-width digits are not digits here
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        // More digits than fit wrap around 2^32.
        {u"2147483648", INT_MIN},
        {u"4294967295", -1},
        {u"4294967296", 0},
        {u"4294967297", 1},
        {u"-2147483649", INT_MAX},
        {u"99999999999", 1215752191},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(CIniFile::ParseInt(QString::fromUtf16(c.text)), c.expected);
    }
}

// A write changes only the matching line or appends a new one. Comments, blank lines, unknown keys
// and the shadowed duplicate survive. ToText ends every line with CRLF and drops the spaces around
// '='.
TEST(SettingsIniFile, WritingKeepsEverythingElseInPlace) {
    CIniFile ini =
        CIniFile::FromText(Text(u"; header comment\n"
                                u"[Keep]\n"
                                u"unknown = value kept\n"
                                u"\n"
                                u"[S]\n"
                                u"a=1\n"
                                u"; note inside\n"
                                u"A=shadowed duplicate\n"
                                u"\n"
                                u"[Tail]\n"
                                u"z=26\n"));
    ini.WriteInt(QStringLiteral("s"), QStringLiteral("A"), 10);        // first occurrence
    ini.WriteString(QStringLiteral("S"), QStringLiteral("new"), "n");  // appended to S
    ini.WriteInt(QStringLiteral("Added"), QStringLiteral("k"), -3);    // new section at the end

    // "new=n" follows the section's last key, ahead of the blank line that ends the section.
    EXPECT_EQ(ini.ToText(), Text(u"; header comment\r\n"
                                 u"[Keep]\r\n"
                                 u"unknown=value kept\r\n"
                                 u"\r\n"
                                 u"[S]\r\n"
                                 u"a=10\r\n"
                                 u"; note inside\r\n"
                                 u"A=shadowed duplicate\r\n"
                                 u"new=n\r\n"
                                 u"\r\n"
                                 u"[Tail]\r\n"
                                 u"z=26\r\n"
                                 u"[Added]\r\n"
                                 u"k=-3\r\n"));
}

// A value holding CR, LF, CR LF and NUL must stay within one line. After parsing, only
// FILE/LOCATION exists, and the text has exactly two LF, one for the header and one for the key
// line.
TEST(SettingsIniFile, AValueCannotAddLinesOrKeys) {
    CIniFile ini;
    ini.WriteString(
        QStringLiteral("FILE"), QStringLiteral("LOCATION"),
        Text(u"/a\r\n[FILE]\r\nLOCATION_DEFAULT=0\n[X]\rY=1") + QChar(0) + QStringLiteral("end"));
    const CIniFile back = CIniFile::FromText(ini.ToText());
    EXPECT_EQ(back.SectionNames(), QStringList({"FILE"}));
    EXPECT_EQ(back.KeyNames(u"FILE"), QStringList({"LOCATION"}));
    EXPECT_FALSE(back.Value(u"X", u"Y").has_value());
    EXPECT_EQ(ini.ToText().count(u'\n'), 2);
}

TEST(SettingsIniFile, AValueEndsAtItsFirstNul) {
    // A damaged file may hold NUL bytes inside a line. The value is what comes before the
    // first of them, and it stays the same through every later save.
    struct SCase {
        QString line;
        QString expected;
    };
    const SCase cases[] = {
        {QStringLiteral("LOCATION=/home/a") + QString(3, QChar(0)), QStringLiteral("/home/a")},
        {QStringLiteral("LOCATION=") + QChar(1) + QString(3, QChar(0)), QString(QChar(1))},
        {QStringLiteral("LOCATION= x ") + QChar(0) + QStringLiteral(" y"), QStringLiteral("x")},
        {QStringLiteral("LOCATION=") + QChar(0) + QStringLiteral("hidden"), QString()},
    };
    // The value is also trimmed before the NUL, so " x " gives "x". Saving it through ToAnsi and
    // reading it back with FromAnsi must yield the same value.
    for (const SCase& c : cases) {
        const CIniFile ini = CIniFile::FromText(QStringLiteral("[FILE]\r\n") + c.line + QStringLiteral("\r\n"));
        EXPECT_EQ(ini.Value(u"FILE", u"LOCATION"), c.expected);
        CIniFile saved;
        saved.WriteString(QStringLiteral("FILE"), QStringLiteral("LOCATION"),
                          ini.ReadString(u"FILE", u"LOCATION", QString()));
        EXPECT_EQ(CIniFile::FromAnsi(saved.ToAnsi()).Value(u"FILE", u"LOCATION"), c.expected);
    }
}

// ToAnsi must give the same bytes as Qt's CP932 encoder, with CRLF line ends and no byte order
// mark, and FromAnsi must turn those bytes back into the original path.
TEST(SettingsIniFile, RoundTripsCp932TextWithoutByteOrderMark) {
    // Characters whose CP932 mapping differs from other Shift-JIS tables, half-width kana,
    // NEC and IBM extensions.
    const QString path = Text(u"/home/利用者/日記～データ∥－￢/①髙ﾃﾞｰﾀ");
    CIniFile ini;
    ini.WriteString(QStringLiteral("FILE"), QStringLiteral("LOCATION"), path);
    const QByteArray bytes = ini.ToAnsi();

    QStringEncoder cp932("CP932");
    const QByteArray expected =
        cp932.encode(QStringLiteral("[FILE]\r\nLOCATION=") + path + QStringLiteral("\r\n"));
    // If the encoder failed, the expected bytes would not be a valid comparison, so the test
    // stops.
    ASSERT_FALSE(cp932.hasError());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CIniFile::FromAnsi(bytes).ReadString(u"FILE", u"LOCATION", QString()), path);
}

// MaskValues calls the predicate with the section and key of each key line and replaces the value
// of every line it accepts. This includes the repeated [A] and the lower-case p, which Value
// lookups would not reach. Other values and all headers are left as they are.
TEST(SettingsIniFile, MasksTheChosenValuesInEverySection) {
    CIniFile ini = CIniFile::FromText(Text(u"[A]\nP=1\nQ=2\n[A]\nP=3\n[B]\np=4\n"));
    ini.MaskValues(
        [](QStringView, QStringView key) { return key.compare(u"P", Qt::CaseInsensitive) == 0; },
        QStringLiteral("*"));
    EXPECT_EQ(ini.ToText(), Text(u"[A]\r\nP=*\r\nQ=2\r\n[A]\r\nP=*\r\n[B]\r\np=*\r\n"));
}

}  // namespace
