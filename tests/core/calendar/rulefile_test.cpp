// Reading the rule file: which "holiday" elements become rules, how their fields are read,
// and files that must load no rules at all (missing, not XML, hostile).
#include <QFile>
#include <QStringEncoder>

#include "tests/core/calendar/rulefilefixture.h"

namespace {

// Names lists the loaded rules' names in order. Comparing whole lists shows both which elements
// were kept and in what order.
class RuleFile : public RuleFileFixture {
protected:
    QStringList Names(const CCheckHoliday& holidays) const {
        QStringList names;
        for (const auto& rule : holidays.Rules()) names << rule.name;
        return names;
    }
};

// ReadInteger is expected to read like a C decimal conversion. It skips leading whitespace, takes
// one optional sign, then reads ASCII digits up to the first other character, and clamps to the
// int range instead of wrapping.
TEST(RuleFileIntegers, ReadLikeADecimalConversion) {
    struct SCase {
        const char16_t* text;
        int value;
    };
    // "0x10" gives 0 because reading stops at the 'x' after the leading 0. "2147483648" clamps to
    // INT_MAX and "-2147483649" to INT_MIN.
    const SCase cases[] = {
        {u"12", 12},
        {u"0", 0},
        {u"007", 7},
        {u"+5", 5},
        {u"-3", -3},
        {u"  7", 7},
        {u"\t\n\v\f\r 8", 8},
        {u"12abc", 12},
        {u"3.9", 3},
        {u"1 2", 1},
        {u"abc", 0},
        {u"", 0},
        {u"-", 0},
        {u"- 3", 0},
        {u"+-3", 0},
        {u"0x10", 0},
        {u"１２", 0},  // full-width digits are not digits here
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", 2147483647},
        {u"-2147483649", -2147483647 - 1},
        {u"99999999999999999999", 2147483647},
    };
    for (const SCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CCheckHoliday::ReadInteger(text), c.value) << text.toStdString();
    }
}

// Fields may come in any order and with whitespace around them. The name is trimmed, and numbers
// go through ReadInteger, so "3日" gives day 3 and "1st" gives kind 1. The toYear "abc" reads as 0,
// and fromYear -5 is accepted as it is.
TEST_F(RuleFile, FieldsAreReadFromTheirElements) {
    const CCheckHoliday holidays = Load(
        "<holiday>\n  <fromYear> 1990 </fromYear>\n  <toYear>\n2010\n</toYear>\n"
        "  <name>\n   文化の日  \n</name>\n  <month> "
        "11</month><kind>1st</kind><day>3日</day><week>4</week>\n"
        "</holiday>\n"
        "<holiday><week>3</week><day>9</day><kind>+2</kind><month>9</"
        "month><name><![CDATA[敬老<の>日]]></name>"
        "<toYear>abc</toYear><fromYear>-5</fromYear></holiday>\n");
    ASSERT_EQ(holidays.Rules().size(), 2u);
    const auto& fixed = holidays.Rules()[0];
    EXPECT_EQ(fixed.fromYear, 1990);
    EXPECT_EQ(fixed.toYear, 2010);
    EXPECT_EQ(fixed.name, QStringLiteral("文化の日"));
    EXPECT_EQ(fixed.month, 11);
    EXPECT_EQ(fixed.kind, 1);
    EXPECT_EQ(fixed.day, 3);
    // A kind-1 rule leaves week at 0 even though the element has one; below, a kind-2 rule leaves
    // day at 0.
    EXPECT_EQ(fixed.week, 0);  // not read for a fixed date
    const auto& monday = holidays.Rules()[1];
    EXPECT_EQ(monday.fromYear, -5);
    EXPECT_EQ(monday.toYear, 0);
    // CDATA content is taken literally, so the angle brackets stay in the name.
    EXPECT_EQ(monday.name, QStringLiteral("敬老<の>日"));
    EXPECT_EQ(monday.kind, 2);
    EXPECT_EQ(monday.week, 3);
    EXPECT_EQ(monday.day, 0);  // not read for an nth Monday
}

// A field's text is all the character data below it. This includes the text of child elements,
// resolved character and predefined entities, and CDATA. Comments add nothing, so "2<!-- 1 -->030"
// reads as 2030.
TEST_F(RuleFile, TheTextOfAFieldIsAllTextInsideIt) {
    const CCheckHoliday holidays = Load(
        "<holiday><fromYear>2000</fromYear><toYear>2<!-- 1 -->030</toYear>"
        "<name>建国<em>記念</em>の&#26085;&amp;</name><month>2</month><kind>1</kind><day>11</day></"
        "holiday>\n");
    ASSERT_EQ(holidays.Rules().size(), 1u);
    EXPECT_EQ(holidays.Rules()[0].name, QStringLiteral("建国記念の日&"));
    EXPECT_EQ(holidays.Rules()[0].toYear, 2030);
}

// Each bad element is placed between two good rules. A case passes only when that element alone is
// dropped and the rules before and after it still load, in order.
TEST_F(RuleFile, BadElementsAreSkippedAndTheOthersStillLoad) {
    // 63 characters is the longest accepted name; the case with 64 is rejected.
    const QString name63(63, QChar(u'祝'));
    const std::optional<QString> rejected;
    const std::optional<QString> x = QStringLiteral("x");
    struct SCase {
        const char* what;
        QString element;
        std::optional<QString> name;  // the rule's name when the element is accepted
    };
    // Together the cases show that kind must be 1 to 4 and month 1 to 12 for every kind. fromYear,
    // toYear, name, month and kind must be direct children, with names in exact case. Kind 1 also
    // needs day and kind 2 needs week, while an equinox rule needs neither. An empty name is
    // accepted.
    const SCase cases[] = {
        {"kind 0", EquinoxRule(0, "x"), rejected},
        {"kind 5", EquinoxRule(5, "x"), rejected},
        {"kind -1", EquinoxRule(-1, "x"), rejected},
        {"kind that reads 0", EquinoxRule(3, "x").replace("<kind>3<", "<kind>three<"), rejected},
        {"kind 3", EquinoxRule(3, "x"), x},
        {"kind 4", EquinoxRule(4, "x"), x},
        {"month 0", FixedRule("x", 0, 1), rejected},
        {"month 13", FixedRule("x", 13, 1), rejected},
        {"month 13 of an equinox", EquinoxRule(3, "x", 13), rejected},
        {"month 1", FixedRule("x", 1, 1), x},
        {"month 12", FixedRule("x", 12, 1), x},
        {"name of 63", FixedRule(name63, 1, 1), name63},
        {"name of 64", FixedRule(name63 + QChar(u'日'), 1, 1), rejected},
        {"empty name", FixedRule("", 1, 1), QString()},
        {"no fromYear", FixedRule("x", 1, 1).remove("<fromYear>0</fromYear>"), rejected},
        {"no toYear", FixedRule("x", 1, 1).remove("<toYear>9999</toYear>"), rejected},
        {"no name", FixedRule("x", 1, 1).remove("<name>x</name>"), rejected},
        {"no month", FixedRule("x", 1, 1).remove("<month>1</month>"), rejected},
        {"no kind", FixedRule("x", 1, 1).remove("<kind>1</kind>"), rejected},
        {"fixed date without day", FixedRule("x", 1, 1).remove("<day>1</day>"), rejected},
        {"fixed date with a week instead", FixedRule("x", 1, 1).replace("day>", "week>"), rejected},
        {"nth Monday without week", MondayRule("x", 1, 2).remove("<week>2</week>"), rejected},
        {"equinox without day or week", EquinoxRule(4, "x", 9), x},
        {"names are case-sensitive",
         FixedRule("x", 1, 1).replace("<name>x</name>", "<Name>x</Name>"), rejected},
        {"fields must be children",
         FixedRule("x", 1, 1).replace("<day>1</day>", "<p><day>1</day></p>"), rejected},
        {"unknown elements are ignored",
         FixedRule("x", 1, 1).replace("<day>", "<note>n</note><day>"), x},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CCheckHoliday holidays =
            Load(FixedRule("前", 5, 3) + c.element + FixedRule("後", 5, 5));
        QStringList expected{QStringLiteral("前")};
        if (c.name) expected << *c.name;
        expected << QStringLiteral("後");
        EXPECT_EQ(Names(holidays), expected);
    }
}

// When a field repeats, only its first element is read. The second month (13) or the second kind
// (7) would each have rejected the rule had they been read.
TEST_F(RuleFile, TheFirstElementOfEachFieldCounts) {
    const CCheckHoliday holidays = Load(
        "<holiday><fromYear>2000</fromYear><toYear>2030</toYear><name>一つ目</name><name>二つ目</"
        "name>"
        "<month>4</month><month>13</month><kind>1</kind><kind>7</kind><day>1</day><day>2</day></"
        "holiday>\n");
    ASSERT_EQ(holidays.Rules().size(), 1u);
    EXPECT_EQ(holidays.Rules()[0].name, QStringLiteral("一つ目"));
    EXPECT_EQ(holidays.Rules()[0].month, 4);
    EXPECT_EQ(holidays.Rules()[0].day, 1);
}

// holiday elements are found at any depth under any root, in document order: "一", nested three
// levels deep, still comes first.
TEST_F(RuleFile, HolidayElementsCountAnywhereInDocumentOrder) {
    const QString path = WriteFile(("<?xml version=\"1.0\"?><祝日表><group><deep><x>" +
                                    FixedRule("一", 1, 1) + "</x></deep>" + FixedRule("二", 1, 2) +
                                    "</group>" + FixedRule("三", 1, 3) + "</祝日表>")
                                       .toUtf8());
    // The path constructor loads the file itself, so the wrapper written above is exactly what
    // gets parsed.
    const CCheckHoliday holidays(path);
    EXPECT_EQ(Names(holidays), (QStringList{"一", "二", "三"}));
}

// 1 + i % 12 keeps every month between 1 and 12: i = 11 gives 12 and i = 12 gives 1. So every
// element is valid, and the limit alone decides what loads.
TEST_F(RuleFile, OnlyTheFirstHundredHolidayElementsAreLookedAt) {
    QString hundredAndOne;
    for (int i = 1; i <= 101; ++i)
        hundredAndOne += FixedRule(QStringLiteral("R%1").arg(i), 1 + i % 12, 1);
    const CCheckHoliday full = Load(hundredAndOne);
    ASSERT_EQ(full.Rules().size(), 100u);
    EXPECT_EQ(full.Rules().front().name, QStringLiteral("R1"));
    EXPECT_EQ(full.Rules().back().name, QStringLiteral("R100"));

    // A rejected element still counts as looked at: the 101st does not move up.
    const CCheckHoliday oneBad = Load(FixedRule("bad", 13, 1) + hundredAndOne);
    // The bad element takes one of the 100 places, so R1 to R99 load, and R100 and R101 are never
    // looked at.
    ASSERT_EQ(oneBad.Rules().size(), 99u);
    EXPECT_EQ(oneBad.Rules().back().name, QStringLiteral("R99"));
}

// The encoding named in the XML declaration decides how the bytes are decoded. Shift_JIS, UTF-16LE
// with a byte order mark, and UTF-8 with no declaration must all give the same two names.
TEST_F(RuleFile, DeclaredEncodingsAreRead) {
    const QString rules = FixedRule("元日", 1, 1) + FixedRule("成人の日", 1, 15);
    struct SCase {
        const char* encoding;
        QByteArray bytes;
    };
    const QString doc = "<holidays>" + rules + "</holidays>";
    QStringEncoder sjis("Shift_JIS");
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // isValid is false when the Qt build has no Shift_JIS codec; the test stops there instead of
    // comparing undecodable text.
    ASSERT_TRUE(sjis.isValid());
    const SCase cases[] = {
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + QByteArray(sjis(doc))},
        {"UTF-16", QByteArray(utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc))},
        {"none", doc.toUtf8()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.encoding);
        const CCheckHoliday holidays(WriteFile(c.bytes));
        EXPECT_EQ(Names(holidays), (QStringList{"元日", "成人の日"}));
        // A day query on 15 January 1990 shows that decoded names reach the date lookups, not just
        // the rule list.
        EXPECT_EQ(NameOn(holidays, Ymd(1990, 1, 15)), QStringLiteral("成人の日"));
    }
}

// Each case first loads a good file, so the bad load must clear what is there. After it,
// LoadHolidayFile returns false and no rule or holiday from the good file remains.
TEST_F(RuleFile, FilesThatAreNoRuleFilesLoadNoRules) {
    const QByteArray good = FixedRule("元日", 1, 1).toUtf8();
    QByteArray binary;
    // The bytes come from a fixed arithmetic pattern, so the binary case is the same on every run.
    for (int i = 0; i < 4096; ++i) binary.append(char((i * 37 + 11) & 0xFF));
    struct SCase {
        const char* what;
        QByteArray bytes;
    };
    // All three cases with a DOCTYPE must load no rules, including the one that declares no
    // entities. &nbsp; fails as an undeclared entity.
    const SCase cases[] = {
        {"empty", QByteArray()},
        {"plain text", "元日 1月1日\n"},
        {"binary", binary},
        {"unclosed root after good rules", "<holidays>" + good},
        {"mismatched tags", "<holidays>" + good + "</holiday>"},
        {"two roots", "<a>" + good + "</a><b/>"},
        {"undeclared entity", "<holidays>" + good + "<holiday>&nbsp;</holiday></holidays>"},
        {"a document type", "<!DOCTYPE holidays><holidays>" + good + "</holidays>"},
        {"an external entity",
         "<!DOCTYPE holidays [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><holidays>" + good +
             "&e;</holidays>"},
        {"entity expansion",
         "<!DOCTYPE h [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
         "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<holidays>" +
             good + "<holiday><name>&d;&d;&d;&d;</name></holiday></holidays>"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCheckHoliday holidays(WriteFile("<holidays>" + good + "</holidays>"));
        ASSERT_EQ(holidays.Rules().size(), 1u);
        ASSERT_TRUE(holidays.IsHoliday(Ymd(2024, 1, 1)));
        // Loading a bad file afterwards leaves nothing of the good one.
        EXPECT_FALSE(holidays.LoadHolidayFile(WriteFile(c.bytes)));
        EXPECT_TRUE(holidays.Rules().empty());
        EXPECT_FALSE(holidays.IsHoliday(Ymd(2024, 1, 1)));
    }
}

// A missing file, an empty path, a directory and /dev/zero must each fail to load. The holder then
// answers "no holiday" and "no name" for every day of 2024 and gives an empty listing.
TEST_F(RuleFile, WithoutARuleFileNoDayIsAHoliday) {
    for (const QString& path :
         {PathOf("missing.xml"), QString(), m_dir.path(), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        CCheckHoliday holidays(path);
        EXPECT_FALSE(holidays.LoadHolidayFile(path));
        EXPECT_TRUE(holidays.Rules().empty());
        for (QDate d = Ymd(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
            EXPECT_FALSE(holidays.IsHoliday(d));
            EXPECT_FALSE(holidays.GetHolidayName(d).has_value());
        }
        EXPECT_TRUE(holidays.FormatYear(2024).isEmpty());
    }
}

// LoadHolidayFile returns true for a file it could read even when no rule results. That covers a
// file with no rule elements and one whose only element is rejected for month 13.
TEST_F(RuleFile, ALoadedFileWithoutRulesIsStillRead) {
    CCheckHoliday holidays = Unloaded();
    EXPECT_TRUE(holidays.LoadHolidayFile(WriteRules(QString())));
    EXPECT_TRUE(holidays.Rules().empty());
    EXPECT_TRUE(holidays.LoadHolidayFile(WriteRules(FixedRule("x", 13, 1))));
    EXPECT_TRUE(holidays.Rules().empty());
}

// A second load replaces the rules rather than adding to them. 1 January, a holiday after the
// first load, must be no holiday after loading a file with only 2 January, so the year already
// built for 2024 cannot be reused.
TEST_F(RuleFile, LoadingAgainReplacesTheRulesAndTheCachedYear) {
    CCheckHoliday holidays(WriteRules(FixedRule("一日", 1, 1)));
    EXPECT_EQ(NameOn(holidays, Ymd(2024, 1, 1)), QStringLiteral("一日"));
    EXPECT_TRUE(holidays.LoadHolidayFile(WriteRules(FixedRule("二日", 1, 2))));
    EXPECT_EQ(NameOn(holidays, Ymd(2024, 1, 1)), QStringLiteral("<none>"));
    EXPECT_EQ(NameOn(holidays, Ymd(2024, 1, 2)), QStringLiteral("二日"));
}

// A valid rule file wrapped in `depth` further elements.
QByteArray Nested(int depth, const QString& rules) {
    QByteArray open, close;
    // The opening and closing tags are built in the same loop, so their counts always match and
    // the document stays well formed at any depth.
    for (int i = 0; i < depth; ++i) {
        open += "<n>";
        close += "</n>";
    }
    return open + rules.toUtf8() + close;
}

TEST_F(RuleFile, DeepNestingIsRefused) {
    const QString rule = FixedRule("元日", 1, 1);
    // The "holiday" element and its fields take two levels below the wrapping elements.
    const int deepest = CCheckHoliday::kMaxElementDepth - 2;
    struct SCase {
        int depth;
        bool loads;
    };
    // deepest is the most wrapping elements a holiday can have and still load. One more level must
    // fail the whole load with no rules, and 100000 levels must fail the same way.
    const SCase cases[] = {{1, true}, {deepest, true}, {deepest + 1, false}, {100000, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.depth);
        CCheckHoliday holidays = Unloaded();
        EXPECT_EQ(holidays.LoadHolidayFile(WriteFile(Nested(c.depth, rule))), c.loads);
        EXPECT_EQ(holidays.Rules().size(), c.loads ? 1u : 0u);
    }
}

TEST_F(RuleFile, HugeFilesAreRefused) {
    // head ends inside an open comment, so the padding 'x' bytes are comment text. Every size
    // therefore holds the same single rule, and only the byte count differs.
    const QByteArray head = "<holidays>" + FixedRule("元日", 1, 1).toUtf8() + "<!--";
    const QByteArray tail = "--></holidays>";
    const auto sized = [&](qint64 size) {
        // The padding is size minus head and tail, so sized(n) is exactly n bytes long; the ASSERT
        // below checks this. A file of exactly kMaxFileBytes loads, and one byte more fails.
        return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    };
    struct SCase {
        qint64 size;
        bool loads;
    };
    const SCase cases[] = {{CCheckHoliday::kMaxFileBytes, true},
                           {CCheckHoliday::kMaxFileBytes + 1, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = sized(c.size);
        ASSERT_EQ(bytes.size(), c.size);
        CCheckHoliday holidays = Unloaded();
        EXPECT_EQ(holidays.LoadHolidayFile(WriteFile(bytes)), c.loads);
        EXPECT_EQ(holidays.Rules().size(), c.loads ? 1u : 0u);
    }
}

// ReadInteger skips leading blanks, so 4000 spaces before 2000 still read. 5000 spaces pass the
// cap and the element is rejected. Then only "後" loads, whose fromYear is FixedRule's 0.
TEST_F(RuleFile, FieldsLongerThanAnySoundValueAreSkipped) {
    // Field elements of "holiday" elements nested in one another each collect the same
    // text, so field texts are capped; an element with a longer field is a rejected one.
    const auto padded = [](int spaces) {
        return FixedRule("元日", 1, 1)
            .replace("<fromYear>0<", "<fromYear>" + QString(spaces, u' ') + "2000<");
    };
    struct SCase {
        int spaces;
        bool loads;
    };
    const SCase cases[] = {{100, true}, {4000, true}, {5000, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.spaces);
        const CCheckHoliday holidays = Load(padded(c.spaces) + FixedRule("後", 5, 5));
        EXPECT_EQ(holidays.Rules().size(), c.loads ? 2u : 1u);
        EXPECT_EQ(holidays.Rules().front().fromYear, c.loads ? 2000 : 0);
    }

    // Twenty holiday/name pairs nested inside one another surround 100000 characters, far past the
    // field cap, so none of these holiday elements becomes a rule. The load still succeeds, and
    // only the later 元日 rule is kept.
    QByteArray nested = "<holidays>";
    for (int i = 0; i < 20; ++i) nested += "<holiday><name>";
    nested += QByteArray(100000, 'x');
    for (int i = 0; i < 20; ++i) nested += "</name></holiday>";
    nested += FixedRule("元日", 1, 1).toUtf8() + "</holidays>";
    CCheckHoliday holidays = Unloaded();
    EXPECT_TRUE(holidays.LoadHolidayFile(WriteFile(nested)));
    ASSERT_EQ(holidays.Rules().size(), 1u);
    EXPECT_EQ(holidays.Rules()[0].name, QStringLiteral("元日"));
}

}  // namespace
