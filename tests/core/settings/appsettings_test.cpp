// The settings record: every key with its section, type, use and default; the scaled
// defaults; the conversions of old font heights and old title colour numbers.
#include "core/settings/appsettings.h"

#include <gtest/gtest.h>

#include <QSet>
#include <climits>

#include "core/settings/inifile.h"

namespace {

// Mirrors CAppSettings::EKeyUse so the table can state each key's use. ReadWrite keys are read and
// written, WrittenOnly keys are written but never read back, and OldVersion keys are read but not
// written; the last test below checks the latter two rules.
enum class EUse { ReadWrite, WrittenOnly, OldVersion };

// One row of the expected table. The text flag chooses which default field applies: intDefault is
// 0 for text rows and textDefault is null for integer rows.
struct SExpectedKey {
    const char* section;
    const char* key;
    bool text;
    int intDefault;
    const char16_t* textDefault;
    EUse use;
};

// Builds an integer row, and T below builds a text row; use defaults to ReadWrite, so only the
// exceptions name it.
constexpr SExpectedKey I(const char* section, const char* key, int def,
                         EUse use = EUse::ReadWrite) {
    return {section, key, false, def, nullptr, use};
}
constexpr SExpectedKey T(const char* section, const char* key, const char16_t* def,
                         EUse use = EUse::ReadWrite) {
    return {section, key, true, 0, def, use};
}

// The settings file's keys in file order with their defaults; the scaled defaults are the
// values at 96 dpi on a work area of 1100 x 800 at the origin.
const SExpectedKey kExpectedKeys[] = {
    I("VERSION", "MAJOR", 0),
    I("VERSION", "MINOR", 0),
    I("WINDOW_POS", "POS_LEFT", 0),
    I("WINDOW_POS", "POS_TOP", 0),
    I("WINDOW_POS", "POS_RIGHT", 1100),
    I("WINDOW_POS", "POS_BOTTOM", 800),
    T("WINDOW_POS", "WINSTAT", u"NORMAL"),
    I("DAYBAR", "WIDTH", 264),
    I("DAYBAR", "VISIBLE", 1),
    I("DAYBAR", "EXIST_ONLY", 0),
    I("DAYBAR", "PICTURE_ONLY", 0),
    I("DAYBAR", "LEFT", 1),
    I("DAYBAR", "CALENDER_DISP", 1),
    I("DAYBAR", "DISP_THUMBNAIL", 1),
    I("TOOLBAR", "VISIBLE", 1),
    I("EDITBAR", "VISIBLE", 1),
    T("FONT", "NAME", u"ＭＳ Ｐゴシック"),
    I("FONT", "HEIGHT", 110),
    I("FONT", "WIDTH", 0),
    I("FONT", "BOLD", 400),
    I("FONT", "ITALIC", 0),
    I("FONT", "UNDERLINE", 0),
    I("FONT", "STRIKEOUT", 0),
    I("FONT", "COLOR", 0),
    I("ETC", "TODAYOPEN", 1),
    I("ETC", "IMEENABLE", 1),
    I("ETC", "TODAYRANGE", 3),
    T("ETC", "ATTACHSAVEFOLDER", u""),
    T("ETC", "ATTACHLOADFOLDER", u""),
    I("ETC", "FIRST_FOCUS_TITLE", 0),
    I("ETC", "WEATHER_ENABLE", 0),
    I("ETC", "ENABLE_SATURDAY_COLOR", 1),
    I("ETC", "TEXT_IN_SIDEBAR", 1),
    T("ETC", "RECELTLY_DIARY1", u""),
    T("ETC", "RECELTLY_DIARY2", u""),
    T("ETC", "RECELTLY_DIARY3", u""),
    T("ETC", "RECELTLY_DIARY4", u""),
    T("ETC", "RECELTLY_DIARY5", u""),
    T("ETC", "RECELTLY_DIARY6", u""),
    T("ETC", "RECELTLY_DIARY7", u""),
    T("ETC", "RECELTLY_DIARY8", u""),
    I("ETC", "NOUSE_INTERNAL_PICVIEWER", 0),
    I("ETC", "PIC_ALWAYS_MAXDISP", 1),
    I("ETC", "SEP_BEFORE_LINE", 1, EUse::WrittenOnly),
    I("ETC", "SEP_AFTER_LINE", 1, EUse::WrittenOnly),
    I("ETC", "VIEWMODE", 1, EUse::WrittenOnly),
    I("ETC", "AUTO_CLOSE", 1, EUse::WrittenOnly),
    I("ETC", "DEFTITLECOLOR", 0, EUse::OldVersion),
    T("ETC", "NEXT_DONATION_MSG", u"00000000"),
    I("TAG", "TRANSPARENT", 1),
    I("TAG", "TRANSPARENT_RATE", 40),
    I("TAG", "TRANSPARENT_SETALL", 1),
    T("TAGFONT", "NAME", u"Meiryo"),
    I("TAGFONT", "HEIGHT", 12),
    I("TAGFONT", "WIDTH", 0),
    I("TAGFONT", "BOLD", 400),
    I("TAGFONT", "ITALIC", 0),
    I("TAGFONT", "COLOR", 0),
    I("TAGFONT", "BKCOLOR", 0x80FFFF),
    I("TAGFONT", "TRANSPARENT_RATE", 0),
    I("TAGBLINK", "KIND", 0),
    I("TAGBLINK", "FROM_ENABLE", 0),
    I("TAGBLINK", "FROM_YEAR", 0),
    I("TAGBLINK", "FROM_MONTH", 0),
    I("TAGBLINK", "FROM_DAY", 0),
    I("TAGBLINK", "TO__ENABLE", 0),
    I("TAGBLINK", "TO_YEAR", 0),
    I("TAGBLINK", "TO_MONTH", 0),
    I("TAGBLINK", "TO_DAY", 0),
    I("TITLECOL", "TITLECOLOR32", 0),
    I("TITLECOL", "BACKCOL_SPEC", 0),
    I("TITLECOL", "BACKCOLOR", 0xFFFFFF),
    I("TITLECOL", "BLINK", 0),
    I("TITLECOL", "BLINK_INTERVAL", 500),
    I("FIND", "DIR", 1),
    I("FIND", "CASE", 0),
    I("FIND", "IDENT_WIDECHAR", 0),
    I("FIND", "IDENT_HIRAGANA", 0),
    I("FIND", "AND", 0),
    I("FIND", "OR", 0),
    I("FIND", "AFTER_CLOSE", 0),
    I("FIND", "CONTAIN", 1),
    I("FIND", "WINPOS_X", -1),
    I("FIND", "WINPOS_Y", -1),
    T("FIND", "TEXT", u"", EUse::WrittenOnly),
    T("FIND", "TEXT2", u"", EUse::WrittenOnly),
    I("FIND", "OVERDAY", 1, EUse::WrittenOnly),
    I("FILE", "LOCATION_DEFAULT", 1),
    T("FILE", "LOCATION", u""),
    T("FILE", "LOCATION_HIST1", u""),
    T("FILE", "LOCATION_HIST2", u""),
    T("FILE", "LOCATION_HIST3", u""),
    T("FILE", "LOCATION_HIST4", u""),
    T("FILE", "LOCATION_HIST5", u""),
    I("BACKUP", "AUTOBACKUP", 1),
    I("BACKUP", "WEEKDAY", 1),
    I("BACKUP", "ONCE_DAY", 1),
    I("BACKUP", "LOCATION_DEFAULT", 1),
    T("BACKUP", "LOCATION", u""),
    T("BACKUP", "LOCATION_HIST1", u""),
    T("BACKUP", "LOCATION_HIST2", u""),
    T("BACKUP", "LOCATION_HIST3", u""),
    T("BACKUP", "LOCATION_HIST4", u""),
    T("BACKUP", "LOCATION_HIST5", u""),
    I("MERGE", "DAIART_DELETE", 0),
    T("MERGE", "LOCATION", u""),
    T("MERGE", "LOCATION_HIST1", u""),
    T("MERGE", "LOCATION_HIST2", u""),
    T("MERGE", "LOCATION_HIST3", u""),
    T("MERGE", "LOCATION_HIST4", u""),
    T("MERGE", "LOCATION_HIST5", u""),
    T("EXPORT", "LOCATION", u""),
    T("IMPORT", "LOCATION", u""),
    I("IMPORT", "TEXT_KIND", 0),
    I("TAB", "WEEKDAY", 0),
    I("FLOAT", "TRANSPARENT_RATE", 30),
    I("FLOAT", "POS_LEFT", -1),
    I("FLOAT", "POS_TOP", -1),
    I("FLOAT", "FLOATING", 0, EUse::WrittenOnly),
    I("MAIN_WINDOW", "COLOR_SPECIFY", 1),
    I("MAIN_WINDOW", "BACK_COLOR", 0xFFFFF5),
    I("EDIT", "SELECTED_COLOR", 255),
    I("STYLE", "COLOR", 1),
};

// Translates the library's enum into the test's own so EXPECT_EQ compares like with like. The
// return after the switch covers a value outside the three enumerators.
EUse UseOf(CAppSettings::EKeyUse use) {
    switch (use) {
        case CAppSettings::EKeyUse::ReadWrite:
            return EUse::ReadWrite;
        case CAppSettings::EKeyUse::WrittenOnly:
            return EUse::WrittenOnly;
        case CAppSettings::EKeyUse::OldVersion:
            return EUse::OldVersion;
    }
    return EUse::ReadWrite;
}

// Walks CAppSettings::Keys() in step with kExpectedKeys, so a key that is missing, added or moved
// shows up as a size or name mismatch at its index.
TEST(SettingsRecord, HasEveryKeyInFileOrderWithItsTypeUseAndDefault) {
    const auto& keys = CAppSettings::Keys();
    ASSERT_EQ(keys.size(), std::size(kExpectedKeys));
    CAppSettings defaults = CAppSettings::Defaults();
    // Defaults() with no metrics must equal a default-constructed record, which is why the scaled
    // rows in the table hold the 96 dpi, 1100 x 800 values.
    EXPECT_EQ(defaults, CAppSettings());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const SExpectedKey& expected = kExpectedKeys[i];
        const CAppSettings::SKey& key = keys[i];
        SCOPED_TRACE(std::string(expected.section) + "/" + expected.key);
        EXPECT_STREQ(key.section, expected.section);
        EXPECT_STREQ(key.name, expected.key);
        EXPECT_EQ(UseOf(key.use), expected.use);
        // ASSERT rather than EXPECT, because a wrong type would make the next lines use the
        // accessor of the other kind.
        ASSERT_EQ(key.IsText(), expected.text);
        // The key's accessor for its own type must give a member before it is dereferenced below.
        ASSERT_NE(key.IsText() ? static_cast<const void*>(key.textRef(defaults))
                               : static_cast<const void*>(key.intRef(defaults)),
                  nullptr);
        if (expected.text)
            EXPECT_EQ(*key.textRef(defaults), QString::fromUtf16(expected.textDefault));
        else
            EXPECT_EQ(*key.intRef(defaults), expected.intDefault);
    }
}

// Collects the address each key's accessor returns for one record; if two keys share an address,
// they would overwrite each other.
TEST(SettingsRecord, EveryKeyHasAMemberOfItsOwn) {
    // Setting each key to a value of its own must show through its own accessor only.
    CAppSettings s;
    // Addresses seen so far; a hit names the second key that reuses a member.
    QSet<const void*> members;
    for (const CAppSettings::SKey& key : CAppSettings::Keys()) {
        const void* member = key.IsText() ? static_cast<const void*>(key.textRef(s))
                                          : static_cast<const void*>(key.intRef(s));
        EXPECT_FALSE(members.contains(member)) << key.section << "/" << key.name;
        members.insert(member);
    }
}

// Scaled(size, dpi) is size x dpi / 96 with the fraction dropped. For example, 65 at 120 gives
// 81.25, which becomes 81; 65 at 144 gives 97.5, which becomes 97; and 1 at 95 gives 0.
TEST(SettingsRecord, ScalesSizesByTheScreen) {
    struct SCase {
        int size;
        int dpi;
        int expected;
    };
    const SCase cases[] = {
        {264, 96, 264}, {264, 120, 330}, {264, 144, 396},  {65, 120, 81},
        {65, 144, 97},  {1100, 72, 825}, {800, 192, 1600}, {1, 95, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.dpi);
        EXPECT_EQ(CAppSettings::Scaled(c.size, c.dpi), c.expected);
    }
    // 81 is the same as Scaled(65, 120) above.
    EXPECT_EQ(CAppSettings::MinDayBarWidth(120), 81);
    // The day bar default of 264 scaled to 144 dpi, 264 x 144 / 96 = 396. The metrics are dpi
    // followed by the work area's left, top, right and bottom.
    EXPECT_EQ(CAppSettings::Defaults({144, 0, 0, 1920, 1080}).dayBarWidth, 396);
}

// The default window is 1100 x 800 scaled by dpi and centred on the work area. Full HD gives left
// (1920 - 1100) / 2 = 410 and top (1040 - 800) / 2 = 120. With the task bar at the left, the area
// starts at 100, so left is 100 + (1820 - 1100) / 2 = 460. At 144 dpi the window is 1650 x 1200,
// so left is (2560 - 1650) / 2 = 455. When the scaled window is larger in both directions, as in
// the two small cases, it takes the whole work area.
TEST(SettingsRecord, CentresTheDefaultWindowOnTheWorkAreaAndClipsIt) {
    struct SCase {
        const char* what;
        SScreenMetrics screen;
        int left, top, right, bottom;
    };
    const SCase cases[] = {
        {"full HD", {96, 0, 0, 1920, 1040}, 410, 120, 1510, 920},
        {"small screen", {96, 0, 0, 1024, 600}, 0, 0, 1024, 600},
        {"task bar at the left", {96, 100, 0, 1920, 1080}, 460, 140, 1560, 940},
        {"second screen", {96, 1920, 0, 3840, 1080}, 2330, 140, 3430, 940},
        {"144 dpi", {144, 0, 0, 2560, 1400}, 455, 100, 2105, 1300},
        {"144 dpi, too small", {144, 0, 0, 1600, 1000}, 0, 0, 1600, 1000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CAppSettings s = CAppSettings::Defaults(c.screen);
        EXPECT_EQ(s.windowPosLeft, c.left);
        EXPECT_EQ(s.windowPosTop, c.top);
        EXPECT_EQ(s.windowPosRight, c.right);
        EXPECT_EQ(s.windowPosBottom, c.bottom);
    }
}

// Reads into a default-constructed record, so any key absent from the text keeps its default.
CAppSettings ReadIni(const char16_t* text) {
    CAppSettings s;
    s.ReadFrom(CIniFile::FromText(QString::fromUtf16(text)));
    return s;
}

// Old files store a negative font height, which is turned into the positive value used now: -16
// becomes 120 and -1 becomes 0. Zero and positive values are kept as read, and a value that is
// empty or missing leaves the default of 110.
TEST(SettingsRecord, ConvertsOldNegativeFontHeights) {
    struct SCase {
        const char16_t* ini;
        int expected;
    };
    const SCase cases[] = {
        {u"[FONT]\nHEIGHT=-13", 100},
        {u"[FONT]\nHEIGHT=-16", 120},
        {u"[FONT]\nHEIGHT=-20", 150},
        {u"[FONT]\nHEIGHT=-1", 0},
        {u"[FONT]\nHEIGHT=0", 0},
        {u"[FONT]\nHEIGHT=140", 140},
        {u"[FONT]\nHEIGHT=2147483647", INT_MAX},
        // Too large to convert into an int: the default stays.
        {u"[FONT]\nHEIGHT=-2147483648", 110},
        {u"[FONT]\nHEIGHT=", 110},
        {u"[FONT]\nNAME=x", 110},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.ini).toStdString());
        EXPECT_EQ(ReadIni(c.ini).fontHeight, c.expected);
    }
}

// The version counts as MAJOR x 100 + MINOR, so 2.01 is 201 and 1.99 is 199, both below 202. For
// those files, DEFTITLECOLOR is kept and picks the title colour, overriding TITLECOLOR32: 2 gives
// 0xFF0000, 15 gives 0xFFFFFF and 9 gives 0x000080, while 16, -1 and a missing number give 0. From
// 2.02 on, TITLECOLOR32 is taken as read and etcDefTitleColor stays 0.
TEST(SettingsRecord, TakesTheTitleColourFromTheOldColourNumberBeforeVersion202) {
    struct SCase {
        const char16_t* ini;
        int titleColor;
        int defTitleColor;
    };
    const SCase cases[] = {
        {u"[VERSION]\nMAJOR=2\nMINOR=1\n[ETC]\nDEFTITLECOLOR=2\n[TITLECOL]\nTITLECOLOR32=12345",
         0xFF0000, 2},
        {u"[VERSION]\nMAJOR=1\nMINOR=99\n[ETC]\nDEFTITLECOLOR=15\n[TITLECOL]\nTITLECOLOR32=7",
         0xFFFFFF, 15},
        {u"[ETC]\nDEFTITLECOLOR=9", 0x000080, 9},  // no version at all: the oldest
        {u"[VERSION]\nMAJOR=2\nMINOR=1\n[ETC]\nDEFTITLECOLOR=16", 0x000000, 16},
        {u"[VERSION]\nMAJOR=2\nMINOR=1\n[ETC]\nDEFTITLECOLOR=-1", 0x000000, -1},
        {u"[VERSION]\nMAJOR=2\nMINOR=1\n[TITLECOL]\nTITLECOLOR32=77", 0x000000, 0},
        // From 2.02 on the 32-bit colour is kept and the old number is not read.
        {u"[VERSION]\nMAJOR=2\nMINOR=2\n[ETC]\nDEFTITLECOLOR=5\n[TITLECOL]\nTITLECOLOR32=777", 777,
         0},
        {u"[VERSION]\nMAJOR=4\nMINOR=70\n[ETC]\nDEFTITLECOLOR=2\n[TITLECOL]\nTITLECOLOR32=12345",
         12345, 0},
        // A version too large for MAJOR x 100 in an int is still new.
        {u"[VERSION]\nMAJOR=2147483647\n[ETC]\nDEFTITLECOLOR=2\n[TITLECOL]\nTITLECOLOR32=5", 5, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.ini).toStdString());
        const CAppSettings s = ReadIni(c.ini);
        EXPECT_EQ(s.titleColTitleColor32, c.titleColor);
        EXPECT_EQ(s.etcDefTitleColor, c.defTitleColor);
    }
}

// Builds a 4.70 file that sets every WrittenOnly key to a non-default value ("x" or 77). Reading
// it must change nothing but the version.
TEST(SettingsRecord, WrittenOnlyKeysAreNotReadAndTheOldColourNumberIsNotWritten) {
    QString ini = QStringLiteral("[VERSION]\nMAJOR=4\nMINOR=70\n");
    for (const SExpectedKey& k : kExpectedKeys)
        if (k.use == EUse::WrittenOnly)
            ini += QStringLiteral("[%1]\n%2=%3\n")
                       .arg(QString::fromLatin1(k.section), QString::fromLatin1(k.key),
                            k.text ? QStringLiteral("x") : QStringLiteral("77"));
    CAppSettings s;
    s.ReadFrom(CIniFile::FromText(ini));
    CAppSettings expected;
    expected.versionMajor = 4;
    expected.versionMinor = 70;
    EXPECT_EQ(s, expected);

    // Writing must skip DEFTITLECOLOR even when it holds a non-default value, yet must emit every
    // other key, including the WrittenOnly ones.
    CIniFile out;
    s.etcDefTitleColor = 5;
    s.WriteTo(out);
    EXPECT_FALSE(out.Value(u"ETC", u"DEFTITLECOLOR").has_value());
    for (const SExpectedKey& k : kExpectedKeys) {
        if (k.use == EUse::OldVersion) continue;
        EXPECT_TRUE(out.Value(QString::fromLatin1(k.section), QString::fromLatin1(k.key)))
            << k.section << "/" << k.key;
    }
}

}  // namespace
