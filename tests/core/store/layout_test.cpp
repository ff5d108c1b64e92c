// The store file itself: creation, opening, validation, allocation, growth, the size
// limit, the header guard and freeing.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <functional>

#include "core/resources/stringids.h"
#include "tests/support/rawstore.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

// A record image of `length` blocks of the given kind, its body filled with `fill`.
QByteArray Image(std::uint8_t kind, CDateKey key, std::uint32_t length, char fill = 'd') {
    QByteArray image(qsizetype(length) * 128, fill);
    SRecordHeader h;
    h.kind = kind;
    h.key = key;
    h.length = length;
    h.Encode(reinterpret_cast<std::uint8_t*>(image.data()));
    // A text declares as much packed data as its length holds, so that the length fits.
    if (kind == kPlainText || kind == kRichText) {
        auto* b = reinterpret_cast<std::uint8_t*>(image.data());
        std::memset(b + 24, 0, 20);
        b[28] = 1;
        const std::uint64_t rest = (std::uint64_t(length) - 1) * 128;
        if (kind == kRichText) Put64(b + 32, rest);
        else Put32(b + 32, std::uint32_t(length == 1 ? 0 : 84 + rest));
    }
    return image;
}

// (block, kind, length) of every record in file order.
std::vector<std::tuple<std::uint64_t, int, std::uint32_t>> Layout(const CDiaryStore& store) {
    std::vector<std::tuple<std::uint64_t, int, std::uint32_t>> out;
    for (const auto& [pos, e] : store.Index().Records()) out.emplace_back(pos, e.kind, e.length);
    return out;
}

using LayoutT = std::vector<std::tuple<std::uint64_t, int, std::uint32_t>>;

class StoreLayout : public StoreFixture {};

TEST_F(StoreLayout, NewStoreIsOneHeaderBlockWithTheCreationValues) {
    auto store = NewStore();
    EXPECT_EQ(QFileInfo(StorePath()).size(), 128);
    EXPECT_EQ(store->BlockCount(), 1u);
    EXPECT_TRUE(store->ValidateStore());
    EXPECT_EQ(Layout(*store), (LayoutT{{0, 255, 1}}));

    const QByteArray h = CRawStore::Decipher(StorePath());
    const auto* b = reinterpret_cast<const std::uint8_t*>(h.constData());
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(Get32(b + 8), 1u);
    EXPECT_EQ(Get32(b + 24), 1u);
    EXPECT_EQ(QByteArray(h.constData() + 28, 11), QByteArray(11, '\0'));  // no password
    EXPECT_EQ(b[39], 4);
    EXPECT_EQ(b[40], 70);
    EXPECT_EQ(QByteArray(h.constData() + 41, 7), QByteArray("LumVane"));
    EXPECT_EQ(b[48], 1);
    EXPECT_EQ(b[49], 0);  // plain-text mode never chosen: the first start asks
    EXPECT_EQ(b[50], 1);
    EXPECT_EQ(b[51], 1);
    EXPECT_EQ(Get32(b + 52), 1280u);
    EXPECT_FALSE(store->IsPlainTextModeChosen());
    EXPECT_TRUE(store->GetShrinkPictures());
    EXPECT_TRUE(store->GetPasswordWithoutEnter());
}

TEST_F(StoreLayout, MigrationVariantWritesItsOwnValues) {
    CDiaryStore store(&ui);
    store.SetStoreKey(CStoreKey::Application());
    ASSERT_TRUE(store.CreateStore(StorePath(), CDiaryStore::ECreateValues::Migration));
    const QByteArray h = CRawStore::Decipher(StorePath());
    const auto* b = reinterpret_cast<const std::uint8_t*>(h.constData());
    EXPECT_EQ(b[39], 2);
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[49], 1);
    EXPECT_EQ(b[50], 0);
    EXPECT_EQ(b[51], 0);
    EXPECT_EQ(Get32(b + 52), 0u);
    ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
    EXPECT_TRUE(store.ValidateStore());
    EXPECT_EQ(store.GetMaxPictureSide(), 0u);  // callers read 0 as 1280
}

TEST_F(StoreLayout, OpenResults) {
    auto store = NewStore();
    // A second opener of the same file sees it in use, whether from this process or another.
    CDiaryStore second(&ui);
    second.SetStoreKey(CStoreKey::Application());
    EXPECT_EQ(second.OpenStore(StorePath()), CDiaryStore::kInUse);
    EXPECT_EQ(second.OpenStore(StorePath(), true), CDiaryStore::kInUse);
    EXPECT_EQ(second.OpenStore(PathOf("missing.dat")), CDiaryStore::kOpenFailed);
    EXPECT_EQ(second.OpenStore(m_dir.path()), CDiaryStore::kOpenFailed);
    store->CloseStore();
    EXPECT_EQ(second.OpenStore(StorePath()), CDiaryStore::kOpened);
    // Without a key nothing is opened.
    CDiaryStore keyless(&ui);
    second.CloseStore();
    EXPECT_EQ(keyless.OpenStore(StorePath()), CDiaryStore::kOpenFailed);
}

TEST_F(StoreLayout, ReadOnlyStoreReadsButWritesNothing) {
    {
        auto store = NewStore();
        SEntryContent c;
        c.entry.title = QStringLiteral("読むだけ");
        c.plainText = QStringLiteral("本文");
        ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 5, 1), c));
    }
    const CDateKey day = CDateKey::Day(2024, 5, 1);
    for (bool byAttribute : {true, false}) {
        SCOPED_TRACE(byAttribute ? "file without write permission" : "read-only asked for");
        if (byAttribute) { ASSERT_EQ(::chmod(QFile::encodeName(StorePath()).constData(), 0444), 0); }
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        CDiaryStore store(&ui);
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(StorePath(), !byAttribute), CDiaryStore::kOpened);
        EXPECT_TRUE(store.IsReadOnly());
        EXPECT_TRUE(store.ValidateStore());
        CEntryRecord e;
        EXPECT_NE(store.ReadEntry(day, &e), 0u);
        EXPECT_EQ(e.title, QStringLiteral("読むだけ"));
        SEntryContent c;
        c.entry.title = QStringLiteral("変更");
        EXPECT_FALSE(store.SaveEntry(day, c));
        EXPECT_FALSE(store.DeleteDay(day, true, true));
        EXPECT_FALSE(store.SetPassword(QStringLiteral("abc")));
        EXPECT_FALSE(store.SetPlainTextMode(true));
        EXPECT_FALSE(store.WriteWeatherList(CDiaryStore::DefaultWeatherList()));
        EXPECT_FALSE(store.WriteRecord(Image(kPlainText, day, 1)));
        EXPECT_FALSE(store.FreeRecord(1));
        store.CloseStore();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        if (byAttribute) { ASSERT_EQ(::chmod(QFile::encodeName(StorePath()).constData(), 0644), 0); }
    }
    // A closed store refuses too.
    CDiaryStore closed(&ui);
    closed.SetStoreKey(CStoreKey::Application());
    EXPECT_FALSE(closed.WriteRecord(Image(kPlainText, day, 1)));
    EXPECT_EQ(closed.AllocateBlocks(1), 0u);
    EXPECT_EQ(closed.GrowStore(5), 0u);
}

// Damaged and foreign files: each opens or fails cleanly and never validates.
TEST_F(StoreLayout, DamagedStoresAreRefusedCleanly) {
    struct SCase {
        const char* what;
        std::function<QByteArray()> bytes;
    };
    auto valid = [] {
        CRawStore s;
        s.Add(kEntry, CDateKey::Day(2024, 1, 1), 2);
        s.Add(kPlainText, CDateKey::Day(2024, 1, 1), 1);
        s.SealCount();
        return s;
    };
    const SCase cases[] = {
        {"empty file", [] { return QByteArray(); }},
        {"shorter than one block", [=] { return valid().Enciphered().left(100); }},
        {"truncated inside a record", [=] { return valid().Enciphered().left(128 * 2); }},
        {"wrong magic", [=] {
             CRawStore s = valid();
             std::memcpy(s.Bytes() + 41, "LumVanX", 7);
             return s.Enciphered();
         }},
        {"another key", [=] { return valid().Enciphered(CStoreKey::FromSecret("some other secret")); }},
        {"kind 9", [] {
             CRawStore s;
             s.Add(9, CDateKey::Day(2024, 1, 1), 1);
             s.SealCount();
             return s.Enciphered();
         }},
        {"kind 254", [] {
             CRawStore s;
             s.Add(254, CDateKey(), 1);
             s.SealCount();
             return s.Enciphered();
         }},
        {"zero length", [] {
             CRawStore s;
             s.Add(kEntry, CDateKey::Day(2024, 1, 1), 2);
             s.Add(kPlainText, CDateKey::Day(2024, 1, 1), 1);
             s.SealCount();
             Put32(s.Bytes() + 3 * 128 + 8, 0);
             return s.Enciphered();
         }},
        {"last record past the block count", [] {
             CRawStore s;
             s.Add(kEntry, CDateKey::Day(2024, 1, 1), 2);
             s.SealCount();
             Put32(s.Bytes() + 128 + 8, 3);
             return s.Enciphered();
         }},
        {"record length near 2^32", [] {
             CRawStore s;
             s.Add(kAttachment, CDateKey::Day(2024, 1, 1), 5);
             s.SealCount();
             Put32(s.Bytes() + 128 + 8, 0xFFFFFFFFu);
             return s.Enciphered();
         }},
        {"lengths do not add up to the count", [] {
             CRawStore s;
             s.Add(kEntry, CDateKey::Day(2024, 1, 1), 2);
             s.Add(kFree, CDateKey(), 1);
             Put32(s.Bytes() + 24, 2);
             return s.Enciphered();
         }},
        {"count beyond the file", [] {
             CRawStore s;
             s.Add(kEntry, CDateKey::Day(2024, 1, 1), 2);
             Put32(s.Bytes() + 24, 50);
             return s.Enciphered();
         }},
        {"count zero", [] {
             CRawStore s;
             Put32(s.Bytes() + 24, 0);
             return s.Enciphered();
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteFile(QStringLiteral("damaged.dat"), c.bytes());
        CDiaryStore store(&ui);
        store.SetStoreKey(CStoreKey::Application());
        const int rc = store.OpenStore(path);
        EXPECT_NE(rc, CDiaryStore::kInUse);
        if (rc == CDiaryStore::kOpened) { EXPECT_FALSE(store.ValidateStore()); }
        store.CloseStore();
    }
    // The valid form of the same builder is accepted, so the cases above fail for their flaw.
    const QString path = WriteFile(QStringLiteral("valid.dat"), valid().Enciphered());
    CDiaryStore store(&ui);
    store.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(store.OpenStore(path), CDiaryStore::kOpened);
    EXPECT_TRUE(store.ValidateStore());
}

TEST_F(StoreLayout, AllocationCoalescesFreeRunsFirstFit) {
    const CDateKey k = CDateKey::Day(2024, 1, 1);
    struct SCase {
        const char* what;
        std::vector<std::pair<std::uint32_t, bool>> records;  // length, free
        std::uint32_t request;
        LayoutT expected;
        std::uint64_t blocksAfter;
    };
    const SCase cases[] = {
        {"1 free then 3 free: a 2-block record takes both and leaves 2 free",
         {{1, true}, {3, true}, {1, false}}, 2,
         {{0, 255, 1}, {1, kPlainText, 2}, {3, 0, 2}, {5, kEntry, 1}}, 6},
        {"an exact fit leaves no remainder", {{2, false}, {3, true}, {1, false}}, 3,
         {{0, 255, 1}, {1, kEntry, 2}, {3, kPlainText, 3}, {6, kEntry, 1}}, 7},
        {"3 free before a used record do not hold 4: the file grows", {{3, true}, {1, false}}, 4,
         {{0, 255, 1}, {1, 0, 3}, {4, kEntry, 1}, {5, kPlainText, 4}}, 9},
        {"the first run that fits wins over a later exact one", {{5, true}, {1, false}, {2, true}}, 2,
         {{0, 255, 1}, {1, kPlainText, 2}, {3, 0, 3}, {6, kEntry, 1}, {7, 0, 2}}, 9},
        {"free records at the end are reused when long enough together", {{1, false}, {1, true}, {2, true}}, 3,
         {{0, 255, 1}, {1, kEntry, 1}, {2, kPlainText, 3}, {5, 0, 0}}, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRawStore raw;
        for (auto [len, isFree] : c.records) raw.Add(isFree ? kFree : kEntry, k, len);
        raw.SealCount();
        ASSERT_TRUE(raw.Save(StorePath()));
        CDiaryStore store(&ui, &fs);
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
        ASSERT_TRUE(store.ValidateStore());
        ASSERT_TRUE(store.WriteRecord(Image(kPlainText, k, c.request)));
        LayoutT expected = c.expected;
        // A {x, 0, 0} row marks "nothing more": drop it.
        std::erase_if(expected, [](const auto& t) { return std::get<2>(t) == 0; });
        EXPECT_EQ(Layout(store), expected);
        EXPECT_EQ(store.BlockCount(), c.blocksAfter);
        EXPECT_EQ(QFileInfo(StorePath()).size(), qint64(c.blocksAfter * 128));
        EXPECT_TRUE(store.IndexMatchesFile());
        store.CloseStore();
        ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
        EXPECT_TRUE(store.ValidateStore());
        EXPECT_EQ(Layout(store), expected);
    }
}

// Blocks of a store file of exactly the size limit.
constexpr std::uint64_t kLimitBlocks = kMaxStoreBytes / 128;  // 773,437,500

// Makes `path` a sparse store whose one big record leaves exactly two blocks below the
// size limit; false when this file system has no sparse files.
bool SaveStoreNearTheLimit(const QString& path) {
    CRawStore raw;
    raw.Add(kRichText, CDateKey::Day(2024, 1, 1), 1);
    Put32(raw.Bytes() + 128 + 8, std::uint32_t(kLimitBlocks - 3));
    raw.Bytes()[128 + 28] = 1;  // a packed RTF as long as the record
    Put64(raw.Bytes() + 128 + 32, (kLimitBlocks - 4) * 128);
    Put32(raw.Bytes() + 24, std::uint32_t(kLimitBlocks - 2));
    if (!raw.Save(path)) return false;
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(qint64((kLimitBlocks - 2) * 128));
}

TEST_F(StoreLayout, SizeLimitIsOnTheFileSizeInBytes) {
    if (!SaveStoreNearTheLimit(StorePath())) GTEST_SKIP() << "no sparse files here";
    {
        CDiaryStore store(&ui, &fs);
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
        ASSERT_TRUE(store.ValidateStore());

        // Three blocks would pass the limit: refused with 226 although the disk has room,
        // and the store counts as full from then on, even after it is opened again.
        EXPECT_FALSE(store.WriteRecord(Image(kStickyNote, CDateKey::Day(2024, 1, 2), 3)));
        EXPECT_TRUE(ui.Shown(StrId::StoreTooLarge));
        EXPECT_TRUE(store.IsStoreFull());
        EXPECT_EQ(store.BlockCount(), kLimitBlocks - 2);
        store.CloseStore();
        ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
        EXPECT_TRUE(store.IsStoreFull());
    }

    // Two blocks make the file exactly 99,000,000,000 bytes: allowed.
    ui.Clear();
    CDiaryStore store(&ui, &fs);
    store.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
    EXPECT_FALSE(store.IsStoreFull());
    ASSERT_TRUE(store.WriteRecord(Image(kEntry, CDateKey::Day(2024, 1, 2), 2)));
    EXPECT_EQ(QFileInfo(StorePath()).size(), qint64(kMaxStoreBytes));
    EXPECT_FALSE(ui.Shown(StrId::StoreTooLarge));
    EXPECT_FALSE(store.IsStoreFull());
    EXPECT_FALSE(store.WriteRecord(Image(kEntry, CDateKey::Day(2024, 1, 3), 1)));
    EXPECT_TRUE(store.IsStoreFull());
    store.CloseStore();
    QFile::remove(StorePath());
}

TEST_F(StoreLayout, AFullTemporaryStoreLeavesTheMainStoreNotFull) {
    // The main store is open while a store beside it (as the merge's ".mtemp" copy) hits
    // the size limit: only that store is full; the main one still saves and says so.
    auto main = NewStore();
    const QString temporaryPath = StorePath() + QStringLiteral(".mtemp");
    if (!SaveStoreNearTheLimit(temporaryPath)) GTEST_SKIP() << "no sparse files here";
    CDiaryStore temporary(&ui, &fs);
    temporary.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(temporary.OpenStore(temporaryPath), CDiaryStore::kOpened);
    EXPECT_FALSE(temporary.WriteRecord(Image(kStickyNote, CDateKey::Day(2024, 1, 2), 3)));
    EXPECT_TRUE(temporary.IsStoreFull());

    EXPECT_FALSE(main->IsStoreFull());
    EXPECT_TRUE(main->WriteRecord(Image(kEntry, CDateKey::Day(2024, 1, 2), 1)));
    EXPECT_FALSE(main->IsStoreFull());
    temporary.CloseStore();
    QFile::remove(temporaryPath);
}

TEST_F(StoreLayout, GrowthOnAFullDiskRestoresTheLength) {
    auto store = NewStore();
    ASSERT_TRUE(store->WriteRecord(Image(kEntry, CDateKey::Day(2024, 1, 1), 2)));
    const qint64 before = QFileInfo(StorePath()).size();
    fs.FailAt(1, CFaultyFileSystem::EFault::DiskFull);  // the length change
    EXPECT_EQ(store->GrowStore(store->BlockCount() + 4), 0u);
    fs.Disarm();
    EXPECT_TRUE(ui.Shown(StrId::DiskFull));
    EXPECT_EQ(QFileInfo(StorePath()).size(), before);
    EXPECT_EQ(store->BlockCount(), 3u);
    EXPECT_TRUE(store->IndexMatchesFile());

    // Growing works afterwards and hands back the first new block as a free record.
    EXPECT_EQ(store->GrowStore(7), 3u);
    EXPECT_EQ(Layout(*store), (LayoutT{{0, 255, 1}, {1, kEntry, 2}, {3, 0, 4}}));
    store = Reopen(std::move(store));
    EXPECT_TRUE(store->ValidateStore());
    EXPECT_EQ(store->BlockCount(), 7u);
}

TEST_F(StoreLayout, HeaderBlockIsGuardedAgainstStrayWrites) {
    auto store = NewStore();
    const QByteArray before = CRawStore::Decipher(StorePath());
    SRecordHeader h;
    h.kind = kEntry;
    h.length = 1;
    EXPECT_FALSE(store->FreeRecord(0));
    EXPECT_FALSE(store->WriteRecordHeader(0, h));
    EXPECT_FALSE(store->WriteBlocks(0, QByteArray(128, 'x')));
    EXPECT_EQ(CRawStore::Decipher(StorePath()), before);

    // The file class itself refuses any write touching block 0 without the permission,
    // and the permission lasts for one write only.
    EIoError err;
    CZQFile file(CFileSystem::Native().Open(PathOf("guard.bin"), CFileSystem::EOpenMode::CreateTruncate, &err));
    EXPECT_FALSE(file.Write(0, "abcdefgh", 8).Ok());
    EXPECT_FALSE(file.Write(120, "abcdefgh", 8).Ok());
    EXPECT_TRUE(file.Write(128, "abcdefgh", 8).Ok());
    file.AllowHeaderWrite();
    EXPECT_TRUE(file.Write(0, "abcdefgh", 8).Ok());
    EXPECT_FALSE(file.Write(0, "abcdefgh", 8).Ok());
}

TEST_F(StoreLayout, ARecordWriteBelowTheFirstBlockIsRefused) {
    // A header whose block count reads 0 opens (and fails validation); the space a write
    // would grow into then starts at block 0, so growing writes a free record header over
    // the store header. The file refuses that write and the header stays as it was.
    CRawStore raw;
    ASSERT_TRUE(raw.Save(StorePath()));
    const QByteArray before = CRawStore::Decipher(StorePath());
    CDiaryStore store(&ui, &fs);
    store.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
    EXPECT_FALSE(store.ValidateStore());
    EXPECT_FALSE(store.WriteRecord(Image(kEntry, CDateKey::Day(2024, 1, 1), 1)));
    EXPECT_EQ(store.GrowStore(2), 0u);
    store.CloseStore();
    EXPECT_EQ(CRawStore::Decipher(StorePath()), before);
}

TEST_F(StoreLayout, FreedRecordsKeepTheirBytesUntilReused) {
    auto store = NewStore();
    const CDateKey k = CDateKey::Day(2024, 2, 2);
    std::uint64_t pos = 0;
    ASSERT_TRUE(store->WriteRecord(Image(kStickyNote, k, 3, 'Q'), &pos));
    ASSERT_TRUE(store->FreeRecord(pos));
    EXPECT_FALSE(store->FreeRecord(pos + 1));  // not the start of a record
    const QByteArray plain = CRawStore::Decipher(StorePath());
    EXPECT_EQ(std::uint8_t(plain[qsizetype(pos * 128)]), 0);
    // Key and length stay; the body is still there.
    const SRecordHeader h = SRecordHeader::Decode(reinterpret_cast<const std::uint8_t*>(plain.constData()) + pos * 128);
    EXPECT_EQ(h.key, k);
    EXPECT_EQ(h.length, 3u);
    EXPECT_EQ(plain.mid(qsizetype(pos * 128 + 24), 100), QByteArray(100, 'Q'));
    EXPECT_TRUE(store->IndexMatchesFile());
}

}  // namespace

namespace {

class StoreCreation : public StoreFixture {};

TEST_F(StoreCreation, CreatingNewNeverTouchesAnExistingFile) {
    const QString path = WriteFile(QStringLiteral("diary.dat"), "not a store, but somebody's file");
    CDiaryStore store(&ui);
    store.SetStoreKey(CStoreKey::Application());
    EXPECT_FALSE(store.CreateStore(path, CDiaryStore::ECreateValues::Normal, true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a store, but somebody's file"));
    f.close();
    // Without the flag the file is replaced by an empty store, as creating over a damaged store does.
    ASSERT_TRUE(store.CreateStore(path));
    EXPECT_EQ(QFileInfo(path).size(), 128);
}

TEST_F(StoreCreation, StoreCutInsideItsLastRecordIsInvalid) {
    {
        auto store = NewStore();
        ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.zip"), QByteArray(3000, 'x')), CDateKey::Day(2024, 1, 1), 1));
    }
    const qint64 size = QFileInfo(StorePath()).size();
    for (qint64 cut : {qint64(100), qint64(128), size - 128 * 6}) {
        SCOPED_TRACE(cut);
        QFile f(StorePath());
        ASSERT_TRUE(f.resize(size - cut));
        CDiaryStore store(&ui);
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(StorePath()), CDiaryStore::kOpened);
        EXPECT_FALSE(store.ValidateStore());
    }
}

}  // namespace
