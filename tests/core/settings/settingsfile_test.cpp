// The enciphered settings file: byte layout, every key through a save and a load, damaged
// and foreign files, unknown content kept, CP932 text, and saves that fail part-way.
#include <cstdio>
#include <iterator>
#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <random>

#include "core/settings/inifile.h"
#include "core/store/blowfishcipher.h"
#include "tests/core/settings/settingsfixture.h"
#include "tests/support/powerlosssweep.h"

namespace {

using ELoad = CSettingsFile::ELoadResult;

// Fills `size` bytes from a Mersenne Twister seeded with `seed`, so each case gets the same bytes
// on every run; a size of 0 gives an empty array.
QByteArray RandomBytes(qsizetype size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out) c = char(rng());
    return out;
}

// Counts the entries of `names` that equal `name` when case is ignored, which shows that a section
// or key written in another case was not added a second time.
qsizetype CountIgnoringCase(const QStringList& names, QStringView name) {
    return std::count_if(names.begin(), names.end(), [name](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Converts between CP932 bytes and QString, so the checks can look for Japanese text in the
// deciphered bytes exactly as the file stores it.
QString Decode(const QByteArray& cp932) { return QStringDecoder("CP932").decode(cp932); }
QByteArray Encode(const QString& text) { return QStringEncoder("CP932").encode(text); }

// The defaults a load gives when nothing can be read.
CAppSettings LoadedDefaults() {
    CAppSettings s;
    // A load reports version 4.70 even when it reads nothing, so the expected value carries that
    // version too.
    s.versionMajor = 4;
    s.versionMinor = 70;
    return s;
}

// Gives every key a value of its own (texts with Japanese folder names).
CAppSettings DistinctValues() {
    CAppSettings s;
    // Counting from 1 gives each key a number of its own, so the integer keys get 1009, 2018, 3027
    // and so on. Each text key differs by the number in its path, so no two keys share a value.
    int i = 0;
    for (const CAppSettings::SKey& key : CAppSettings::Keys()) {
        ++i;
        if (key.IsText())
            *key.textRef(s) = QStringLiteral("/ホーム/日記 %1/値～").arg(i);
        else
            *key.intRef(s) = 1009 * i;
    }
    return s;
}

TEST(SettingsFile, KeyIsTwentySixLettersAndDigits) {
    const QByteArray key = CSettingsFile::Key();
    EXPECT_EQ(key.size(), 26);
    for (char c : key)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            << c;
}

TEST(SettingsFile, CipherHasTheLittleEndianHalvesAndZeroPadding) {
    // The sizes cover empty, one byte, one short of a unit, exactly one unit, one over, and
    // several units. For example, 9 bytes round up to (9+7)/8*8 = 16 enciphered bytes, while 0
    // stays 0.
    for (qsizetype size : {0, 1, 7, 8, 9, 13, 64, 1001}) {
        SCOPED_TRACE(size);
        QByteArray plain = RandomBytes(size, unsigned(size));
        // Deciphering must give back exactly `plain`, and a real trailing zero could not be told
        // apart from padding, so that byte is replaced.
        if (!plain.isEmpty() && plain.back() == '\0') plain.back() = 'x';
        const QByteArray enciphered = CSettingsFile::EncipherSettings(plain);
        EXPECT_EQ(enciphered.size() % 8, 0);
        EXPECT_EQ(enciphered.size(), (size + 7) / 8 * 8);
        // The fixture's OpenSSL-based cipher is a second implementation, so agreeing with it pins
        // down the byte order of each unit's halves.
        EXPECT_EQ(enciphered, ReferenceCipher(plain, true));
        EXPECT_EQ(CSettingsFile::DecipherSettings(enciphered), plain);
        // A partial unit at the end is dropped.
        EXPECT_EQ(CSettingsFile::DecipherSettings(enciphered + "xyz"), plain);
    }

    // The first unit once more through the cipher's word interface.
    const QByteArray unit("[VERSION");
    // Builds a 32-bit word from four bytes of the unit, lowest byte first, to match the
    // little-endian halves of the file.
    auto word = [&unit](int at) {
        return std::uint32_t(std::uint8_t(unit[at])) |
               std::uint32_t(std::uint8_t(unit[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(unit[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(unit[at + 3])) << 24;
    };
    std::uint32_t left = word(0), right = word(4);
    CBlowfishCipher cipher;
    cipher.SetKey(QByteArray(BuildSettings::kSettingsKey));
    cipher.EncipherWords(left, right);
    // Writes both enciphered words back lowest byte first; EncipherSettings must give these same 8
    // bytes.
    QByteArray expected(8, '\0');
    for (int i = 0; i < 4; ++i) {
        expected[i] = char(left >> (8 * i));
        expected[4 + i] = char(right >> (8 * i));
    }
    EXPECT_EQ(CSettingsFile::EncipherSettings(unit), expected);
}

class SettingsFileTest : public SettingsFixture {};

TEST_F(SettingsFileTest, NoFileGivesDefaultsAndASaveLeavesOnlyTheEncipheredFile) {
    EXPECT_EQ(Load(ELoad::NoFile), LoadedDefaults());
    CAppSettings scaled;
    // A second argument to LoadSettings changes the defaults that a missing file yields. With
    // these values the day bar becomes 396 wide and the window 1650 wide, and the result is still
    // NoFile.
    EXPECT_EQ(file.LoadSettings(scaled, {144, 0, 0, 2560, 1400}), ELoad::NoFile);
    EXPECT_EQ(scaled.dayBarWidth, 396);
    EXPECT_EQ(scaled.windowPosRight - scaled.windowPosLeft, 1650);
    // A load with no file creates nothing in the folder.
    EXPECT_TRUE(FolderEntries().isEmpty());

    ASSERT_TRUE(file.SaveSettings(CAppSettings()));
    // After the save the folder holds only setting.dat, so no temporary or plain file is left
    // behind.
    EXPECT_EQ(FolderEntries(), QStringList({"setting.dat"}));
    const QByteArray plain = PlainSettingsBytes();
    EXPECT_EQ(ReadBytes(DatPath()).size() % 8, 0);
    EXPECT_TRUE(plain.startsWith("[VERSION]\r\nMAJOR=4\r\nMINOR=70\r\n[WINDOW_POS]\r\n"))
        << plain.left(60).toStdString();
    // The default font name is stored as CP932 bytes.
    EXPECT_TRUE(plain.contains(Encode(QStringLiteral("[FONT]\r\nNAME=ＭＳ Ｐゴシック\r\n"))));
    // The save must leave this key out of the file.
    EXPECT_FALSE(plain.contains("DEFTITLECOLOR"));
    EXPECT_EQ(Load(), LoadedDefaults());
}

TEST_F(SettingsFileTest, EveryKeyGoesThroughASaveAndALoad) {
    CAppSettings saved = DistinctValues();
    ASSERT_TRUE(file.SaveSettings(saved));
    CAppSettings loaded = Load();
    CAppSettings defaults;
    // Parses the deciphered bytes apart from the loader, so each key can be checked as it sits on
    // disk.
    const CIniFile onDisk = CIniFile::FromAnsi(PlainSettingsBytes());

    // The value of `key` in `s` as the file writes it.
    auto valueOf = [](const CAppSettings::SKey& key, CAppSettings& s) {
        return key.IsText() ? *key.textRef(s) : QString::number(*key.intRef(s));
    };
    for (const CAppSettings::SKey& key : CAppSettings::Keys()) {
        const QString section = QString::fromLatin1(key.section);
        const QString name = QString::fromLatin1(key.name);
        SCOPED_TRACE((section + u'/' + name).toStdString());
        // Empty when the file has no such key, which the OldVersion case requires.
        const std::optional<QString> stored = onDisk.Value(section, name);

        // The version keys are written as 4 and 70, and loaded as those values, whatever the saved
        // settings held.
        if (section == u"VERSION") {
            const int current = name == u"MAJOR" ? 4 : 70;
            EXPECT_EQ(stored, QString::number(current));
            EXPECT_EQ(*key.intRef(loaded), current);
            continue;
        }
        // ReadWrite keys come back as saved. WrittenOnly keys reach the file, but a load keeps the
        // default. OldVersion keys are neither written nor loaded.
        switch (key.use) {
            case CAppSettings::EKeyUse::ReadWrite:
                EXPECT_EQ(stored, valueOf(key, saved));
                EXPECT_EQ(valueOf(key, loaded), valueOf(key, saved));
                break;
            case CAppSettings::EKeyUse::WrittenOnly:
                EXPECT_EQ(stored, valueOf(key, saved));
                EXPECT_EQ(valueOf(key, loaded), valueOf(key, defaults));
                break;
            case CAppSettings::EKeyUse::OldVersion:
                EXPECT_FALSE(stored.has_value());
                EXPECT_EQ(valueOf(key, loaded), valueOf(key, defaults));
                break;
        }
        // If a distinct value matched its default, the WrittenOnly and OldVersion checks could not
        // tell a loaded value from a default, so the test guards itself here.
        EXPECT_NE(valueOf(key, saved), valueOf(key, defaults));  // the case can fail
    }
}

TEST_F(SettingsFileTest, AnUnchangedRunWritesTheSameSettingsBack) {
    // Loading does not give back this text as written: HEIGHT=-13 reads as 100, and the FIND text
    // is not loaded. So the second save is compared with the first save, not with this text.
    WriteSettingsText(QStringLiteral(
        "[VERSION]\r\nMAJOR=4\r\nMINOR=70\r\n[TAB]\r\nWEEKDAY=1\r\n[FONT]\r\nHEIGHT=-13\r\n"
        "[TITLECOL]\r\nTITLECOLOR32=255\r\n[FIND]\r\nTEXT=old search\r\n"));
    const CAppSettings first = Load();
    EXPECT_EQ(first.tabWeekday, 1);
    EXPECT_EQ(first.fontHeight, 100);
    EXPECT_EQ(first.titleColTitleColor32, 255);
    EXPECT_EQ(first.findText, QString());
    ASSERT_TRUE(file.SaveSettings(first));
    const QByteArray once = ReadBytes(DatPath());
    EXPECT_EQ(Load(), first);
    ASSERT_TRUE(file.SaveSettings(first));
    // Two saves of the same settings give byte-identical files.
    EXPECT_EQ(ReadBytes(DatPath()), once);
}

TEST_F(SettingsFileTest, APlainFileLeftBehindIsRemovedAndIgnored) {
    // A leftover plain setting.ini is never read. With no setting.dat the default 3 comes back
    // instead of its 9, and with one the enciphered 5 wins. Either way the load deletes the plain
    // file.
    const QString ini = PathOf(QStringLiteral("setting.ini"));
    WriteBytes(ini, "[ETC]\r\nTODAYRANGE=9\r\n");
    EXPECT_EQ(Load(ELoad::NoFile).etcTodayRange, 3);
    EXPECT_FALSE(QFile::exists(ini));

    WriteSettingsText(QStringLiteral("[ETC]\r\nTODAYRANGE=5\r\n"));
    WriteBytes(ini, "[ETC]\r\nTODAYRANGE=9\r\n");
    EXPECT_EQ(Load().etcTodayRange, 5);
    EXPECT_FALSE(QFile::exists(ini));

    WriteBytes(ini, "[ETC]\r\nTODAYRANGE=9\r\n");
    // A save removes the plain file as well.
    ASSERT_TRUE(file.SaveSettings(Load()));
    EXPECT_EQ(FolderEntries(), QStringList({"setting.dat"}));
}

TEST_F(SettingsFileTest, LoadingWritesNothing) {
    ASSERT_TRUE(file.SaveSettings(DistinctValues()));
    fs.FailAt(0, CFaultyFileSystem::EFault::None);  // restarts the write count
    (void)Load();
    // The load must make no write through the file system under test.
    EXPECT_EQ(fs.Writes(), 0);
    EXPECT_EQ(FolderEntries(), QStringList({"setting.dat"}));
}

TEST_F(SettingsFileTest, APartialUnitAtTheEndIsDropped) {
    CAppSettings saved;
    saved.etcTodayRange = 7;
    saved.styleColor = 0;  // the last key of the file
    ASSERT_TRUE(file.SaveSettings(saved));
    const QByteArray whole = ReadBytes(DatPath());
    // Each of 1 to 7 extra bytes forms a partial unit after the last whole one. The load must drop
    // it and still read the last key, so nothing before the tail is lost.
    for (int extra = 1; extra < 8; ++extra) {
        SCOPED_TRACE(extra);
        WriteBytes(DatPath(), whole + RandomBytes(extra, unsigned(extra)));
        const CAppSettings loaded = Load();
        EXPECT_EQ(loaded.etcTodayRange, 7);
        EXPECT_EQ(loaded.styleColor, 0);
    }
}

TEST_F(SettingsFileTest, ForeignOrDamagedFilesGiveDefaults) {
    struct SCase {
        const char* what;
        QByteArray bytes;
        ELoad result;
    };
    // Damaged or foreign content still counts as Loaded and yields only the defaults. Only a file
    // larger than kMaxFileSize, or a folder in the file's place, is Unreadable.
    const SCase cases[] = {
        {"empty", QByteArray(), ELoad::Loaded},
        {"shorter than a unit", RandomBytes(7, 1), ELoad::Loaded},
        {"random bytes", RandomBytes(1000, 2), ELoad::Loaded},
        {"random bytes, odd length", RandomBytes(4099, 3), ELoad::Loaded},
        {"zeros", QByteArray(64, '\0'), ELoad::Loaded},
        {"0xFF", QByteArray(4096, '\xFF'), ELoad::Loaded},
        {"plain text, not enciphered", "[ETC]\r\nTODAYRANGE=9\r\n", ELoad::Loaded},
        {"enciphered binary", ReferenceCipher(RandomBytes(512, 4), true), ELoad::Loaded},
        {"far too large", RandomBytes(CSettingsFile::kMaxFileSize + 8, 5), ELoad::Unreadable},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(DatPath(), c.bytes);
        EXPECT_EQ(Load(c.result), LoadedDefaults());
    }

    ASSERT_TRUE(QFile::remove(DatPath()));
    // A folder named setting.dat cannot be read as a file.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("setting.dat")));
    EXPECT_EQ(Load(ELoad::Unreadable), LoadedDefaults());
}

TEST_F(SettingsFileTest, TruncatedOrGarbledFilesKeepWhatIsIntact) {
    const CAppSettings saved = DistinctValues();
    ASSERT_TRUE(file.SaveSettings(saved));
    const QByteArray whole = ReadBytes(DatPath());

    QByteArray garbled = whole;
    // Inverts every bit of one byte in the middle. Each 8-byte unit is enciphered on its own, so
    // only that unit deciphers to garbage and the keys after it are still read.
    garbled[garbled.size() / 2] = char(~garbled[garbled.size() / 2]);
    struct SCase {
        const char* what;
        QByteArray bytes;
        bool lastKeyKept;
    };
    // Cutting 3 bytes into a unit loses the partial unit and everything after it, so the last key
    // falls back to its default; garbling one unit keeps the last key.
    const SCase cases[] = {
        {"cut in half, inside a unit", whole.left(whole.size() / 2 + 3), false},
        {"one unit garbled", garbled, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(DatPath(), c.bytes);
        const CAppSettings loaded = Load();
        // Keys near the start of the file survive both kinds of damage.
        EXPECT_EQ(loaded.windowPosLeft, saved.windowPosLeft);
        EXPECT_EQ(loaded.fontName, saved.fontName);
        EXPECT_EQ(loaded.styleColor, c.lastKeyKept ? saved.styleColor : CAppSettings().styleColor);
    }
}

TEST_F(SettingsFileTest, GarbageLinesAndHugeValuesAreHarmless) {
    const QString longName(100000, QChar(u'日'));
    // Lines without '=', broken section headers and a key with no name are skipped. TODAYRANGE
    // sits under the unclosed "[ETC" and keeps its default, as do the blank ATTACHSAVEFOLDER and
    // the huge negative HEIGHT.
    WriteSettingsText(QStringLiteral("\x01\x02 garbage without an equals sign\r\n"
                                     "[\r\n"
                                     "]]]\r\n"
                                     "[ETC\r\n"
                                     "TODAYRANGE=99999999999\r\n"
                                     "=orphan value\r\n"
                                     "[ETC]\r\n"
                                     "IMEENABLE=99999999999\r\n"
                                     "TODAYOPEN=-99999999999\r\n"
                                     "ATTACHSAVEFOLDER=   \r\n"
                                     "[FONT]\r\n"
                                     "HEIGHT=-99999999999\r\n"
                                     "NAME=%1\r\n"
                                     "[TAB]\r\n"
                                     "WEEKDAY=1junk\r\n")
                          .arg(longName));
    CAppSettings expected = LoadedDefaults();
    // Worked example: 99999999999 − 23 × 4294967296 = 1215752191, so the value is kept modulo 2^32
    // rather than rejected; the negative input gives the negated result.
    expected.etcImeEnable = 1215752191;  // wraps around 2^32
    expected.etcTodayOpen = -1215752191;
    expected.fontName = longName;
    // "1junk" is read by its leading digits as 1.
    expected.tabWeekday = 1;
    EXPECT_EQ(Load(), expected);
}

TEST_F(SettingsFileTest, UnknownSectionsAndKeysAreKeptInOrder) {
    // Hand-written content with a comment line, unknown sections, lowercase names of known
    // sections and keys, spaces around '=', and an unknown key inside a known section.
    WriteSettingsText(
        QStringLiteral("; written by hand\r\n"
                       "[PLUGIN]\r\n"
                       "Alpha=1\r\n"
                       "beta = two words\r\n"
                       "\r\n"
                       "[etc]\r\n"
                       "todayrange = 5\r\n"
                       "CUSTOM_KEY=keep me\r\n"
                       "[FONT]\r\n"
                       "NAME=Noto Sans CJK JP\r\n"
                       "[PLUGIN2]\r\n"
                       "x=y\r\n"));
    CAppSettings s = Load();
    EXPECT_EQ(s.etcTodayRange, 5);
    EXPECT_EQ(s.fontName, QStringLiteral("Noto Sans CJK JP"));
    s.etcTodayRange = 7;
    // Only TODAYRANGE changes before the save.
    ASSERT_TRUE(file.SaveSettings(s));

    const QString text = Decode(PlainSettingsBytes());
    // The save keeps the comment and unknown lines in place and in order, but writes "beta = two
    // words" without the spaces around '='.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("; written by hand\r\n[PLUGIN]\r\nAlpha=1\r\nbeta=two words\r\n")))
        << text.left(120).toStdString();
    const CIniFile ini = CIniFile::FromText(text);
    const QStringList sections = ini.SectionNames();
    ASSERT_GE(sections.size(), 5);
    // The hand-written sections keep their order and their own case, "etc" included. The save adds
    // the remaining sections after them and no second ETC section.
    EXPECT_EQ(sections.mid(0, 4), QStringList({"PLUGIN", "etc", "FONT", "PLUGIN2"}));
    EXPECT_EQ(CountIgnoringCase(sections, u"ETC"), 1);
    const QStringList etcKeys = ini.KeyNames(u"ETC");
    // The known key is updated in place under its lowercase name with no duplicate, and the
    // unknown key still follows it.
    EXPECT_EQ(etcKeys.mid(0, 2), QStringList({"todayrange", "CUSTOM_KEY"}));
    EXPECT_EQ(CountIgnoringCase(etcKeys, u"TODAYRANGE"), 1);
    EXPECT_EQ(ini.ReadInt(u"ETC", u"TODAYRANGE", 0), 7);
    EXPECT_EQ(ini.ReadString(u"ETC", u"CUSTOM_KEY", QString()), QStringLiteral("keep me"));
    EXPECT_EQ(ini.ReadString(u"PLUGIN2", u"x", QString()), QStringLiteral("y"));
}

TEST_F(SettingsFileTest, JapaneseFolderPathsRoundTripInCp932) {
    CAppSettings saved;
    saved.fileLocationDefault = 0;
    // Characters such as ～, ①, ∥, －, ￢, 髙 and half-width kana must survive the CP932 round trip.
    saved.fileLocation = QStringLiteral("/home/利用者/日記データ～２０２４");
    saved.backupLocationHist[2] = QStringLiteral("/mnt/ﾊﾞｯｸｱｯﾌﾟ/①∥－￢髙");
    saved.etcAttachSaveFolder = QStringLiteral("/tmp/添付 ファイル");
    saved.fontName = QStringLiteral("游明朝");
    ASSERT_TRUE(file.SaveSettings(saved));

    const QByteArray plain = PlainSettingsBytes();
    EXPECT_TRUE(plain.contains(
        Encode(QStringLiteral("\r\nLOCATION=") + saved.fileLocation + QStringLiteral("\r\n"))));
    // The third history slot is written under the name LOCATION_HIST3.
    EXPECT_TRUE(plain.contains(Encode(QStringLiteral("\r\nLOCATION_HIST3=") +
                                      saved.backupLocationHist[2] + QStringLiteral("\r\n"))));
    // The plain bytes do not begin with a UTF-8 byte-order mark.
    EXPECT_FALSE(plain.startsWith("\xEF\xBB\xBF"));
    CAppSettings expected = saved;
    // A load always reports the current version, so the expected value is stamped before the
    // comparison.
    expected.StampCurrentVersion();
    EXPECT_EQ(Load(), expected);
}

TEST_F(SettingsFileTest, ASaveThatCannotWriteItsTemporaryFileLeavesTheOldFile) {
    CAppSettings old;
    old.etcTodayRange = 5;
    ASSERT_TRUE(file.SaveSettings(old));
    const QByteArray before = ReadBytes(DatPath());
    // A folder named setting.tmp stops the save from creating its temporary file.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("setting.tmp")));

    CAppSettings changed = old;
    changed.etcTodayRange = 6;
    // The save reports failure, leaves setting.dat byte for byte as it was and writes no
    // setting.ini.
    EXPECT_FALSE(file.SaveSettings(changed));
    EXPECT_EQ(ReadBytes(DatPath()), before);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("setting.ini"))));
    EXPECT_EQ(Load().etcTodayRange, 5);
}

TEST_F(SettingsFileTest, ASaveInterruptedAtAnyWriteLeavesTheOldFile) {
    CAppSettings old = DistinctValues();
    ASSERT_TRUE(file.SaveSettings(old));
    const QByteArray before = ReadBytes(DatPath());
    // Reloading makes `old` what a load returns, since WrittenOnly and OldVersion keys do not come
    // back as saved.
    old = Load();
    CAppSettings changed = old;
    changed.etcTodayRange = 23;
    changed.fileLocation = QStringLiteral("/新しい/場所");

    // A dry run counts the writes that one successful save makes, which gives the range of writes
    // to fail.
    fs.FailAt(0, CFaultyFileSystem::EFault::None);
    ASSERT_TRUE(file.SaveSettings(changed));
    const int writes = fs.Writes();
    ASSERT_GE(writes, 2);  // the data, then the rename

    using EFault = CFaultyFileSystem::EFault;
    for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
        // Each fault is injected at each write from the first to the last, with setting.dat
        // restored before every attempt.
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at write " << n);
            WriteBytes(DatPath(), before);
            fs.FailAt(n, fault);
            EXPECT_FALSE(file.SaveSettings(changed));
            // Disarmed before the checks, so they read through a working file system.
            fs.Disarm();
            EXPECT_EQ(ReadBytes(DatPath()), before);
            // No temporary file is left after any failure.
            EXPECT_EQ(FolderEntries(), QStringList({"setting.dat"}));
            EXPECT_EQ(Load(), old);
        }
    }
}

TEST_F(SettingsFileTest, APowerCutAtAnyPointLeavesTheOldSettingsOrTheNew) {
    CAppSettings old = DistinctValues();
    ASSERT_TRUE(file.SaveSettings(old));
    const QByteArray before = ReadBytes(DatPath());
    old = Load();
    CAppSettings changed = old;
    changed.etcTodayRange = 23;
    changed.fileLocation = QStringLiteral("/新しい/場所");

    fs.FailAt(0, CFaultyFileSystem::EFault::None);
    ASSERT_TRUE(file.SaveSettings(changed));
    const int writes = fs.Writes();
    // The new settings as a load returns them, for comparison after each cut.
    const CAppSettings saved = Load();

    bool ok = false;
    // At each cut point the sweep restores the old file, runs the save and checks what a fresh
    // load finds.
    RunPowerLossSweep(fs, writes,
                      {.prepare = [&] { WriteBytes(DatPath(), before); },
                       .run = [&] { ok = file.SaveSettings(changed); },
                       .release = nullptr,
                       .check = [&](const SPowerCut& cut) {
                           // Loaded without the cut file system: the old settings or the new
                           // ones, never defaults; once the save said done, the new ones.
                           CAppSettings now;
                           // A new CSettingsFile on the folder, without the faulty file system,
                           // reads what the cut left on disk.
                           EXPECT_EQ(CSettingsFile(Folder()).LoadSettings(now),
                                     CSettingsFile::ELoadResult::Loaded);
                           // The new settings are required only when the save reported success and
                           // the cut keeps its result; otherwise either the old or the new
                           // settings will do.
                           if (ok && cut.ResultCounts()) {
                               EXPECT_EQ(now, saved);
                           } else {
                               EXPECT_TRUE(now == old || now == saved);
                           }
                       }});
}

TEST_F(SettingsFileTest, DumpShowsTheTextWithPasswordsMasked) {
    WriteSettingsText(
        QStringLiteral("[ETC]\r\nTODAYRANGE=5\r\n[FILE]\r\nLOCATION=/home/利用者\r\n"
                       "[STORE]\r\nPassword=hunter2\r\nOLD_PASSWD=swordfish\r\n"));
    // Both password values become eight asterisks whatever their length, 7 and 9 characters here.
    // The other keys, Japanese text included, come back unchanged.
    const std::optional<QString> dump = CSettingsFile::DumpAsIni(DatPath(), fs);
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(*dump, QStringLiteral("[ETC]\r\nTODAYRANGE=5\r\n[FILE]\r\nLOCATION=/home/利用者\r\n"
                                    "[STORE]\r\nPassword=********\r\nOLD_PASSWD=********\r\n"));

    // A missing file gives no dump, rather than empty text.
    EXPECT_FALSE(CSettingsFile::DumpAsIni(PathOf(QStringLiteral("missing.dat")), fs).has_value());
}

}  // namespace
