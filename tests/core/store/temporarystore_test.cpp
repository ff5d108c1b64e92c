// Whole-store rewrites through the temporary store: the result replaces the store in one
// step, and any failure leaves the store file exactly as it was.
#include <QDir>
#include <QFile>

#include "core/resources/stringids.h"
#include "core/store/temporarystore.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

// Every test starts with a password, a picture-size setting, eight days with growing bodies and a
// 3000-byte attachment. The odd days are then deleted, leaving freed records for compaction to
// drop.
class TemporaryStore : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store = NewStore();
        ASSERT_TRUE(store->SetPassword(QStringLiteral("secret")));
        ASSERT_TRUE(store->SetMaxPictureSide(800));
        for (int d = 1; d <= 8; ++d) {
            SEntryContent c;
            c.entry.title = QStringLiteral("日%1").arg(d);
            c.plainText = QString(100 * d, QChar(u'文'));
            ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2023, 3, d), c));
        }
        ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), QByteArray(3000, 'a')), CDateKey::Day(2023, 3, 2), 1));
        for (int d = 1; d <= 8; d += 2) ASSERT_TRUE(store->DeleteDay(CDateKey::Day(2023, 3, d), false, false));
    }

    // FileBytes reads the whole store file. A failed open is reported but still returns whatever
    // was read.
    QByteArray FileBytes() {
        QFile f(StorePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Compaction: every live record copied in file order.
    bool Compact(CDiaryStore& s) {
        CTemporaryStore temp(s);
        if (!temp.Begin()) return false;
        for (const auto& [pos, e] : s.Index().Records()) {
            if (pos == 0 || e.kind == kFree) continue;
            if (!temp.CopyRecord(pos)) {
                temp.Abandon();
                return false;
            }
        }
        return temp.Commit();
    }

    std::unique_ptr<CDiaryStore> store;
};

TEST_F(TemporaryStore, CompactionKeepsRecordsHeaderAndPassword) {
    // The block count before compaction, against which the second compaction is later measured.
    const std::uint64_t before = store->BlockCount();
    ASSERT_TRUE(Compact(*store));
    // Open on the new file under the store's name, with the index a fresh open builds; what
    // is written now lands in the file that bears the name.
    ASSERT_TRUE(store->IsOpen());
    EXPECT_EQ(store->Path(), StorePath());
    // After a commit the temporary file no longer exists.
    EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(StorePath())));
    SEntryContent later;
    later.entry.title = QStringLiteral("後");
    later.plainText = QStringLiteral("あとで");
    ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2023, 4, 1), later));
    // The index kept in memory after a write must equal the one a fresh open builds from the file.
    const CRecordIndex held = store->Index();
    store->CloseStore();
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    EXPECT_TRUE(store->Index() == held);
    EXPECT_EQ(store->ReadPlainText(CDateKey::Day(2023, 4, 1)), QStringLiteral("あとで"));
    ASSERT_TRUE(store->DeleteDay(CDateKey::Day(2023, 4, 1), false, false));
    ASSERT_TRUE(Compact(*store));
    EXPECT_TRUE(store->ValidateStore());
    // The second compaction drops the freed day, so the file shrinks and no free records remain.
    EXPECT_LT(store->BlockCount(), before);
    EXPECT_TRUE(store->Index().FreeRecords().empty());
    // The password and picture setting come through compaction unchanged.
    EXPECT_EQ(store->GetPassword(), QStringLiteral("secret"));
    EXPECT_EQ(store->GetMaxPictureSide(), 800u);
    for (int d = 2; d <= 8; d += 2) {
        CEntryRecord e;
        ASSERT_NE(store->ReadEntry(CDateKey::Day(2023, 3, d), &e), 0u);
        EXPECT_EQ(e.title, QStringLiteral("日%1").arg(d));
        EXPECT_EQ(store->ReadPlainText(CDateKey::Day(2023, 3, d)), QString(100 * d, QChar(u'文')));
    }
    EXPECT_EQ(store->ReadEntry(CDateKey::Day(2023, 3, 1)), 0u);
    EXPECT_EQ(store->ReadAttachmentData(store->FindAttachment(CDateKey::Day(2023, 3, 2), 1)), QByteArray(3000, 'a'));
}

TEST_F(TemporaryStore, AnyFailureLeavesTheStoreFileAsItWas) {
    store->CloseStore();
    const QByteArray original = FileBytes();
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    // A run with no fault counts the writes a full compaction makes, and it also yields the
    // expected compacted bytes.
    fs.FailAt(0, CFaultyFileSystem::EFault::None);
    ASSERT_TRUE(Compact(*store));
    const int total = fs.Writes();
    EXPECT_TRUE(ui.messages.empty());
    const QByteArray compacted = FileBytes();

    for (auto fault : {CFaultyFileSystem::EFault::DiskFull, CFaultyFileSystem::EFault::IoError}) {
        // Each write from the first to the last is made to fail in turn, for both kinds of fault.
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at write " << n << " of " << total);
            // The store file is rebuilt from the original bytes, so every run starts from the same
            // file.
            QFile::remove(StorePath());
            {
                QFile f(StorePath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(original);
            }
            ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
            ui.Clear();
            fs.FailAt(n, fault);
            const bool ok = Compact(*store);
            fs.Disarm();
            store->CloseStore();
            // The temporary file never outlives a run. The store ends up either exactly compacted
            // or exactly original, never in between.
            EXPECT_FALSE(QFile::exists(CTemporaryStore::TemporaryPathFor(StorePath())));
            if (ok) {
                EXPECT_EQ(FileBytes(), compacted);
            } else {
                EXPECT_EQ(FileBytes(), original);
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(TemporaryStore, AFolderThatRefusesTheTemporaryFileGives167) {
    store->CloseStore();
    const QByteArray original = FileBytes();
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    // Block the temporary file's name with a folder: it can be neither removed nor created.
    ASSERT_TRUE(QDir().mkpath(CTemporaryStore::TemporaryPathFor(StorePath()) + QStringLiteral("/x")));
    CTemporaryStore temp(*store);
    EXPECT_FALSE(temp.Begin());
    // Begin fails with exactly one message, StoreWriteFailed. The store stays open and its file is
    // unchanged.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::StoreWriteFailed});
    EXPECT_TRUE(store->IsOpen());
    store->CloseStore();
    EXPECT_EQ(FileBytes(), original);
}

}  // namespace
