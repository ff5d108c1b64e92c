// Write-behind: whole-store copies (merge, compaction) ask the file system to start writing
// what they wrote a piece at a time, so the disk works during the copy instead of after it;
// ordinary saves leave that to the system. The requests follow the writes: every request
// lies on bytes already written, and together they leave at most one piece unrequested.
#include "core/store/writebehind.h"

#include <QFile>

#include "core/maintenance/mergestore.h"
#include "core/store/temporarystore.h"
#include "tests/core/maintenance/maintenancefixture.h"
#include "tests/support/writebackrecorder.h"

using namespace StoreFormat;

namespace {

constexpr std::uint64_t kPiece = CWriteBehind::kPieceBytes;
constexpr std::uint64_t kMiB = 1ull << 20;

class WriteBehind : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        path = StoreIn(Folder(QStringLiteral("data")));
        srcFolder = Folder(QStringLiteral("src"));
    }

    // Attachments of 1 MiB each, stored as they are, `megabytes` of them, on one day each.
    void FillWithAttachments(CDiaryStore& s, int megabytes) {
        for (int i = 0; i < megabytes; ++i) {
            QByteArray data(qsizetype(kMiB), '\0');
            for (qsizetype j = 0; j < data.size(); j += 4096) data[j] = char(i + j / 4096);
            AttachUncompressed(s, CDateKey::Day(2023, 1 + i / 28, 1 + i % 28), 1,
                               QStringLiteral("f%1.bin").arg(i), data);
        }
    }
    std::unique_ptr<CDiaryStore> Open(CWriteBackRecorder& recorder) {
        auto s = std::make_unique<CDiaryStore>(&ui, &recorder);
        s->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(s->OpenStore(path), CDiaryStore::kOpened);
        return s;
    }

    QString path, srcFolder;
};

TEST_F(WriteBehind, WholeStoreCopiesSendWhatTheyWroteToTheDiskAPieceAtATime) {
    struct SCase {
        const char* name;
        QString file;  // the file the operation writes
        int requests;  // at least: the compaction copies runs of records of up to 64 MB at once
        std::function<bool(CDiaryStore&)> run;
    };
    const SCase cases[] = {
        {"merge into the store", CMergeStore::SafetyCopyPathFor(path), 2,
         [&](CDiaryStore& s) {
             ui.answers.push_back(CUiPort::EAnswer::Yes);
             return CMergeStore::RunMerge(s, srcFolder, false, EMergeMode::Merge, ui, nullptr);
         }},
        {"compaction", CTemporaryStore::TemporaryPathFor(path), 1,
         [&](CDiaryStore& s) {
             return CStoreMaintenance::CompactStore(s, ui) == EMaintenanceResult::Done;
         }},
    };
    {
        auto source = NewStore(StoreIn(srcFolder));
        FillWithAttachments(*source, 20);
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto s = NewStore(path);
            SaveDay(*s, CDateKey::Day(2022, 5, 1), QStringLiteral("前からの日"),
                    QStringLiteral("本文"));
            // Compaction needs free space and something to copy.
            FillWithAttachments(*s, c.file.endsWith(QLatin1String(".tmp")) ? 20 : 0);
            EXPECT_TRUE(s->DeleteDay(CDateKey::Day(2022, 5, 1), true, true));
        }
        const std::uint64_t before = QFileInfo(path).size();
        CWriteBackRecorder recorder;
        auto s = Open(recorder);
        ASSERT_TRUE(c.run(*s));
        ASSERT_TRUE(s->IsOpen());
        EXPECT_TRUE(s->ValidateStore());
        EXPECT_GE(s->BlockCount() * kBlockSize, 20 * kMiB);

        const auto file = recorder.File(QFileInfo(c.file).fileName());
        EXPECT_GE(file.written.Bytes(), 20 * kMiB);
        EXPECT_GE(file.requests, c.requests);
        EXPECT_EQ(file.requestsBeyondWrites, 0);
        // Only the last piece may be left to the final sync (and, for the merge, the copy of
        // the store it starts from).
        EXPECT_LT(file.written.Bytes() - file.written.Common(file.requested), kPiece + before);
        // The store file itself is only renamed over, never written here.
        EXPECT_EQ(recorder.File(QFileInfo(path).fileName()).requests, 0);
        s->CloseStore();
        QFile::remove(path);
    }
}

TEST_F(WriteBehind, OrdinarySavesLeaveTheWritingToTheSystem) {
    (void)NewStore(path);
    CWriteBackRecorder recorder;
    auto s = Open(recorder);
    FillWithAttachments(*s, 20);
    SaveDay(*s, CDateKey::Day(2022, 5, 1), QStringLiteral("日"), QStringLiteral("本文"));
    EXPECT_GE(recorder.File(QFileInfo(path).fileName()).written.Bytes(), 20 * kMiB);
    EXPECT_EQ(recorder.Requests(), 0);
}

// The span asked for: from the lowest to the highest byte noted since the last request,
// once the noted bytes reach a piece.
TEST(WriteBehindSpans, ARequestCoversTheSpanNotedSinceTheLastOne) {
    struct SWrite {
        std::uint64_t offset, size;
    };
    struct SCase {
        const char* name;
        std::vector<SWrite> writes;
        std::vector<SWrite> requests;
    };
    const std::uint64_t h = kPiece / 2;
    const SCase cases[] = {
        {"appends",
         {{0, h}, {h, h}, {2 * h, h}, {3 * h, h}, {4 * h, 1}},
         {{0, kPiece}, {kPiece, kPiece}}},
        {"one long write", {{4096, 3 * kPiece}}, {{4096, 3 * kPiece}}},
        {"a header among appends", {{kPiece, h}, {0, 128}, {kPiece + h, h}}, {{0, 2 * kPiece}}},
        {"writes below a piece", {{0, h}, {5 * kPiece, h - 1}}, {}},
        {"empty writes", {{0, 0}, {kPiece, 0}}, {}},
    };
    class CRequests : public CFileHandle {
    public:
        SIoResult ReadAt(std::uint64_t, void*, std::size_t) override { return {}; }
        SIoResult WriteAt(std::uint64_t, const void*, std::size_t) override { return {}; }
        EIoError SetLength(std::uint64_t) override { return EIoError::Ok; }
        EIoError Sync() override { return EIoError::Ok; }
        std::uint64_t Length() const override { return 0; }
        bool IsWritable() const override { return true; }
        void StartWriteBack(std::uint64_t offset, std::uint64_t size) override {
            seen.push_back({offset, size});
        }
        std::vector<SWrite> seen;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRequests file;
        CWriteBehind behind;
        for (const SWrite& w : c.writes) behind.Note(file, w.offset, w.size);
        ASSERT_EQ(file.seen.size(), c.requests.size());
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_EQ(file.seen[i].offset, c.requests[i].offset) << i;
            EXPECT_EQ(file.seen[i].size, c.requests[i].size) << i;
        }
    }
    // Reset forgets what was noted.
    CRequests file;
    CWriteBehind behind;
    behind.Note(file, 0, kPiece - 1);
    behind.Reset();
    behind.Note(file, kPiece, 1);
    EXPECT_TRUE(file.seen.empty());
}

}  // namespace
