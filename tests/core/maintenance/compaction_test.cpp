// Compaction: the new store holds exactly the live records, in file order and unchanged,
// behind the same header; a cancel, a damaged store or a fault at any write leaves the
// store file byte for byte as it was.
#include <QFile>
#include <QFileDevice>
#include <cstdio>
#include <iterator>

#include "core/resources/stringids.h"
#include "core/maintenance/storemaintenance.h"
#include "core/store/temporarystore.h"
#include "tests/core/maintenance/maintenancefixture.h"
#include "tests/support/powerlosssweep.h"
#include "tests/support/rawstore.h"

using namespace StoreFormat;
using EFault = CFaultyFileSystem::EFault;

namespace {

class Compaction : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        // Every test works on a store file in the fixture's "data" folder.
        path = StoreIn(Folder(QStringLiteral("data")));
    }

    // A store with every kind of record and free space between them.
    std::unique_ptr<CDiaryStore> FilledStore() {
        auto s = NewStore(path);
        // The password and settings are set here so the header test can check that they survive
        // compaction.
        EXPECT_TRUE(s->SetPassword(QStringLiteral("himitsu")));
        EXPECT_TRUE(s->SetMaxPictureSide(640));
        EXPECT_TRUE(s->SetPlainTextMode(false));
        (void)s->LoadWeatherList();
        for (int d = 1; d <= 9; ++d)
            SaveDay(*s, CDateKey::Day(2024, 5, d), QStringLiteral("五月%1日").arg(d),
                    QString(200 * d, QChar(u'花')));
        SaveDay(*s, CDateKey::Month(2024, 5), QStringLiteral("五月のノート"), QStringLiteral("月"));
        SaveDay(*s, CDateKey::Year(2024), QStringLiteral("二〇二四年"), QStringLiteral("年"));
        SaveNote(*s, CDateKey::Day(2024, 5, 2), QStringLiteral("付箋"));
        Attach(*s, CDateKey::Day(2024, 5, 2), 1, QStringLiteral("memo.txt"),
               QByteArray("memo ").repeated(900));
        Attach(*s, CDateKey::Day(2024, 5, 3), 1, QStringLiteral("pack.zip"), QByteArray(3000, 'z'));
        EXPECT_TRUE(s->AddThumbnailData(QByteArray(2000, 't'), QStringLiteral("pack.zip"),
                                        CDateKey::Day(2024, 5, 3), 1));
        Attach(*s, CDateKey::Day(2024, 5, 4), 1, QStringLiteral("gone.txt"), QByteArray(5000, 'g'));
        // Free records: whole days, an attachment, and an entry saved again.
        EXPECT_TRUE(s->DeleteDay(CDateKey::Day(2024, 5, 1), true, true));
        EXPECT_TRUE(s->DeleteDay(CDateKey::Day(2024, 5, 5), false, false));
        EXPECT_TRUE(s->DeleteAttachment(CDateKey::Day(2024, 5, 4), 1));
        SaveDay(*s, CDateKey::Day(2024, 5, 6), QStringLiteral("書き直し"), QStringLiteral("短い"));
        EXPECT_FALSE(s->Index().FreeRecords().empty());
        return s;
    }

    QString path;
};

TEST_F(Compaction, KeepsExactlyTheLiveRecordsInOrderBehindTheSameHeader) {
    auto s = FilledStore();
    const std::vector<SLiveRecord> before = LiveRecords(*s);
    const std::uint64_t live = LiveBlocks(*s);
    QByteArray header = s->CachedHeader();
    // The file must hold more blocks than the live records plus the header, or there would be
    // nothing to remove.
    ASSERT_LT(live + 1, s->BlockCount());

    ASSERT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Done);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(s->IsOpen());
    EXPECT_TRUE(s->ValidateStore());
    // Blocks are 128 bytes, and one block is the header. So the compacted file is exactly (live +
    // 1) × 128 bytes with no slack.
    EXPECT_EQ(QFileInfo(path).size(), qint64((live + 1) * 128));
    EXPECT_EQ(s->BlockCount(), live + 1);
    EXPECT_TRUE(s->Index().FreeRecords().empty());
    // LiveRecords compares both the contents and the file order of every live record before and
    // after.
    EXPECT_EQ(LiveRecords(*s), before);
    // The header is the same but for the block count: password and settings carry over.
    Put32(reinterpret_cast<std::uint8_t*>(header.data()) + Header::kBlockCount,
          std::uint32_t(live + 1));
    EXPECT_EQ(s->CachedHeader(), header);
    EXPECT_EQ(s->GetPassword(), QStringLiteral("himitsu"));
    EXPECT_EQ(s->GetMaxPictureSide(), 640u);
    // The temporary store used for the rewrite must be gone after a successful compaction.
    EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
    // Progress is opened and closed in pairs and finishes at 100.
    EXPECT_GE(ui.progressOpened, 1);
    EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.back(), 100);
}

TEST_F(Compaction, StoresThatHoldNoFreeSpaceComeOutByteForByte) {
    struct SCase {
        const char* name;
        std::function<void(CDiaryStore&)> fill;
    };
    const SCase cases[] = {
        {"only the header", [](CDiaryStore&) {}},
        {"records without gaps",
         [this](CDiaryStore& s) {
             (void)s.LoadWeatherList();
             SaveDay(s, CDateKey::Day(2020, 1, 1), QStringLiteral("元日"), QStringLiteral("本文"));
             Attach(s, CDateKey::Day(2020, 1, 1), 1, QStringLiteral("a.txt"), QByteArray(700, 'a'));
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh file so the previous case leaves nothing behind.
        QFile::remove(path);
        auto s = NewStore(path);
        c.fill(*s);
        // Closed and reread raw, so the original bytes are the ones on disk. The store is then
        // reopened for compaction.
        s->CloseStore();
        const QByteArray original = FileBytes(path);
        s = OpenStore(path);
        ASSERT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Done);
        s->CloseStore();
        // Without free space, compaction must reproduce the file byte for byte.
        EXPECT_EQ(FileBytes(path), original);
    }
}

TEST_F(Compaction, AStoreOfFreeRecordsShrinksToItsHeaderAndWeatherList) {
    auto s = NewStore(path);
    (void)s->LoadWeatherList();
    for (int d = 1; d <= 5; ++d)
        SaveDay(*s, CDateKey::Day(2022, 2, d), QStringLiteral("x"), QStringLiteral("y"));
    for (int d = 1; d <= 5; ++d) ASSERT_TRUE(s->DeleteDay(CDateKey::Day(2022, 2, d), true, true));
    ASSERT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Done);
    // After deleting every day, only the header block and the five blocks this test expects for
    // the weather list remain.
    EXPECT_EQ(s->BlockCount(), 1u + 5u);
    EXPECT_EQ(s->ReadWeatherList(), CDiaryStore::DefaultWeatherList());
}

TEST_F(Compaction, ALongRecordIsCopiedInPiecesUnchanged) {
    // An archive is stored as it is: 9 MB of data make a record longer than one copy piece.
    auto s = NewStore(path);
    // 9,000,000 bytes, which the test's own comment says is longer than one copy piece.
    QByteArray data(9 * 1000 * 1000, '\0');
    // Bytes vary along the buffer, so a piece copied to the wrong offset would change the data.
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 2654435761u) >> 13);
    Attach(*s, CDateKey::Day(2021, 7, 7), 1, QStringLiteral("big.zip"), data);
    SaveDay(*s, CDateKey::Day(2021, 7, 6), QStringLiteral("前"), QStringLiteral("前の日"));
    // Saving and then deleting day 6 leaves a free record, so the store is not already gap-free.
    ASSERT_TRUE(s->DeleteDay(CDateKey::Day(2021, 7, 6), false, false));
    const std::vector<SLiveRecord> before = LiveRecords(*s);
    ASSERT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Done);
    EXPECT_EQ(LiveRecords(*s), before);
    EXPECT_EQ(s->ReadAttachmentData(s->FindAttachment(CDateKey::Day(2021, 7, 7), 1)), data);
}

TEST_F(Compaction, CancellingAtAnyPointLeavesTheFileAsItWas) {
    auto s = FilledStore();
    s->CloseStore();
    const QByteArray original = FileBytes(path);
    s = OpenStore(path);
    // The record count minus one. The loop cancels at the first pump, a middle pump and the last
    // of these.
    const int records = int(s->Index().Records().size()) - 1;
    for (int at : {0, records / 2, records - 1}) {
        SCOPED_TRACE(at);
        // A fresh port each round, so messages and progress counts belong to this cancel only.
        ui = CQuestionRecordingUiPort();
        ui.cancelAtPump = at;
        EXPECT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Cancelled);
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::Cancelled});
        EXPECT_EQ(ui.progressOpened, ui.progressClosed);
        EXPECT_TRUE(s->IsOpen());
        EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
        s->CloseStore();
        // The store is closed before reading so that the bytes compared are what is on disk.
        EXPECT_EQ(FileBytes(path), original);
        // Reopened so the next cancel point starts from the same store.
        s = OpenStore(path);
    }
}

TEST_F(Compaction, RefusesStoresItCannotRewriteSafely) {
    struct SCase {
        const char* name;
        std::function<void()> make;  // writes the file at `path`
        bool readOnly;
        int message;
    };
    const SCase cases[] = {
        {"a store header inside the store",
         [this] {
             CRawStore raw;
             raw.Add(kEntry, CDateKey::Day(2020, 1, 1), 2);
             // A store-header record placed after an entry is one of the layouts compaction
             // refuses with StoreInvalid.
             raw.Add(kStoreHeader, CDateKey(), 1);
             raw.SealCount();
             ASSERT_TRUE(raw.Save(path));
         },
         false, StrId::StoreInvalid},
        {"a record of unknown kind",
         [this] {
             CRawStore raw;
             raw.Add(kEntry, CDateKey::Day(2020, 1, 1), 2);
             // Kind 9 is used here as the record of unknown kind this case names.
             raw.Add(9, CDateKey::Day(2020, 1, 2), 1);
             raw.SealCount();
             ASSERT_TRUE(raw.Save(path));
         },
         false, StrId::StoreInvalid},
        {"a chain that runs past the end",
         [this] {
             CRawStore raw;
             raw.Add(kEntry, CDateKey::Day(2020, 1, 1), 2);
             raw.Add(kPlainText, CDateKey::Day(2020, 1, 1), 3);
             raw.SealCount();
             // The last 128 bytes are cut after the count is sealed, so the three-block plain-text
             // record runs past the file's end.
             raw.Plain().chop(128);
             ASSERT_TRUE(raw.Save(path));
         },
         false, StrId::StoreInvalid},
        {"a store opened read-only",
         [this] {
             // A normal store. Only opening it read-only (readOnly = true) makes compaction fail,
             // with StoreWriteFailed.
             auto s = NewStore(path);
             SaveDay(*s, CDateKey::Day(2020, 1, 1), QStringLiteral("t"), QStringLiteral("b"));
         },
         true, StrId::StoreWriteFailed},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make();
        const QByteArray original = FileBytes(path);
        ui = CQuestionRecordingUiPort();
        auto s = OpenStore(path, c.readOnly);
        EXPECT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Failed);
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
        s->CloseStore();
        // A refused compaction must leave the original bytes and no temporary file.
        EXPECT_EQ(FileBytes(path), original);
        EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
    }
}

TEST_F(Compaction, TheNewFileKeepsThePermissionsOfTheOld) {
    auto s = FilledStore();
    const QFileDevice::Permissions privateOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, privateOnly));
    ASSERT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Done);
    // Masks the owner, group and other bits of QFileDevice::Permissions and leaves out the User
    // bits, which depend on who runs the test.
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOther, privateOnly);
}

TEST_F(Compaction, ByPathOpensCompactsAndClosesTheStore) {
    auto s = FilledStore();
    const std::vector<SLiveRecord> before = LiveRecords(*s);
    const std::uint64_t live = LiveBlocks(*s);
    s->CloseStore();
    // The path form opens the store through fs, compacts it and closes it again. This is why the
    // store must be closed first.
    ASSERT_EQ(CStoreMaintenance::CompactStore(path, ui, &fs), EMaintenanceResult::Done);
    EXPECT_EQ(QFileInfo(path).size(), qint64((live + 1) * 128));
    s = OpenStore(path);
    EXPECT_EQ(LiveRecords(*s), before);
    // A store that another opener holds is not touched.
    ui = CQuestionRecordingUiPort();
    // s is still open here, so the path form finds the store held and must fail without writing.
    EXPECT_EQ(CStoreMaintenance::CompactStore(path, ui, &fs), EMaintenanceResult::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::StoreWriteFailed});
}

TEST_F(Compaction, AFaultAtAnyWriteLeavesTheOldStoreOrTheCompactedOne) {
    auto s = FilledStore();
    // Records long enough to be written in several pieces, between the small ones.
    for (int n = 1; n <= 2; ++n) {
        // Two 6,000,000-byte attachments, each followed by a day's text, so long multi-piece
        // copies sit between small records.
        QByteArray data(6 * 1000 * 1000, '\0');
        for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 2654435761u * n) >> 11);
        Attach(*s, CDateKey::Day(2024, 6, n), 1, QStringLiteral("big%1.zip").arg(n), data);
        SaveDay(*s, CDateKey::Day(2024, 6, n), QStringLiteral("六月"), QStringLiteral("本文"));
    }
    s->CloseStore();
    const QByteArray original = FileBytes(path);
    s = OpenStore(path);
    // A dry run with no fault counts the writes a full compaction makes. total is then the range
    // of write numbers to fault.
    fs.FailAt(0, EFault::None);
    ASSERT_EQ(CStoreMaintenance::CompactStore(*s, ui), EMaintenanceResult::Done);
    const int total = fs.Writes();
    ASSERT_GE(total, 5);  // several pieces, the header and the rename
    s->CloseStore();
    const QByteArray compacted = FileBytes(path);
    ASSERT_NE(compacted, original);

    for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << int(fault) << " at write " << n << " of " << total);
            // Each round restores the original file, so every fault starts from the same store.
            PutFile(path, original);
            ui = CQuestionRecordingUiPort();
            s = OpenStore(path);
            fs.FailAt(n, fault);
            const EMaintenanceResult r = CStoreMaintenance::CompactStore(*s, ui);
            // Disarmed before closing and reading, so only compaction's own writes can fail.
            fs.Disarm();
            // Every write of a compaction is needed for its result.
            EXPECT_EQ(r, EMaintenanceResult::Failed);
            EXPECT_TRUE(ui.Shown(StrId::StoreWriteFailed));
            // The last write is the rename, which reports no full disk.
            if (fault == EFault::DiskFull && n < total) {
                EXPECT_TRUE(ui.Shown(StrId::DiskFull));
            }
            EXPECT_TRUE(s->IsOpen());
            s->CloseStore();
            // The check allows either result, but the expectation above means every fault here
            // must leave the original bytes.
            EXPECT_EQ(FileBytes(path), r == EMaintenanceResult::Done ? compacted : original);
            EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(path)));
        }
    }
}

TEST_F(Compaction, APowerCutAtAnyPointLeavesTheOldStoreOrTheCompactedOne) {
    auto s = FilledStore();
    s->CloseStore();
    // The shared sweep cuts power at each point of the compaction given here. It expects the old
    // file or the compacted one after each cut.
    ExpectOldOrNewFileAfterAnyPowerCut(
        path, [&](CDiaryStore& store) { return CStoreMaintenance::CompactStore(store, ui); });
}

}  // namespace
