// Record-level operations: entries and bodies, walks by date, counting, deleting, sticky
// notes, the weather list, the store-wide settings and the password.
#include <QFile>

#include "core/resources/stringids.h"
#include "core/store/codepage.h"
#include "core/store/streamcodec.h"
#include <functional>
#include "tests/support/rawstore.h"
#include "tests/support/filebytes.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

// Each test gets a fresh store from NewStore. TearDown then checks, while the store is still open,
// that the in-memory index agrees with the file, so every test also checks the index after its own
// writes.
class StoreRecords : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store = NewStore();
    }
    // A test that closed the store (or left it null) has no index to compare, so the check is
    // skipped rather than failed.
    void TearDown() override {
        if (store && store->IsOpen()) { EXPECT_TRUE(store->IndexMatchesFile()); }
    }

    // The rich text is wrapped as "{\rtf1 " + UTF-8 body + "}" so ReadRichText can be compared
    // byte for byte. ASSERT_TRUE inside a void helper only returns from the helper, and the
    // calling test goes on after a failed save.
    void Save(CDateKey key, const QString& title, const QString& body = {}, const QString& weather = {}) {
        SEntryContent c;
        c.entry.title = title;
        c.entry.weather = weather;
        c.plainText = body;
        c.richText = QByteArray("{\\rtf1 ") + body.toUtf8() + "}";
        ASSERT_TRUE(store->SaveEntry(key, c));
    }
    QString Title(CDateKey key) {
        CEntryRecord e;
        return store->ReadEntry(key, &e) ? e.title : QStringLiteral("<none>");
    }

    std::unique_ptr<CDiaryStore> store;
};

// Each case is saved on its own day (2024-03-01 to 03-05), so no case overwrites another.
TEST_F(StoreRecords, EntryFieldsRoundTripAtTheirLimits) {
    struct SCase {
        QString title;
        QString weather;
        QString expectedTitle;
        QString expectedWeather;
    };
    // t64 fills the 64-unit title field and w10 fills the ten-unit weather field exactly, with no
    // room for a terminator.
    const QString t64 = QString(64, QChar(u'日'));
    const QString w10 = QStringLiteral("晴れのち曇り時々雨だ");
    // Only the fourth case expects less than it saves: "超過" and "後" fall past the fields and are
    // cut off. The fifth case holds a surrogate pair (😀 counts as two UTF-16 units).
    const SCase cases[] = {
        {QString(), QStringLiteral("雨"), QString(), QStringLiteral("雨")},
        {QStringLiteral("a"), QString(), QStringLiteral("a"), QString()},
        {t64, w10, t64, w10},                               // full fields, no terminator
        {t64 + QStringLiteral("超過"), w10 + QStringLiteral("後"), t64, w10},  // cut to the field
        {QStringLiteral("絵文字😀と記号～"), QStringLiteral("☀"), QStringLiteral("絵文字😀と記号～"), QStringLiteral("☀")},
    };
    int day = 1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const CDateKey key = CDateKey::Day(2024, 3, day++);
        SEntryContent content;
        content.entry.title = c.title;
        content.entry.weather = c.weather;
        // Of these colour values, the fourth, 2, is the one read back below as a 32-bit value at
        // byte 8 of the record.
        content.entry.colours = {0x0000FF, true, 0x00FFFF, 2, true};
        content.plainText = QStringLiteral("x");
        ASSERT_TRUE(store->SaveEntry(key, content));
        CEntryRecord back;
        // ReadEntry returns the record's position in the file, and 0 means no entry. The position
        // is reused below to read the raw blocks.
        const std::uint64_t pos = store->ReadEntry(key, &back);
        ASSERT_NE(pos, 0u);
        EXPECT_EQ(back.title, c.expectedTitle);
        EXPECT_EQ(back.weather, c.expectedWeather);
        EXPECT_EQ(back.colours, content.entry.colours);
        // Weather at byte 65, ten units, no terminator when full.
        QByteArray raw;
        ASSERT_TRUE(store->ReadBlocks(pos, 2, raw));
        EXPECT_EQ(GetText16(reinterpret_cast<const std::uint8_t*>(raw.constData()) + 65, 10), c.expectedWeather);
        // Byte 85 is the first byte after the weather field (65 + 2 × 10). Both zero checks
        // therefore hold even when the weather fills all ten units.
        EXPECT_EQ(std::uint8_t(raw[64]), 0);
        EXPECT_EQ(std::uint8_t(raw[85]), 0);
        EXPECT_EQ(Get32(reinterpret_cast<const std::uint8_t*>(raw.constData()) + 8), 2u);
    }
}

TEST_F(StoreRecords, OneBlockEntryOfOlderVersionsOpensWithItsShortTitle) {
    // The store is closed so a hand-built file can be written under its path and opened fresh.
    store->CloseStore();
    CRawStore raw;
    // Together with the 24 bytes ahead of the body, 104 bytes give a single 128-byte block, which
    // block1 below confirms.
    QByteArray body(104, '\0');
    // Only 20 units are written, so the 21st unit never reaches the file.
    const QString title = QStringLiteral("古い形式のタイトル二十文字ちょうどですよね");  // 21 units
    PutText16(reinterpret_cast<std::uint8_t*>(body.data()), 20, title);  // bytes 24-63
    // Offset 41 in the body is record byte 65, the same weather position that two-block entries
    // use.
    PutText16(reinterpret_cast<std::uint8_t*>(body.data()) + 41, 10, QStringLiteral("晴れ"));  // byte 65
    raw.Add(kEntry, CDateKey::Day(2003, 7, 7), 1, body);
    raw.SealCount();
    ASSERT_TRUE(raw.Save(StorePath()));
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    ASSERT_TRUE(store->ValidateStore());
    CEntryRecord e;
    QByteArray block1;
    ASSERT_NE(store->ReadEntry(CDateKey::Day(2003, 7, 7), &e, &block1), 0u);
    // The old layout holds 20 units, so the title read back is the saved one minus its last unit.
    EXPECT_EQ(e.title, title.left(20));
    EXPECT_EQ(e.weather, QStringLiteral("晴れ"));
    // The third argument receives the record's first block, 128 bytes here.
    EXPECT_EQ(block1.size(), 128);
}

TEST_F(StoreRecords, BodiesRoundTripAndPlainTextLengthFollowsTheStoredSize) {
    QString longBody;
    // Multiplying by 7919 modulo 20000 scatters the characters over the CJK range, so compression
    // barely shrinks them and the record spans several blocks.
    for (int i = 0; i < 3000; ++i) longBody += QChar(0x4E00 + (i * 7919) % 20000);  // barely compressible
    const struct {
        const char* what;
        QString body;
    } cases[] = {
        {"empty", QString()},
        {"short", QStringLiteral("今日は晴れ。")},
        {"lines and surrogates", QStringLiteral("一行目\r\n二行目 😀\r\n\r\n三行目")},
        {"long", longBody},
    };
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CDateKey key = CDateKey::Day(2025, 1, day++);
        Save(key, QStringLiteral("t"), c.body);
        EXPECT_EQ(store->ReadPlainText(key), c.body);
        EXPECT_EQ(store->ReadRichText(key), QByteArray("{\\rtf1 ") + c.body.toUtf8() + "}");
        const std::uint64_t pos = store->FindRecord(kPlainText, key);
        ASSERT_NE(pos, 0u);
        QByteArray first;
        ASSERT_TRUE(store->ReadBlocks(pos, 1, first));
        const auto* b = reinterpret_cast<const std::uint8_t*>(first.constData());
        // Record byte 32 holds the compressed size, and byte 24 holds the size before compression.
        const std::uint32_t stored = Get32(b + 32);
        EXPECT_EQ(b[28], 1);                                         // always compressed
        // The unpacked size counts the terminating NUL. "今日は晴れ。" has 6 units, giving (6 + 1) × 2 =
        // 14 bytes, and an empty body gives 2.
        EXPECT_EQ(Get32(b + 24), std::uint32_t((c.body.size() + 1) * 2));  // with its NUL
        // Integer division: stored 84 gives 1 block, 100 gives 2 + 16/128 = 2, and 300 gives 2 +
        // 216/128 = 3.
        const std::uint32_t expectedLength = stored <= 84 ? 1 : 2 + (stored - 84) / 128;
        EXPECT_EQ(store->Index().At(pos)->length, expectedLength);
    }
    // A date that was never saved yields no value rather than an empty string.
    EXPECT_FALSE(store->ReadPlainText(CDateKey::Day(2025, 2, 1)).has_value());
    EXPECT_FALSE(store->ReadRichText(CDateKey::Day(2025, 2, 1)).has_value());
}

// With plain text mode on, a save keeps only the plain body, and no rich-text record exists for
// the day.
TEST_F(StoreRecords, PlainTextModeStoresNoRichText) {
    ASSERT_TRUE(store->SetPlainTextMode(true));
    const CDateKey key = CDateKey::Day(2025, 4, 4);
    Save(key, QStringLiteral("t"), QStringLiteral("本文"));
    EXPECT_EQ(store->FindRichText(key), 0u);
    EXPECT_EQ(store->ReadPlainText(key), QStringLiteral("本文"));
}

TEST_F(StoreRecords, EmptyEntryIsGoneButOwnColoursKeepIt) {
    const CDateKey key = CDateKey::Day(2025, 5, 5);
    Save(key, QStringLiteral("消える"), QStringLiteral("本文"));
    // Default content, with no title, body or own colours, saved over an existing day removes the
    // entry and both bodies.
    SEntryContent empty;
    ASSERT_TRUE(store->SaveEntry(key, empty));
    EXPECT_EQ(store->ReadEntry(key), 0u);
    EXPECT_EQ(store->FindRecord(kPlainText, key), 0u);
    EXPECT_EQ(store->FindRichText(key), 0u);

    SEntryContent coloured;
    // The own-colours flag alone is enough to keep an entry record, even with an empty title and
    // body.
    coloured.entry.colours.own = true;
    coloured.entry.colours.text = 0x0000FF;
    ASSERT_TRUE(store->SaveEntry(key, coloured));
    CEntryRecord e;
    ASSERT_NE(store->ReadEntry(key, &e), 0u);
    EXPECT_TRUE(e.colours.own);
}

TEST_F(StoreRecords, ResavingKeepsExactlyOneRecordPerKind) {
    const CDateKey key = CDateKey::Day(2025, 6, 1);
    // The bodies grow from 0 to 800 characters, so each save needs more room. The checks below
    // show that every kind still has exactly one live record for the key.
    for (int i = 0; i < 5; ++i) Save(key, QStringLiteral("版%1").arg(i), QString(200 * i, QChar(u'あ')));
    for (std::uint8_t kind : {kEntry, kPlainText, kRichText}) {
        const auto* live = store->Index().Find(kind, key);
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(live->size(), 1u) << int(kind);
    }
    EXPECT_EQ(Title(key), QStringLiteral("版4"));
}

TEST_F(StoreRecords, SetEntryColoursRewritesOnlyTheColours) {
    const CDateKey key = CDateKey::Day(2025, 7, 1);
    Save(key, QStringLiteral("色"), QStringLiteral("本文"), QStringLiteral("雨"));
    // SetEntryColours must leave the title and weather as they were and change only the colours.
    const STitleColours c{0x112233, true, 0x445566, 1, true};
    ASSERT_TRUE(store->SetEntryColours(key, c));
    CEntryRecord e;
    ASSERT_NE(store->ReadEntry(key, &e), 0u);
    EXPECT_EQ(e.colours, c);
    EXPECT_EQ(e.title, QStringLiteral("色"));
    EXPECT_EQ(e.weather, QStringLiteral("雨"));
    // A date without an entry gets an empty one carrying the colours.
    const CDateKey bare = CDateKey::Day(2025, 7, 2);
    ASSERT_TRUE(store->SetEntryColours(bare, c));
    ASSERT_NE(store->ReadEntry(bare, &e), 0u);
    EXPECT_TRUE(e.title.isEmpty());
    EXPECT_EQ(e.colours, c);
}

TEST_F(StoreRecords, NearestEntryByDate) {
    Save(CDateKey::Day(2024, 1, 10), QStringLiteral("a"), QStringLiteral("a"));
    Save(CDateKey::Month(2024, 2), QStringLiteral("月"), QStringLiteral("m"));
    Save(CDateKey::Day(2024, 2, 5), QStringLiteral("b"), QStringLiteral("b"));
    Save(CDateKey::Year(2025), QStringLiteral("年"), QStringLiteral("y"));
    const QString file = WriteFile(QStringLiteral("f.txt"), "attachment");
    // The attachment on 2024-03-01 takes part in the walk, as the expected next and previous keys
    // show.
    ASSERT_TRUE(store->AddAttachment(file, CDateKey::Day(2024, 3, 1), 1));
    // An entry record alone (no body) does not take part.
    ASSERT_TRUE(store->SetEntryColours(CDateKey::Day(2024, 1, 20), STitleColours{1, false, 0, 0, true}));

    // keyAt turns a position into its key text, and 0 (no record) into "0". A month key reads
    // "20240200" and a year key "20250000", which is why month and year notes sort before the days
    // they cover.
    auto keyAt = [&](std::uint64_t pos) { return pos ? store->Index().At(pos)->key.ToText() : QStringLiteral("0"); };
    const struct {
        CDateKey from;
        const char* next;
        const char* previous;
    } cases[] = {
        {CDateKey::Day(2024, 1, 10), "20240200", "0"},
        {CDateKey::Day(2024, 1, 15), "20240200", "20240110"},
        {CDateKey::Day(2024, 2, 1), "20240205", "20240200"},
        {CDateKey::Day(2024, 2, 5), "20240301", "20240200"},
        {CDateKey::Day(2024, 3, 1), "20250000", "20240205"},
        {CDateKey::Year(2025), "0", "20240301"},
        {CDateKey::Day(1999, 1, 1), "20240110", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.ToText().toStdString());
        EXPECT_EQ(keyAt(store->NextRecordByDate(c.from)), QString::fromLatin1(c.next));
        EXPECT_EQ(keyAt(store->PreviousRecordByDate(c.from)), QString::fromLatin1(c.previous));
    }
}

TEST_F(StoreRecords, WalksByKindSetAndYear) {
    Save(CDateKey::Day(2022, 12, 31), QStringLiteral("a"), QStringLiteral("x"));
    Save(CDateKey::Day(2023, 1, 1), QStringLiteral("b"), QStringLiteral("y"));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("f.txt"), "f"), CDateKey::Day(2023, 5, 5), 1));
    // Deleting 2022-12-31 frees its records, so the walk below meets only the 2023 plain text and
    // the attachment.
    ASSERT_TRUE(store->DeleteDay(CDateKey::Day(2022, 12, 31), false, false));

    std::vector<QString> seen;
    SRecordHeader h;
    // NextRecord searches from the given position onward, so pos + 1 continues after the record
    // just found. The header it fills must match what ReadRecordHeader reads from the file.
    for (std::uint64_t pos = store->NextRecord(0, CKindSet{kPlainText, kAttachment}, &h); pos;
         pos = store->NextRecord(pos + 1, CKindSet{kPlainText, kAttachment}, &h)) {
        SRecordHeader fromFile;
        ASSERT_TRUE(store->ReadRecordHeader(pos, fromFile));
        EXPECT_EQ(fromFile.kind, h.kind);
        EXPECT_EQ(fromFile.length, h.length);
        seen.push_back(QString::number(h.kind) + h.key.ToText());
    }
    // Each string is the kind number followed by the key, so 2 marks plain text and 4 the
    // attachment.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("220230101"), QStringLiteral("420230505")}));

    // A year with only freed records has no data; the next year has.
    EXPECT_EQ(store->NextRecordOfYear(0, 2022), 0u);
    const std::uint64_t first = store->NextRecordOfYear(0, 2023, &h);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(h.key.year(), 2023);
    // No record past the first one belongs to 1999, so the search comes back empty.
    EXPECT_EQ(store->NextRecordOfYear(first + 1, 1999), 0u);
}

TEST_F(StoreRecords, CountingByKeyRange) {
    Save(CDateKey::Year(2024), QStringLiteral("年"), QStringLiteral("y"));
    Save(CDateKey::Month(2024, 5), QStringLiteral("月"), QStringLiteral("m"));
    Save(CDateKey::Day(2024, 5, 1), QStringLiteral("1"), QStringLiteral("d"));
    Save(CDateKey::Day(2024, 5, 31), QStringLiteral("31"), QStringLiteral("d"));
    Save(CDateKey::Day(2024, 6, 1), QStringLiteral("6"), QStringLiteral("d"));
    // The deleted day frees three records (entry, plain text and rich text). They count under
    // kFree and still carry the key 2023-05-02.
    Save(CDateKey::Day(2023, 5, 2), QStringLiteral("old"), QStringLiteral("d"));
    ASSERT_TRUE(store->DeleteDay(CDateKey::Day(2023, 5, 2), false, false));

    const struct {
        const char* lowest;
        const char* highest;
        std::uint64_t entries;
        std::uint64_t freed;
    } cases[] = {
        {"20240500", "20240599", 3, 0},  // the month note and its days, not the year note
        {"20240000", "20249999", 5, 0},
        {"", "", 6 - 1, 3},              // everything; the freed day counts under kind 0
        {"20230502", "20230502", 0, 3},  // freed records keep their old key
        {"20240601", "20240601", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lowest) + ".." + c.highest);
        // counts is indexed by kind, with kFree's slot counting freed records.
        std::array<std::uint64_t, 8> counts{};
        // Empty bounds count the whole store, as the "everything" case shows.
        ASSERT_TRUE(store->CountRecords(QString::fromLatin1(c.lowest), QString::fromLatin1(c.highest), counts));
        EXPECT_EQ(counts[kEntry], c.entries);
        EXPECT_EQ(counts[kPlainText], c.entries);
        EXPECT_EQ(counts[kFree], c.freed);
    }
}

TEST_F(StoreRecords, DeleteDayFreesWhatItsFlagsSay) {
    const CDateKey key = CDateKey::Day(2024, 8, 8);
    const struct {
        bool attachments;
        bool sticky;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attachments << c.sticky);
        Save(key, QStringLiteral("日"), QStringLiteral("本文"));
        // The guards add the attachment and the sticky note only when they are absent, so each
        // kind is never present twice.
        if (!store->FindAttachment(key, 1)) {
            ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "data"), key, 1));
        }
        if (!store->ReadStickyNote(key)) {
            CStickyNoteRecord note;
            note.text = QStringLiteral("付箋");
            ASSERT_TRUE(store->WriteStickyNote(key, note));
        }
        ASSERT_TRUE(store->DeleteDay(key, c.attachments, c.sticky));
        EXPECT_EQ(store->ReadEntry(key), 0u);
        EXPECT_FALSE(store->ReadPlainText(key).has_value());
        EXPECT_EQ(store->FindRichText(key), 0u);
        // The attachment is gone exactly when its flag was set, and the same holds for the sticky
        // note on the next line.
        EXPECT_EQ(store->FindAttachment(key, 1) == 0, c.attachments);
        EXPECT_EQ(store->ReadStickyNote(key) == 0, c.sticky);
        // A later entry for the same day finds what was kept.
        Save(key, QStringLiteral("再"), QStringLiteral("x"));
        EXPECT_EQ(store->FindAttachment(key, 1) != 0, !c.attachments);
        // Clearing everything here lets the next case add the attachment and note again.
        ASSERT_TRUE(store->DeleteDay(key, true, true));
    }
    // Nothing here wrote a weather list, so loading yields the default list.
    EXPECT_TRUE(store->LoadWeatherList() == CDiaryStore::DefaultWeatherList());
}

TEST_F(StoreRecords, DeleteAllDataKeepsHeaderAndWeatherList) {
    Save(CDateKey::Day(2024, 1, 1), QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "data"), CDateKey::Day(2024, 1, 1), 1));
    CStickyNoteRecord note;
    // A sticky note on a year key is among the records DeleteAllData removes.
    ASSERT_TRUE(store->WriteStickyNote(CDateKey::Year(2024), note));
    const QStringList weather = {QStringLiteral("霧")};
    ASSERT_TRUE(store->WriteWeatherList(weather));
    ASSERT_TRUE(store->DeleteAllData());
    std::array<std::uint64_t, 8> counts{};
    ASSERT_TRUE(store->CountRecords({}, {}, counts));
    // Kinds 1 to 7 are all zero except the weather list, which survives with its one record.
    for (int kind = 1; kind <= 7; ++kind) EXPECT_EQ(counts[kind], kind == kWeatherList ? 1u : 0u) << kind;
    EXPECT_EQ(store->ReadWeatherList()->first(), QStringLiteral("霧"));
}

TEST_F(StoreRecords, StickyNotesRoundTripAndReplace) {
    CStickyNoteRecord note;
    note.fontFace = QStringLiteral("ＭＳ Ｐゴシック");
    note.fontWidth = 7;
    note.fontHeight = 16;
    note.fontWeight = 700;
    note.italic = true;
    note.textColour = 0x000080;
    note.backColour = 0x80FFFF;
    note.position = 9999;
    note.side = 1;
    note.transparency = 99;
    note.blink = 2;
    note.hasStart = true;
    note.start = CDateKey::Day(2024, 1, 1);
    note.hasEnd = true;
    note.end = CDateKey::Day(2024, 12, 31);
    // The text is a full 64 units, and the == check below compares every field of the note.
    note.text = QString(64, QChar(u'付'));
    const CDateKey key = CDateKey::Month(2024, 9);
    ASSERT_TRUE(store->WriteStickyNote(key, note));
    CStickyNoteRecord back;
    ASSERT_NE(store->ReadStickyNote(key, &back), 0u);
    EXPECT_EQ(back, note);

    note.text = QStringLiteral("書き換え");
    ASSERT_TRUE(store->WriteStickyNote(key, note));
    // A second note on a day key gives the walk two notes to find. Rewriting the month note keeps
    // a single live record for it.
    ASSERT_TRUE(store->WriteStickyNote(CDateKey::Day(2024, 9, 3), note));
    EXPECT_EQ(store->Index().Find(kStickyNote, key)->size(), 1u);
    // Walking every note finds both once.
    std::vector<QString> seen;
    CDateKey k;
    // NextStickyNote also fills the key and note of each hit, and pos + 1 steps past the current
    // one.
    for (std::uint64_t pos = store->NextStickyNote(0, &k, &back); pos; pos = store->NextStickyNote(pos + 1, &k, &back))
        seen.push_back(k.ToText() + back.text);
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_TRUE(store->DeleteStickyNote(key));
    EXPECT_EQ(store->ReadStickyNote(key), 0u);
    // Deleting a note that no longer exists reports failure.
    EXPECT_FALSE(store->DeleteStickyNote(key));
}

TEST_F(StoreRecords, WeatherListDefaultsAndIsWrittenOnFirstRead) {
    // A new store has no weather record until LoadWeatherList runs.
    EXPECT_FALSE(store->ReadWeatherList().has_value());
    const QStringList list = store->LoadWeatherList();
    // The default list has 20 slots: four named kinds of weather, then an empty fifth.
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.mid(0, 4), (QStringList{QStringLiteral("晴れ"), QStringLiteral("曇り"), QStringLiteral("雨"), QStringLiteral("雪")}));
    EXPECT_TRUE(list[4].isEmpty());
    ASSERT_TRUE(store->ReadWeatherList().has_value());
    QStringList mine = list;
    // Ten units fill the weather field, matching the limit the first test checks.
    mine[4] = QStringLiteral("晴れのち曇り時々雨だ");  // ten units
    ASSERT_TRUE(store->WriteWeatherList(mine));
    store = Reopen(std::move(store));
    EXPECT_EQ(store->ReadWeatherList(), mine);
    int lists = 0;
    // Writing over the default list leaves one weather record, not two.
    for (const auto& [pos, e] : store->Index().Records()) lists += e.kind == kWeatherList;
    EXPECT_EQ(lists, 1);
}

TEST_F(StoreRecords, StoreWideSettingsPersist) {
    ASSERT_TRUE(store->SetPlainTextMode(false));
    ASSERT_TRUE(store->SetPasswordWithoutEnter(false));
    ASSERT_TRUE(store->SetShrinkPictures(false));
    ASSERT_TRUE(store->SetMaxPictureSide(640));
    store = Reopen(std::move(store));
    // Setting the mode explicitly, even to false, counts as a choice that survives the reopen.
    EXPECT_TRUE(store->IsPlainTextModeChosen());
    EXPECT_FALSE(store->GetPlainTextMode());
    EXPECT_FALSE(store->GetPasswordWithoutEnter());
    EXPECT_FALSE(store->GetShrinkPictures());
    EXPECT_EQ(store->GetMaxPictureSide(), 640u);
    // Deciphered header byte 49 holds 2 with plain text mode off and 1 with it on, as the two
    // checks show.
    EXPECT_EQ(std::uint8_t(CRawStore::Decipher(StorePath())[49]), 2);
    ASSERT_TRUE(store->SetPlainTextMode(true));
    EXPECT_EQ(std::uint8_t(CRawStore::Decipher(StorePath())[49]), 1);
}

TEST_F(StoreRecords, PasswordIsStoredInCp932AndChecked) {
    const struct {
        const char* what;
        QString password;
        bool accepted;
    } cases[] = {
        {"ascii, ten characters", QStringLiteral("Abc123!xyZ"), true},
        {"eleven bytes fill the field", QStringLiteral("Abc123!xyZ9"), true},
        {"double-byte characters", QStringLiteral("パスワ"), true},
        {"half-width katakana", QStringLiteral("ﾊﾟｽﾜｰﾄﾞ"), true},
        {"too long for the field", QStringLiteral("123456789012"), false},
        {"double-byte past the field", QStringLiteral("パスワード一"), false},
        {"no CP932 form", QStringLiteral("pass€"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from "before", so a rejected password must leave "before" in place
        // after the reopen.
        ASSERT_TRUE(store->SetPassword(QStringLiteral("before")));
        EXPECT_EQ(store->SetPassword(c.password), c.accepted);
        store = Reopen(std::move(store));
        EXPECT_EQ(store->GetPassword(), c.accepted ? c.password : QStringLiteral("before"));
    }
    ASSERT_TRUE(store->SetPassword(QStringLiteral("パス")));
    // "パス" takes 4 CP932 bytes at deciphered offset 28, and the remaining 7 bytes of the field are
    // zeroed.
    EXPECT_EQ(CRawStore::Decipher(StorePath()).mid(28, 11), CCodePage::ToAnsi(QStringLiteral("パス")) + QByteArray(7, '\0'));
    ASSERT_TRUE(store->SetPassword(QString()));
    // An empty password clears all 11 bytes.
    EXPECT_EQ(CRawStore::Decipher(StorePath()).mid(28, 11), QByteArray(11, '\0'));
    EXPECT_TRUE(store->GetPassword().isEmpty());
}

TEST_F(StoreRecords, DamagedBodiesGiveMessage122AndNoText) {
    store->CloseStore();
    const CDateKey key = CDateKey::Day(2024, 1, 1);
    struct SCase {
        const char* what;
        std::function<void(CRawStore&)> build;
        // Lengths the record cannot hold make the store invalid at the walk already, and the
        // record is never handed to a reader.
        bool walkRefuses = false;
    };
    // Body offsets 0, 4, 8 and 20 become record bytes 24, 28, 32 and 44, the unpacked size, packed
    // flag, stored size and data. At most 84 data bytes fit in this single block.
    auto plainBody = [](std::uint32_t unpacked, std::uint8_t packed, std::uint32_t stored, const QByteArray& data) {
        QByteArray b(104, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(b.data());
        Put32(p, unpacked);
        p[4] = packed;
        Put32(p + 8, stored);
        std::memcpy(p + 20, data.constData(), std::size_t(std::min<qsizetype>(data.size(), 84)));
        return b;
    };
    QByteArray zipped;
    // UTF-16LE "abc" plus its NUL: (3 + 1) × 2 = 8 bytes.
    const QByteArray text("a\0b\0c\0\0\0", 8);
    ASSERT_TRUE(CStreamCodec::Compress(text.constData(), text.size(), zipped));
    const SCase cases[] = {
        {"stream damaged", [&](CRawStore& s) {
             QByteArray bad = zipped;
             // Inverting one byte of the compressed stream makes decompression fail, while the
             // fields stay plausible.
             bad[3] = char(~bad[3]);
             s.Add(kPlainText, key, 1, plainBody(8, 1, std::uint32_t(bad.size()), bad));
         }},
        {"stored length past the record", [&](CRawStore& s) {
             // 5000 stored bytes cannot fit in a one-block record, so validation rejects the
             // store.
             s.Add(kPlainText, key, 1, plainBody(8, 1, 5000, zipped));
         }, true},
        {"inflates past the unpacked length", [&](CRawStore& s) {
             // The stream inflates to 8 bytes but the record claims 4, so decompression must stop
             // with an error.
             s.Add(kPlainText, key, 1, plainBody(4, 1, std::uint32_t(zipped.size()), zipped));
         }},
        {"raw text longer than the record", [&](CRawStore& s) {
             // An uncompressed body claiming 0x7FFFFFFF bytes far exceeds the record, and
             // validation rejects it too.
             s.Add(kPlainText, key, 1, plainBody(0x7FFFFFFF, 0, 0, text));
         }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRawStore raw;
        c.build(raw);
        raw.SealCount();
        ASSERT_TRUE(raw.Save(StorePath()));
        ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        EXPECT_EQ(store->ValidateStore(), !c.walkRefuses);
        // Clearing the messages first means only the reader's own messages are checked.
        ui.Clear();
        EXPECT_FALSE(store->ReadPlainText(key).has_value());
        if (!c.walkRefuses) {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::DecompressFailed});
        }
        store->CloseStore();
    }
    // The same builder with honest fields reads back.
    CRawStore raw;
    // With truthful sizes the same layout decompresses to "abc", which shows the failures above
    // come from the damaged fields alone.
    raw.Add(kPlainText, key, 1, plainBody(8, 1, std::uint32_t(zipped.size()), zipped));
    raw.SealCount();
    ASSERT_TRUE(raw.Save(StorePath()));
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    EXPECT_EQ(store->ReadPlainText(key), QStringLiteral("abc"));
}

}  // namespace

namespace {

// The write gate runs once, before the first change to the file, of this open or a later
// one; opening, reading and a read-only open never run it.
TEST_F(StoreRecords, TheWriteGateRunsOnceBeforeTheFirstChange) {
    const CDateKey key = CDateKey::Day(2024, 3, 1);
    SEntryContent c;
    c.entry.title = QStringLiteral("前");
    c.plainText = QStringLiteral("本文");
    ASSERT_TRUE(store->SaveEntry(key, c));
    store->CloseStore();

    int calls = 0;
    // Bytes as saved, which the gate must still see when it runs.
    const QByteArray before = TestFiles::ReadBytes(StorePath());
    store->SetWriteGate([&] {
        ++calls;
        // Whatever waits here sees the file as it was: nothing was written yet.
        EXPECT_EQ(TestFiles::ReadBytes(StorePath()), before);
    });
    // A read-only open followed by a read must not trigger the gate.
    ASSERT_EQ(store->OpenStore(StorePath(), /*readOnlyWanted=*/true), CDiaryStore::kOpened);
    EXPECT_EQ(store->ReadPlainText(key), QStringLiteral("本文"));
    store->CloseStore();
    // A writable open, a validation and a read also leave calls at 0.
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    EXPECT_TRUE(store->ValidateStore());
    EXPECT_EQ(store->ReadPlainText(key), QStringLiteral("本文"));
    EXPECT_EQ(calls, 0);

    c.plainText = QStringLiteral("後の本文");
    // The first real change runs the gate exactly once.
    ASSERT_TRUE(store->SaveEntry(key, c));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 3, 2), c));
    store = Reopen(std::move(store));
    ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 3, 3), c));
    // A later save in the same open, and another after the reopen, leave the count at one.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(store->ReadPlainText(key), QStringLiteral("後の本文"));
}

}  // namespace
