// The store's read window and the runs CReadWindows plans: reads inside the window give
// what the file gives, anything that changes the file drops it, and runs join what they should.
#include "core/store/readwindows.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

using SPart = CReadWindows::SPart;

TEST(ReadWindowsPlan, JoinsCloseNeighboursUpToTheLongestRun) {
    const struct {
        const char* what;
        std::vector<SPart> parts;
        std::uint64_t maxGap, maxRun;
        std::vector<SPart> runs;
    } cases[] = {
        {"nothing", {}, 4, 100, {}},
        {"empty parts are left out", {{10, 0}, {20, 2}, {30, 0}}, 4, 100, {{20, 2}}},
        {"touching", {{10, 2}, {12, 3}}, 0, 100, {{10, 5}}},
        {"a gap of the most allowed", {{10, 2}, {16, 3}}, 4, 100, {{10, 9}}},
        {"a gap one block too long", {{10, 2}, {17, 3}}, 4, 100, {{10, 2}, {17, 3}}},
        {"overlapping and inside", {{10, 8}, {12, 2}, {16, 5}}, 0, 100, {{10, 11}}},
        {"out of file order", {{30, 2}, {10, 2}, {20, 2}}, 10, 100, {{10, 22}}},
        {"the longest run", {{0, 4}, {4, 4}, {8, 4}, {12, 4}}, 0, 8, {{0, 8}, {8, 8}}},
        {"a part longer than a run is a run of its own", {{0, 2}, {2, 50}, {52, 2}}, 0, 10, {{0, 2}, {2, 50}, {52, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SPart> runs = CReadWindows::PlanRuns(c.parts, c.maxGap, c.maxRun);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].block, c.runs[i].block) << i;
            EXPECT_EQ(runs[i].count, c.runs[i].count) << i;
        }
    }
}

class ReadWindowTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store = NewStore();
        // Some records, so that the file has blocks of different contents.
        for (int d = 1; d <= 20; ++d) {
            SEntryContent c;
            c.entry.title = QStringLiteral("題%1").arg(d);
            c.plainText = QString(d * 30, QChar(char16_t(0x3041 + d)));
            ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 3, d), c));
        }
    }
    // The blocks as the file holds them, read with no window.
    QByteArray FromFile(std::uint64_t block, std::uint64_t count) {
        QByteArray out;
        EXPECT_TRUE(store->ReadBlocks(block, count, out));
        return out;
    }
    std::unique_ptr<CDiaryStore> store;
};

TEST_F(ReadWindowTest, ReadsInsideGiveWhatTheFileGives) {
    const std::uint64_t end = store->BlockCount();
    ASSERT_GT(end, 40u);
    // Every read of up to 6 blocks around a window of the file's last 20 blocks, inside,
    // across its edges and outside it.
    std::vector<QByteArray> expected;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reads;
    for (std::uint64_t b = end - 26; b < end; ++b)
        for (std::uint64_t n = 1; n <= 6 && b + n <= end; ++n) {
            reads.emplace_back(b, n);
            expected.push_back(FromFile(b, n));
        }
    const QByteArray tail = FromFile(end - 3, 2);
    ASSERT_TRUE(store->SetReadWindow(end - 20, 20));
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const auto [b, n] = reads[i];
        QByteArray got;
        ASSERT_TRUE(store->ReadBlocks(b, n, got)) << b << "+" << n;
        EXPECT_EQ(got, expected[i]) << b << "+" << n;
        SRecordHeader fromWindow, fromFile;
        ASSERT_TRUE(store->ReadRecordHeader(b, fromWindow));
        fromFile = SRecordHeader::Decode(reinterpret_cast<const std::uint8_t*>(expected[i].constData()));
        EXPECT_EQ(fromWindow.kind, fromFile.kind);
        EXPECT_EQ(fromWindow.length, fromFile.length);
    }
    // Past the end: refused as a read of the file is.
    QByteArray out;
    EXPECT_FALSE(store->ReadBlocks(end - 1, 2, out));
    EXPECT_FALSE(store->SetReadWindow(end - 19, 20));
    EXPECT_FALSE(store->SetReadWindow(end, 1));
    EXPECT_FALSE(store->SetReadWindow(5, 0));
    // A failed window leaves none: reads still give the file's bytes.
    EXPECT_EQ(FromFile(end - 3, 2), tail);
}

TEST_F(ReadWindowTest, AnyChangeToTheFileDropsTheWindow) {
    const std::uint64_t pos = store->Index().First(kPlainText, CDateKey::Day(2024, 3, 10));
    ASSERT_NE(pos, 0u);
    const QByteArray before = FromFile(pos, 1);
    const std::uint64_t end = store->BlockCount();
    ASSERT_TRUE(store->SetReadWindow(1, end - 1));
    // A write inside the window.
    QByteArray changed = before;
    changed[60] = char(changed[60] ^ 0x55);
    ASSERT_TRUE(store->WriteBlocks(pos, changed));
    EXPECT_EQ(FromFile(pos, 1), changed);
    // A save that frees and writes records.
    ASSERT_TRUE(store->SetReadWindow(1, store->BlockCount() - 1));
    SEntryContent c;
    c.entry.title = QStringLiteral("新しい題");
    c.plainText = QStringLiteral("新しい本文");
    ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 3, 10), c));
    CEntryRecord entry;
    ASSERT_NE(store->ReadEntry(CDateKey::Day(2024, 3, 10), &entry), 0u);
    EXPECT_EQ(entry.title, QStringLiteral("新しい題"));
    EXPECT_EQ(store->ReadPlainText(CDateKey::Day(2024, 3, 10)), QStringLiteral("新しい本文"));
    EXPECT_TRUE(store->IndexMatchesFile());
    // Closing and opening again.
    ASSERT_TRUE(store->SetReadWindow(1, store->BlockCount() - 1));
    store = Reopen(std::move(store));
    EXPECT_EQ(store->ReadPlainText(CDateKey::Day(2024, 3, 10)), QStringLiteral("新しい本文"));
}

TEST_F(ReadWindowTest, RunsAreLoadedAsTheWalkReachesThemAndDroppedAfter) {
    // Two records with more than a run's gap between them: an attachment stored as it is.
    QByteArray noise(40'000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) ^ (i >> 3));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("big.zip"), noise), CDateKey::Day(2024, 4, 1), 1));
    SEntryContent c;
    c.plainText = QStringLiteral("後の本文");
    ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 4, 2), c));
    const std::uint64_t end = store->BlockCount();
    const std::uint64_t a = store->Index().First(kPlainText, CDateKey::Day(2024, 3, 2));
    const std::uint64_t b = store->Index().First(kPlainText, CDateKey::Day(2024, 4, 2));
    ASSERT_TRUE(a != 0 && b != 0 && a + CReadWindows::kMaxGapBlocks + 1 < b);
    const QByteArray atA = FromFile(a, 1);
    const QByteArray atB = FromFile(b, 1);
    {
        CReadWindows windows(*store, {{a, 1}, {b, 1}});
        ASSERT_EQ(windows.Runs().size(), 2u);
        windows.Reach(a);
        // While the window holds a's run, a change elsewhere still shows: the write drops it.
        QByteArray changed = atB;
        changed[50] = char(changed[50] ^ 0x0F);
        ASSERT_TRUE(store->WriteBlocks(b, changed));
        windows.Reach(b);
        QByteArray got;
        ASSERT_TRUE(store->ReadBlocks(b, 1, got));
        EXPECT_EQ(got, changed);
        ASSERT_TRUE(store->ReadBlocks(a, 1, got));
        EXPECT_EQ(got, atA);
        ASSERT_TRUE(store->WriteBlocks(b, atB));
    }
    EXPECT_EQ(FromFile(b, 1), atB);
    EXPECT_EQ(store->BlockCount(), end);
}

}  // namespace
