// Every conversion of the migration table on single hand-built old records: title
// colours through the 16-colour table, the own-colours flag, ANSI titles and weather,
// plain text in its three old forms, sticky notes and their positions, attachment names.
#include "core/migration/oldrecordconversion.h"

#include <gtest/gtest.h>

#include "core/store/attachmentheader.h"
#include "core/store/entryrecord.h"
#include "core/store/stickynoterecord.h"
#include "tests/core/migration/oldstorebuilder.h"

using namespace StoreFormat;
using EResult = COldRecordConversion::EResult;

namespace {

// Every record in these tests carries this key, and several tests check that conversion keeps it
// in the output header.
constexpr CDateKey kDay = CDateKey::Day(2003, 4, 5);

// The 16-colour table of the settings (0x00BBGGRR), written out here on purpose.
constexpr std::uint32_t kPalette[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00, 0xFF00FF,
                                        0x00FFFF, 0x808080, 0x404040, 0x000080, 0x800000, 0x008000,
                                        0x808000, 0x800080, 0x008080, 0xFFFFFF};

// Lets Get16 and Get32 read a byte array's contents. The pointer goes into the array's own buffer,
// so it stays valid only while that array lives unchanged.
const std::uint8_t* B(const QByteArray& a) {
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

// A failed decode is only an expectation, so the test goes on with a default record and the field
// comparisons that follow fail as well.
CEntryRecord DecodeEntry(const QByteArray& image) {
    CEntryRecord e;
    EXPECT_TRUE(CEntryRecord::Decode(image, e));
    return e;
}

// Reads a plain-text record in the current layout. The unpacked length is at 24, the packed flag
// at 28 (which must be 1), the stored length at 32, and the data starts at 44. It inflates the
// data to the declared size and turns byte pairs into UTF-16 units. The declared size can be
// passed back through `unpacked`.
QString TextOfPlainRecord(const QByteArray& image, std::uint32_t* unpacked = nullptr) {
    const std::uint32_t declared = Get32(B(image) + 24);
    if (unpacked) *unpacked = declared;
    EXPECT_EQ(B(image)[28], 1);
    const QByteArray raw =
        COldStoreBuilder::Inflate(image.mid(44, qsizetype(Get32(B(image) + 32))), declared);
    EXPECT_EQ(std::uint32_t(raw.size()), declared);
    QString s;
    // The loop stops while two bytes are still needed, so an odd trailing byte is dropped rather
    // than read past the end.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) s += QChar(Get16(B(raw) + i));
    return s;
}

}  // namespace

// All 256 byte values are tried: 2 gives 0xFF0000 from the table, while 16 and every value above
// it give white 0xFFFFFF.
TEST(OldRecordConversion, TitleColourNumbersGoThroughTheSixteenColourTable) {
    for (int n = 0; n < 256; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(COldRecordConversion::TitleColourOf(std::uint8_t(n)),
                  n < 16 ? kPalette[n] : 0xFFFFFFu);
    }
}

// Every case is converted with the same title and no weather, so only the colour fields differ
// between cases.
TEST(OldRecordConversion, EntryColoursByVersion) {
    // Versions up to 5 hold a colour number at byte 64; what stands at 88-100 is ignored.
    const COldStoreBuilder::SColours junk{0x123456, 1, 0xABCDEF, 2};
    struct SCase {
        int version;
        std::uint8_t number;
        COldStoreBuilder::SColours colours;
        STitleColours expected;
    };
    // The last field is set whenever the text colour is not black, the background flag is set or
    // blink is non-zero. In the version-6 case with background 0x00FF00 it stays false, because
    // the background colour alone does not set it. Up to version 5, number 0 gives black text and
    // false, and any other number gives true.
    const SCase cases[] = {
        {4, 0, junk, {0x000000, false, 0xFFFFFF, 0, false}},
        {4, 2, junk, {0xFF0000, false, 0xFFFFFF, 0, true}},
        {5, 15, junk, {0xFFFFFF, false, 0xFFFFFF, 0, true}},
        {5, 16, junk, {0xFFFFFF, false, 0xFFFFFF, 0, true}},
        {5, 200, {}, {0xFFFFFF, false, 0xFFFFFF, 0, true}},
        // From version 6 on the colours are kept; the own flag follows them.
        {6, 7, {0, 0, 0x00FF00, 0}, {0, false, 0x00FF00, 0, false}},
        {6, 0, {0x0000FF, 0, 0, 0}, {0x0000FF, false, 0, 0, true}},
        {7, 0, {0, 1, 0x00FFFF, 0}, {0, true, 0x00FFFF, 0, true}},
        {8, 0, {0, 0, 0, 1}, {0, false, 0, 1, true}},
        {10, 0, {0x808080, 1, 0x404040, 2}, {0x808080, true, 0x404040, 2, true}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " number " << int(c.number));
        QByteArray out;
        ASSERT_EQ(COldRecordConversion::ConvertEntry(
                      c.version,
                      COldStoreBuilder::Entry(c.version, kDay, QStringLiteral("題"), {}, c.number,
                                              c.colours),
                      out),
                  EResult::Converted);
        // Whatever colour bytes stood at 88-100 in versions 4 and 5, the result has a white
        // background and no blink.
        EXPECT_EQ(DecodeEntry(out).colours, c.expected);
        // Each of these two-block entries comes out as exactly two blocks, and byte 8 holds that
        // block count.
        EXPECT_EQ(out.size(), 256);
        EXPECT_EQ(Get32(B(out) + 8), 2u);
    }
}

TEST(OldRecordConversion, AnsiTitlesAndWeatherBecomeUtf16UpToVersion7) {
    struct SCase {
        const char* what;
        QString title;
        QString weather;
        bool oneBlock;
        QString expectedTitle;
        QString expectedWeather;
    };
    const QString fullWidth64(64, QChar(u'月'));  // 128 bytes of CP932: fills the block
    // The 128 x's are all written into the record, but only 64 characters come back. The 20 w's
    // likewise come back as 10, so the result holds a 64-character title and a 10-character
    // weather at most. The one-block case puts its title in the 40 bytes at 24.
    const SCase cases[] = {
        {"Japanese", QStringLiteral("二月の日記"), QStringLiteral("晴れ"), false,
         QStringLiteral("二月の日記"), QStringLiteral("晴れ")},
        {"title of 64 double-byte characters", fullWidth64, QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ"),
         false, fullWidth64, QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ")},
        {"128 single-byte characters keep their first 64", QString(128, u'x'), QString(20, u'w'),
         false, QString(64, u'x'), QString(10, u'w')},
        {"one-block record", QStringLiteral("短い題"), QStringLiteral("雪"), true,
         QStringLiteral("短い題"), QStringLiteral("雪")},
    };
    // Versions 4 to 7 are the ones that keep these texts in CP932, so each case is run through all
    // four.
    for (int version = 4; version <= 7; ++version) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "version " << version << ": " << c.what);
            QByteArray out;
            ASSERT_EQ(
                COldRecordConversion::ConvertEntry(
                    version,
                    COldStoreBuilder::Entry(version, kDay, c.title, c.weather, 1, {}, c.oneBlock),
                    out),
                EResult::Converted);
            const CEntryRecord e = DecodeEntry(out);
            EXPECT_EQ(e.title, c.expectedTitle);
            EXPECT_EQ(e.weather, c.expectedWeather);
            // The date key must come through the re-encoding of the texts unchanged.
            EXPECT_EQ(SRecordHeader::Decode(B(out)).key, kDay);
        }
    }
}

TEST(OldRecordConversion, UnicodeTitlesAndWeatherStayFromVersion8) {
    for (int version = 8; version <= 10; ++version) {
        for (bool oneBlock : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "version " << version << (oneBlock ? " one block" : " two blocks"));
            // Each title fills its area exactly: 64 UTF-16 units are the 128 bytes of the title
            // block, and 20 units are the 40 bytes at 24.
            const QString title = oneBlock ? QString(20, u'題') : QString(64, u'題');
            const QByteArray record = COldStoreBuilder::Entry(
                version, kDay, title, QString(10, u'雨'), 0, {0x0000FF}, oneBlock);
            QByteArray out;
            ASSERT_EQ(COldRecordConversion::ConvertEntry(version, record, out), EResult::Converted);
            EXPECT_EQ(DecodeEntry(out).title, title);
            EXPECT_EQ(DecodeEntry(out).weather, QString(10, u'雨'));
            // Apart from length and own-colours flag, block 1 is taken over byte for byte.
            QByteArray expected = record.left(128);
            // The block count becomes 2 even when the input had one block.
            expected[8] = 2;
            // The flag is 1 here because the text colour 0x0000FF is not black.
            expected[102] = 1;
            EXPECT_EQ(out.left(128), expected);
        }
    }
}

TEST(OldRecordConversion, PlainTextFollowsTheStoreLayout) {
    // The CRLF, the ASCII and the 300 kanji push the compressed data past the first block for
    // every version.
    const QString text =
        QStringLiteral("一行目\r\n二行目 with ASCII ～ and more: ") + QString(300, u'本');
    for (int version = 4; version <= 8; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        QByteArray record = COldStoreBuilder::PlainText(version, kDay, text);
        record[14] = 0x5A;  // a kind-specific header byte nobody names stays
        QByteArray out;
        ASSERT_EQ(COldRecordConversion::ConvertPlainText(version, record, out), EResult::Converted);
        std::uint32_t unpacked = 0;
        EXPECT_EQ(TextOfPlainRecord(out, &unpacked), text + QChar(0));
        // The unpacked length counts the terminating NUL.
        EXPECT_EQ(unpacked, std::uint32_t((text.size() + 1) * 2));
        const std::uint32_t stored = Get32(B(out) + 32);
        // After its 44-byte header the first block has room for 84 data bytes, and each further
        // block holds 128. For example, 300 stored bytes give 2 + 216 / 128 = 3 blocks.
        const std::uint32_t blocks = stored <= 84 ? 1 : 2 + (stored - 84) / 128;
        EXPECT_EQ(Get32(B(out) + 8), blocks);
        EXPECT_EQ(out.size(), qsizetype(blocks) * 128);
        EXPECT_EQ(SRecordHeader::Decode(B(out)).key, kDay);
        EXPECT_EQ(out[14], 0x5A);
    }
    // From version 9 the record is already in the current form.
    for (int version = 9; version <= 10; ++version) {
        const QByteArray record = COldStoreBuilder::PlainText(version, kDay, text);
        QByteArray out;
        ASSERT_EQ(COldRecordConversion::ConvertPlainText(version, record, out), EResult::Converted);
        EXPECT_EQ(out, record);
    }
}

TEST(OldRecordConversion, PlainTextEndsAtAnEmbeddedNulAndLyingLengthsAreDamage) {
    for (int version : {7, 8}) {
        SCOPED_TRACE(version);
        QByteArray record = COldStoreBuilder::PlainText(version, kDay, QStringLiteral("前半"));
        // A NUL followed by more text: readers stop at the NUL, so the record does too.
        const int unit = version == 7 ? 1 : 2;
        // Up to version 8 the value at 24 is the byte length of the uncompressed text.
        const int length = int(Get32(B(record) + 24));
        // A NUL is written just after the text, then two more characters, and the declared length
        // is raised by three units so that it covers all three.
        record.replace(44 + length, unit, QByteArray(unit, '\0'));
        record.replace(44 + length + unit, 2 * unit,
                       version == 7 ? QByteArray("zz") : QByteArray("z\0z\0", 4));
        StoreFormat::Put32(reinterpret_cast<std::uint8_t*>(record.data()) + 24,
                           std::uint32_t(length + 3 * unit));
        QByteArray out;
        ASSERT_EQ(COldRecordConversion::ConvertPlainText(version, record, out), EResult::Converted);
        EXPECT_EQ(TextOfPlainRecord(out), QStringLiteral("前半") + QChar(0));

        // The whole record's size is larger than the 84 bytes the one block holds after offset 44.
        // Conversion must then report damage and leave `out` empty.
        StoreFormat::Put32(reinterpret_cast<std::uint8_t*>(record.data()) + 24,
                           std::uint32_t(record.size()));
        EXPECT_EQ(COldRecordConversion::ConvertPlainText(version, record, out), EResult::Damaged);
        EXPECT_TRUE(out.isEmpty());
    }
}

// Every field is set to a distinct non-default value, so a dropped or misplaced field shows up in
// one of the checks.
TEST(OldRecordConversion, StickyNotesGrowToThreeBlocks) {
    COldStoreBuilder::SNote n;
    n.text = QStringLiteral("付箋の文字");
    n.face = QStringLiteral("ＭＳ ゴシック");
    n.width = 7;
    n.height = 12;
    n.weight = 700;
    n.italic = 1;
    n.textColour = 0x102030;
    n.backColour = 0x80FFFF;
    n.position = 400;
    n.side = 1;
    n.transparency = 30;
    n.blink = 2;
    for (int version = 4; version <= 10; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        const QByteArray record = COldStoreBuilder::StickyNote(version, kDay, n);
        QByteArray out;
        // 800 is the window height used to turn pixel positions into ten-thousandths.
        ASSERT_EQ(COldRecordConversion::ConvertStickyNote(version, record, 800, out),
                  EResult::Converted);
        ASSERT_EQ(out.size(), 384);
        EXPECT_EQ(Get32(B(out) + 8), 3u);
        CStickyNoteRecord note;
        ASSERT_TRUE(CStickyNoteRecord::Decode(out, note));
        EXPECT_EQ(note.text, n.text);
        EXPECT_EQ(note.fontFace, n.face);
        EXPECT_EQ(note.fontWidth, 7u);
        EXPECT_EQ(note.fontHeight, 12u);
        EXPECT_EQ(note.fontWeight, 700u);
        EXPECT_TRUE(note.italic);
        EXPECT_EQ(note.textColour, 0x102030u);
        EXPECT_EQ(note.backColour, 0x80FFFFu);
        EXPECT_EQ(note.side, 1);
        // Transparency is kept only from version 6 on, and blink only from version 8 on; older
        // versions give 0.
        EXPECT_EQ(note.transparency, version <= 5 ? 0 : 30);
        EXPECT_EQ(note.blink, version <= 7 ? 0 : 2);
        // Pixels (to 9) become ten-thousandths of the 800-pixel window: 400 -> 5000.
        EXPECT_EQ(note.position, version <= 9 ? 5000u : 400u);
        // Version 10 notes are already in the current form and pass through unchanged.
        if (version >= 10) {
            EXPECT_EQ(out, record);
        }
    }
}

TEST(OldRecordConversion, StickyNotePositionsAreTenThousandthsOfTheWindowHeight) {
    struct SCase {
        std::uint32_t pixels;
        int height;
        std::uint32_t expected;
    };
    // The value is pixels times 10000 divided by the height, with the fraction cut off. For
    // example, 1 of 800 is 12.5, which becomes 12, and 1 of 3 becomes 3333. Results are capped at
    // 10000.
    const SCase cases[] = {
        {0, 800, 0},
        {1, 800, 12},
        {200, 800, 2500},
        {799, 800, 9987},
        {800, 800, 10000},
        {333, 1000, 3330},
        {1, 3, 3333},
        // Below the window the note sits at the bottom, as the layout puts it anyway.
        {801, 800, 10000},
        {0xFFFFFFFF, 800, 10000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " of " << c.height);
        COldStoreBuilder::SNote n;
        n.position = c.pixels;
        QByteArray out;
        ASSERT_EQ(COldRecordConversion::ConvertStickyNote(
                      9, COldStoreBuilder::StickyNote(9, kDay, n), c.height, out),
                  EResult::Converted);
        // The position is read at byte 120, the same offset the builder writes it to in the input.
        EXPECT_EQ(Get32(B(out) + 120), c.expected);
    }
}

TEST(OldRecordConversion, AttachmentNamesMoveToTheUnicodeNameArea) {
    const QByteArray data = QByteArray("attachment data ").repeated(20);
    // The long name is 204 characters, 404 bytes in CP932, so it overruns the 256-byte name area
    // of the old layout.
    const QString names[] = {QStringLiteral("写真.jpg"),
                             QString(200, u'名') + QStringLiteral(".txt")};
    for (int version = 4; version <= 10; ++version) {
        for (const QString& name : names) {
            SCOPED_TRACE(testing::Message() << "version " << version << " name of " << name.size());
            const QByteArray record = COldStoreBuilder::Attachment(version, kDay, 3, name, data);
            QByteArray out;
            ASSERT_EQ(COldRecordConversion::ConvertAttachment(version, record, out),
                      EResult::Converted);
            CAttachmentHeader h;
            ASSERT_TRUE(CAttachmentHeader::Decode(out, h));
            // A 200-character name is 400 bytes of CP932: only the first 256 bytes were kept.
            const QString kept = version <= 7 && name.size() > 128 ? name.left(128) : name;
            EXPECT_EQ(h.name, kept);
            EXPECT_EQ(h.number, 3u);
            EXPECT_EQ(h.size, std::uint64_t(data.size()));
            // 1000000001 is the value the builder writes at byte 40.
            EXPECT_EQ(h.created, 1000000001);
            // Converted data always starts at 640, whichever offset the old version used.
            EXPECT_EQ(out.mid(640, data.size()), data);
            EXPECT_EQ(out.size(), qsizetype(h.recordLength) * 128);
            if (version <= 7) {
                // Moving the data from 384 to 640 adds 256 bytes, exactly two blocks.
                EXPECT_EQ(h.recordLength, Get32(B(record) + 8) + 2);
                // Apart from the length field at 8-11, the first block's header bytes are copied
                // unchanged.
                EXPECT_EQ(out.left(8), record.left(8));
                EXPECT_EQ(out.mid(12, 116), record.mid(12, 116));
            } else {
                EXPECT_EQ(out, record);
            }
        }
    }
    QByteArray out;
    // A bare two-block attachment record ends at 256, before byte 384 where version-7 data begins,
    // and is reported as damaged.
    EXPECT_EQ(COldRecordConversion::ConvertAttachment(7, COldStoreBuilder::Record(4, kDay, 2), out),
              EResult::Damaged);
}
