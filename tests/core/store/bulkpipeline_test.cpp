// The bulk pipeline and the bulk record reader: results in job order whatever order the
// workers finish in, memory held within the window, a stop that ends the run at once, work
// that fails, and records read in joined reads that equal the store's own reads.
#include "core/store/bulkpipeline.h"
#include "core/store/bulkrecordreader.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/rawstore.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

struct SPipelineCase {
    unsigned threads;
    std::uint64_t window;
    std::size_t jobs;
};

// Earlier jobs are made slower, so that workers finish out of order.
void SlowFirst(std::size_t job, std::size_t jobs) {
    if (jobs - job <= 8) return;
    std::this_thread::sleep_for(std::chrono::microseconds((job % 4) * 200));
}

TEST(BulkPipeline, DeliversEveryJobOnceInOrderWithinTheWindow) {
    const SPipelineCase cases[] = {
        {0, 1, 0},   {0, 1, 1},        {0, 1, 50},        {1, 1, 50},
        {4, 1, 50},  {4, 1000, 300},   {4, 1 << 20, 300}, {CBulkPipeline::kAllCores, 64, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "threads " << c.threads << " window " << c.window
                                        << " jobs " << c.jobs);
        CBulkPipeline pipeline(c.threads, c.window);
        std::vector<int> loaded(c.jobs, 0), worked(c.jobs, 0);
        std::vector<std::size_t> order;
        std::uint64_t held = 0, maxHeld = 0;
        std::mutex m;
        std::set<unsigned> workers;
        const bool all = pipeline.Run(
            c.jobs,
            [&](std::size_t j) -> std::uint64_t {
                ++loaded[j];
                const std::uint64_t bytes = 100 + j % 7;  // every job is at least 100 bytes
                held += bytes;
                maxHeld = std::max(maxHeld, held);
                return bytes;
            },
            [&](std::size_t j, unsigned worker) {
                SlowFirst(j, c.jobs);
                const std::lock_guard lock(m);
                ++worked[j];
                workers.insert(worker);
            },
            [&](std::size_t j, bool failed) {
                EXPECT_FALSE(failed);
                EXPECT_EQ(worked[j], 1) << "delivered before its work was done";
                order.push_back(j);
                held -= 100 + j % 7;
                return true;
            });
        EXPECT_TRUE(all);
        std::vector<std::size_t> expected(c.jobs);
        for (std::size_t j = 0; j < c.jobs; ++j) expected[j] = j;
        EXPECT_EQ(order, expected);
        EXPECT_EQ(loaded, std::vector<int>(c.jobs, 1));
        EXPECT_EQ(worked, std::vector<int>(c.jobs, 1));
        // Never more than the window plus the one job that is always let through.
        EXPECT_LE(maxHeld, c.window + 106);
        for (unsigned w : workers) EXPECT_LT(w, pipeline.Workers());
    }
}

TEST(BulkPipeline, AStopEndsTheRunWithNoFurtherWork) {
    for (const unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(threads);
        CBulkPipeline pipeline(threads, 1000);
        std::atomic<int> worked{0};
        std::size_t lastLoaded = 0;
        std::vector<std::size_t> delivered;
        const bool all = pipeline.Run(
            200,
            [&](std::size_t j) -> std::uint64_t {
                lastLoaded = j;
                return 100;
            },
            [&](std::size_t j, unsigned) {
                SlowFirst(j, 200);
                ++worked;
            },
            [&](std::size_t j, bool) {
                delivered.push_back(j);
                return j < 20;  // stops on job 20
            });
        EXPECT_FALSE(all);
        EXPECT_EQ(delivered.size(), 21u);
        EXPECT_EQ(delivered.back(), 20u);
        // Loading stopped within a window of the stop, and nothing works once Run is back.
        EXPECT_LE(lastLoaded, 20u + 11u);
        const int after = worked.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(worked.load(), after);
        EXPECT_LE(after, int(lastLoaded) + 1);
    }
}

TEST(BulkPipeline, WorkThatThrowsIsDeliveredAsFailed) {
    for (const unsigned threads : {0u, 3u}) {
        SCOPED_TRACE(threads);
        CBulkPipeline pipeline(threads);
        std::vector<bool> failures;
        EXPECT_TRUE(pipeline.Run(
            10, [](std::size_t) -> std::uint64_t { return 1; },
            [](std::size_t j, unsigned) {
                if (j == 3 || j == 7) throw std::bad_alloc();
            },
            [&](std::size_t, bool failed) {
                failures.push_back(failed);
                return true;
            }));
        std::vector<bool> expected(10, false);
        expected[3] = expected[7] = true;
        EXPECT_EQ(failures, expected);
    }
}

// ---- the record reader -------------------------------------------------------------------

class BulkRecordReader : public StoreFixture {
protected:
    // A store of `records` records of 1 to 40 blocks (some far apart, some next to each
    // other), each filled with bytes that name it.
    void MakeStore(int records) {
        CRawStore raw;
        for (int i = 0; i < records; ++i) {
            const std::uint32_t length = std::uint32_t(1 + (i * 7) % 40);
            QByteArray body(qsizetype(length) * 128 - 24, char('a' + i % 26));
            const std::uint64_t at = raw.Add(kPlainText, CDateKey::Day(2020, 1, 1 + i % 28), length, body);
            spans.push_back({at, length});
            // Every fifth record has a gap after it wider than a joined read spans.
            if (i % 5 == 4) raw.Add(kFree, CDateKey(), std::uint32_t(CBulkRecordReader::kMaxGapBlocks + 3));
        }
        raw.SealCount();
        ASSERT_TRUE(raw.Save(StorePath()));
        store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store->OpenStore(StorePath(), true), CDiaryStore::kOpened);
    }

    // The jobs' records read with the reader, as one vector of spans per job.
    std::vector<std::vector<QByteArray>> ReadAll(const std::vector<std::vector<SBulkSpan>>& jobs,
                                                 unsigned threads, std::uint64_t window) {
        std::vector<std::vector<QByteArray>> got(jobs.size());
        CBulkRecordReader reader(*store, threads, window);
        EXPECT_TRUE(reader.Run(
            jobs, [&](std::size_t j, unsigned, std::vector<QByteArray>& r) { got[j] = std::move(r); },
            [](std::size_t, bool failed) { return !failed; }));
        return got;
    }

    std::unique_ptr<CDiaryStore> store;
    std::vector<SBulkSpan> spans;
};

TEST_F(BulkRecordReader, EqualsTheStoresOwnReadsForEveryLayout) {
    struct SCase {
        const char* name;
        int records;
        std::size_t perJob;
    };
    const SCase cases[] = {{"empty", 0, 1}, {"one record", 1, 1}, {"one per job", 60, 1},
                           {"several per job", 60, 7}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        spans.clear();
        MakeStore(c.records);
        std::vector<std::vector<SBulkSpan>> jobs;
        for (std::size_t i = 0; i < spans.size(); i += c.perJob) {
            std::vector<SBulkSpan> job(spans.begin() + qsizetype(i),
                                       spans.begin() + qsizetype(std::min(spans.size(), i + c.perJob)));
            // A part of a record, and a span of nothing, as jobs name them.
            job.push_back({job.front().block, 1});
            job.push_back({});
            jobs.push_back(job);
        }
        // The sequential path: the store's own reads, one span at a time.
        std::vector<std::vector<QByteArray>> expected;
        for (const auto& job : jobs) {
            std::vector<QByteArray> records;
            for (const SBulkSpan& s : job) {
                QByteArray bytes;
                if (s.count) {
                    ASSERT_TRUE(store->ReadBlocks(s.block, s.count, bytes));
                }
                records.push_back(bytes);
            }
            expected.push_back(records);
        }
        for (const unsigned threads : {0u, 1u, 4u})
            for (const std::uint64_t window : {std::uint64_t(1), CBulkPipeline::kDefaultWindowBytes})
                EXPECT_EQ(ReadAll(jobs, threads, window), expected) << threads << " " << window;
        store->CloseStore();
    }
}

TEST_F(BulkRecordReader, ASpanThatCannotBeReadCostsOnlyItself) {
    MakeStore(12);
    // A damaged span in the middle: past the end of the store, between good neighbours
    // that a joined read would take with it.
    std::vector<std::vector<SBulkSpan>> jobs;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        jobs.push_back({spans[i]});
        if (i == 5) jobs.push_back({{spans[i].block, store->BlockCount() + 10}});
    }
    const auto got = ReadAll(jobs, 2, CBulkPipeline::kDefaultWindowBytes);
    ASSERT_EQ(got.size(), jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        ASSERT_EQ(got[j].size(), 1u);
        if (j == 6) {
            EXPECT_TRUE(got[j][0].isNull());
            continue;
        }
        QByteArray bytes;
        ASSERT_TRUE(store->ReadBlocks(jobs[j][0].block, jobs[j][0].count, bytes));
        EXPECT_EQ(got[j][0], bytes) << j;
    }
}

}  // namespace
