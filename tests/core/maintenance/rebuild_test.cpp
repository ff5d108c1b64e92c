// The rebuild after a migration: every attachment but ZIP and LZH archives ends up
// compressed with its bytes, header and name intact; every other live record is copied
// unchanged (rich text and the weather list included); failures and cancels leave the
// store file as it was.
#include <cstdio>
#include <iterator>
#include <QFile>

#include "core/resources/stringids.h"
#include "core/maintenance/storemaintenance.h"
#include "core/store/temporarystore.h"
#include "tests/core/maintenance/maintenancefixture.h"
#include "tests/support/powerlosssweep.h"

using namespace StoreFormat;
using EFault = CFaultyFileSystem::EFault;

namespace {

// Builds text by repeating one UTF-8 line that carries the running length until there are at least
// `bytes` bytes, so the data is highly repetitive and deflates well.
QByteArray Text(int bytes) {
    QByteArray b;
    while (b.size() < bytes) b += "日記の添付ファイル, line " + QByteArray::number(b.size()) + "\n";
    // Cuts to exactly `bytes`, so sizes such as 128 land exactly on one block even if the cut
    // splits a multi-byte character.
    b.resize(bytes);
    return b;
}

// Fixture for the rebuild tests: case i of `cases` becomes attachment 1 of 2023-04-(i+1), and the
// tests find a case again from that day.
class Rebuild : public MaintenanceFixture {
protected:
    // One attachment to store: its name decides whether the rebuild may compress it, and
    // `compressedAfter` is the header flag the rebuilt record must carry.
    struct SAttachment {
        const char* name;
        QByteArray data;
        bool storedCompressed;  // as written before the rebuild
        bool compressedAfter;
    };

    // The order of `cases` is load-bearing: day d maps back to cases[d-1], so inserting a case
    // shifts every later date. The names probe the archive rule: "mixed.Zip" and "ARCHIVE.LZH"
    // stay raw, while "notreally.zip.txt" and "lzh" (no dot) are compressed.
    void SetUp() override {
        MaintenanceFixture::SetUp();
        path = StoreIn(Folder(QStringLiteral("data")));
        cases = {
            {"notes.txt", Text(5000), false, true},
            {"photo.JPG", Text(70000), false, true},
            {"noextension", Text(300), false, true},
            {"archive.zip", Text(4000), false, false},
            {"ARCHIVE.LZH", Text(4000), false, false},
            {"mixed.Zip", Text(200), false, false},
            {"notreally.zip.txt", Text(900), false, true},
            {"lzh", Text(128), false, true},
            {"exactly128.bin", Text(128), false, true},
            {"already.txt", Text(6000), true, true},
        };
    }

    // Fills the store: each case as attachment n of 2023-04-n, plus every other kind.
    std::unique_ptr<CDiaryStore> FilledStore() {
        auto s = NewStore(path);
        // The password lives outside the records, so the rebuild must carry it across; the main
        // test checks it afterwards.
        EXPECT_TRUE(s->SetPassword(QStringLiteral("pw")));
        // Only these two entries are compared after the rebuild, through the first two items the
        // store reads back.
        EXPECT_TRUE(s->WriteWeatherList({QStringLiteral("快晴"), QStringLiteral("霧")}));
        // Day 1 gets rich text as well, so a rich-text record is among those that must be copied
        // unchanged.
        SaveDay(*s, CDateKey::Day(2023, 4, 1), QStringLiteral("題"), QStringLiteral("本文"),
                "{\\rtf1 {\\b bold}}");
        SaveDay(*s, CDateKey::Day(2023, 4, 2), QStringLiteral("消す"),
                QStringLiteral("消える本文"));
        SaveNote(*s, CDateKey::Day(2023, 4, 1), QStringLiteral("付箋"));
        // Ten cases fill days 1 to 10 of April 2023; for example i = 3 puts "archive.zip" on
        // 2023-04-04 as attachment 1.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const SAttachment& c = cases[i];
            const CDateKey key = CDateKey::Day(2023, 4, int(i + 1));
            // Only "already.txt" goes through the compressing path, so a record that is compressed
            // before the rebuild must come out byte for byte as it went in.
            if (c.storedCompressed) {
                Attach(*s, key, 1, QString::fromUtf8(c.name), c.data);
            } else {
                AttachUncompressed(*s, key, 1, QString::fromUtf8(c.name), c.data);
            }
        }
        // An old-style thumbnail (never compressed) and a free record.
        AttachUncompressed(*s, CDateKey::Day(2023, 4, 2), 1, QStringLiteral("photo.JPG"),
                           Text(1500), kThumbnail);
        // Runs after every write above, so the records it frees sit among live ones and the
        // rebuild has something to drop.
        EXPECT_TRUE(s->DeleteDay(CDateKey::Day(2023, 4, 2), false, false));
        return s;
    }

    // Header and name bytes of an attachment record, without the fields a rebuild changes.
    static QByteArray FixedPartWithoutSizes(QByteArray record) {
        // Keeps only the header and name; the data bytes past kDataOffset are expected to differ
        // once they are compressed.
        record.truncate(qsizetype(CAttachmentHeader::kDataOffset));
        // Bytes 8 to 11, byte 72 and bytes 80 to 87 are blanked in both records, so every other
        // header and name byte must match exactly.
        std::memset(record.data() + 8, 0, 4);
        record[72] = 0;
        std::memset(record.data() + 80, 0, 8);
        return record;
    }

    std::vector<SAttachment> cases;
    QString path;
};

TEST_F(Rebuild, CompressesEveryAttachmentButArchivesAndKeepsEverythingElse) {
    auto s = FilledStore();
    std::vector<SLiveRecord> before = LiveRecords(*s);
    // Runs on the open store; on success no message may be shown, the store stays open and it must
    // validate.
    ASSERT_EQ(CStoreMaintenance::RebuildCompressed(*s, ui), EMaintenanceResult::Done);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(s->IsOpen());
    EXPECT_TRUE(s->ValidateStore());
    // The free records left by the day-2 deletion are dropped, not carried over.
    EXPECT_TRUE(s->Index().FreeRecords().empty());
    EXPECT_EQ(s->GetPassword(), QStringLiteral("pw"));
    const std::vector<SLiveRecord> after = LiveRecords(*s);
    // Equal counts let the loop compare the two snapshots position by position, which relies on
    // LiveRecords listing records in the same order before and after.
    ASSERT_EQ(after.size(), before.size());

    for (std::size_t i = 0; i < before.size(); ++i) {
        const SLiveRecord& old = before[i];
        const SLiveRecord& now = after[i];
        SCOPED_TRACE(testing::Message() << old);
        ASSERT_EQ(now.kind, old.kind);
        EXPECT_EQ(now.key, old.key);
        EXPECT_EQ(now.number, old.number);
        // Everything that is not an attachment, thumbnails included, must keep every byte.
        if (old.kind != kAttachment) {
            // Entries, bodies, rich text, sticky notes, the weather list, thumbnails.
            EXPECT_EQ(now.bytes, old.bytes);
            continue;
        }
        // Maps the record back to its case by day, so 2023-04-07 gives cases[6],
        // "notreally.zip.txt".
        const SAttachment& c = cases[std::size_t(old.key.day()) - 1];
        SCOPED_TRACE(c.name);
        CAttachmentHeader h;
        ASSERT_TRUE(CAttachmentHeader::Decode(now.bytes, h));
        EXPECT_EQ(h.compressed, c.compressedAfter);
        // Raw archives and records already compressed pass through untouched.
        if (!c.compressedAfter || c.storedCompressed) {
            EXPECT_EQ(now.bytes, old.bytes);  // exempt or compressed before: as it was
            continue;
        }
        EXPECT_EQ(FixedPartWithoutSizes(now.bytes), FixedPartWithoutSizes(old.bytes));
        // The header keeps the uncompressed length, while the record shrinks to the whole 128-byte
        // blocks needed for storedSize.
        EXPECT_EQ(h.size, std::uint64_t(c.data.size()));
        EXPECT_EQ(std::uint64_t(now.bytes.size()),
                  CAttachmentHeader::RecordBlocks(h.storedSize) * 128);
        // Reading back through the store decompresses to the original bytes.
        EXPECT_EQ(s->ReadAttachmentData(s->FindAttachment(old.key, old.number)), c.data);
    }
    // What a migrated store must satisfy: only archives stay raw.
    for (const CAttachmentHeader& h : s->ListAllAttachments()) {
        SCOPED_TRACE(h.name.toStdString());
        EXPECT_EQ(h.compressed, CStoreMaintenance::ShouldCompress(h.name));
    }
    EXPECT_EQ(s->ReadRichText(CDateKey::Day(2023, 4, 1)), QByteArray("{\\rtf1 {\\b bold}}"));
    EXPECT_EQ(s->ReadWeatherList()->mid(0, 2),
              (QStringList{QStringLiteral("快晴"), QStringLiteral("霧")}));
}

// A record whose header declares more data than it holds must make both forms of the rebuild fail
// with StoreInvalid, leaving the file unchanged and no temporary file behind.
TEST_F(Rebuild, AnAttachmentDeclaringMoreThanItsRecordHoldsStopsItWith142) {
    auto s = NewStore(path);
    SaveDay(*s, CDateKey::Day(2023, 4, 1), QStringLiteral("題"), QStringLiteral("本文"));
    const std::uint64_t pos =
        AttachUncompressed(*s, CDateKey::Day(2023, 4, 1), 1, QStringLiteral("damaged.txt"), Text(1000));
    // Declares four times its size: the data would run past the record's end.
    QByteArray block;
    // Reads the record's first block and writes 4000 into the 64-bit field at offset 32, four
    // times the 1000 bytes actually stored.
    ASSERT_TRUE(s->ReadBlocks(pos, 1, block));
    Put64(reinterpret_cast<std::uint8_t*>(block.data()) + 32, 4000);
    ASSERT_TRUE(s->WriteBlocks(pos, block));
    // Taken after the damage is written, so "unchanged" means the damaged file exactly.
    const QByteArray before = FileBytes(path);
    // In the store that was open when the damage struck, and in one opened afresh.
    EXPECT_EQ(CStoreMaintenance::RebuildCompressed(*s, ui), EMaintenanceResult::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::StoreInvalid});
    // Closed before the file is compared, and so that the path form can open the store itself.
    s->CloseStore();
    EXPECT_EQ(FileBytes(path), before);
    // Cleared so the second run's messages are checked on their own.
    ui.Clear();
    EXPECT_EQ(CStoreMaintenance::RebuildCompressed(path, ui, &fs), EMaintenanceResult::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::StoreInvalid});
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
}

TEST_F(Rebuild, ByPathAsTheMigrationCallsIt) {
    auto s = FilledStore();
    // The path form is given a closed store and the fixture's file system.
    s->CloseStore();
    ASSERT_EQ(CStoreMaintenance::RebuildCompressed(path, ui, &fs), EMaintenanceResult::Done);
    s = OpenStore(path);
    for (const CAttachmentHeader& h : s->ListAllAttachments())
        if (h.name == QLatin1String("notes.txt")) {
            EXPECT_TRUE(h.compressed);
        }
    // Day 1, attachment 1 is case 0, "notes.txt", and must read back as its original bytes.
    EXPECT_EQ(s->ReadAttachmentData(s->FindAttachment(CDateKey::Day(2023, 4, 1), 1)),
              cases[0].data);
}

TEST_F(Rebuild, CancelLeavesTheFileAsItWas) {
    auto s = FilledStore();
    // Closing first captures the file as it is on disk before the rebuild is attempted.
    s->CloseStore();
    const QByteArray original = FileBytes(path);
    s = OpenStore(path);
    // The recording UI answers cancel at pump 5, partway through the rebuild.
    ui.cancelAtPump = 5;
    EXPECT_EQ(CStoreMaintenance::RebuildCompressed(*s, ui), EMaintenanceResult::Cancelled);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::Cancelled});
    s->CloseStore();
    EXPECT_EQ(FileBytes(path), original);
    EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
}

TEST_F(Rebuild, AFaultAtAnyWriteLeavesTheOldStoreOrTheRebuiltOne) {
    auto s = FilledStore();
    s->CloseStore();
    const QByteArray original = FileBytes(path);
    s = OpenStore(path);
    // Arms no fault, so this clean run only counts the writes the rebuild makes; `total` is the
    // length of the sweep.
    fs.FailAt(0, EFault::None);
    ASSERT_EQ(CStoreMaintenance::RebuildCompressed(*s, ui), EMaintenanceResult::Done);
    const int total = fs.Writes();
    s->CloseStore();
    const QByteArray rebuilt = FileBytes(path);
    // Each fault kind is injected at each write from 1 to `total`, every time starting again from
    // the original file.
    for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << int(fault) << " at write " << n << " of " << total);
            // Restores the original bytes and a fresh UI, so one iteration cannot leak into the
            // next.
            PutFile(path, original);
            ui = CQuestionRecordingUiPort();
            s = OpenStore(path);
            fs.FailAt(n, fault);
            const EMaintenanceResult r = CStoreMaintenance::RebuildCompressed(*s, ui);
            // Disarmed before closing, so the close itself writes without faults.
            fs.Disarm();
            EXPECT_EQ(r, EMaintenanceResult::Failed);
            EXPECT_TRUE(ui.Shown(StrId::StoreWriteFailed));
            s->CloseStore();
            // The file must equal one whole state, the old store or the rebuilt one, never a
            // mixture of the two.
            EXPECT_EQ(FileBytes(path), r == EMaintenanceResult::Done ? rebuilt : original);
            EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
        }
    }
}

TEST_F(Rebuild, APowerCutAtAnyPointLeavesTheOldStoreOrTheRebuiltOne) {
    auto s = FilledStore();
    s->CloseStore();
    // The shared power-cut sweep is handed the rebuild as the operation under test.
    ExpectOldOrNewFileAfterAnyPowerCut(
        path, [&](CDiaryStore& store) { return CStoreMaintenance::RebuildCompressed(store, ui); });
}

}  // namespace
