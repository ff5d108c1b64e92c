#include "core/search/searchduringopen.h"

#include "core/search/recordmatch.h"
#include "core/store/bulkpipeline.h"

namespace {
// Records handed on to a worker at a time: enough to make the hand-over cheap.
constexpr std::size_t kRecordsPerJob = 64;
}  // namespace

CSearchDuringOpen::CSearchDuringOpen(const CBlockStore& store, const CSearchQuery& query,
                                     bool unnormalised, unsigned threads)
    : m_store(store),
      m_query(query),
      m_unnormalised(unnormalised),
      m_threads(CBulkPipeline(threads ? threads : CBulkPipeline::kAllCores).Workers()) {}

CSearchDuringOpen::~CSearchDuringOpen() { Finish(); }

void CSearchDuringOpen::Take(std::uint64_t block, const SIndexEntry& entry, const char* raw,
                             std::size_t rawBytes) {
    if (!m_walked) {
        // The walk deciphers with the store's key, so it is set by now.
        m_walked = true;
        m_stamp = m_store.ChangeStamp();
        m_cipher.SetKey(m_store.StoreKey());
    }
    if (block == 0 || !SearchRecord::IsSearched(entry.kind) || !m_query.InRange(entry.key)) return;
    const std::uint64_t bytes =
        SearchRecord::NeededBlocks(entry.kind, entry.length) * StoreFormat::kBlockSize;
    if (bytes > rawBytes) return;  // not read along: the search after the open reads it
    try {
        m_gathering.push_back({block, entry.kind, entry.key, entry.number, QByteArray(raw, qsizetype(bytes))});
        if (m_gathering.size() >= kRecordsPerJob) HandOn();
    } catch (...) {
        // Out of memory or threads: nothing leaves the walk; the search after the open
        // does what was not done here.
    }
}

void CSearchDuringOpen::HandOn() {
    if (m_gathering.empty()) return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed) return;
        m_queue.push_back(std::move(m_gathering));
    }
    m_gathering = {};
    if (m_workers.empty()) {
        try {
            m_workers.reserve(m_threads);
            for (unsigned t = 0; t < m_threads; ++t) m_workers.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer workers (or none: then nothing is done here, and all is left to the
            // search after the open).
        }
    }
    m_ready.notify_one();
}

void CSearchDuringOpen::Finish() {
    HandOn();
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
    for (std::thread& t : m_workers) t.join();
    m_workers.clear();
}

const SSearchHit* CSearchDuringOpen::HitAt(std::uint64_t block) const {
    const auto it = m_hits.find(block);
    return it == m_hits.end() ? nullptr : &it->second;
}

void CSearchDuringOpen::Work() {
    QByteArray buffer;  // bodies are inflated into it
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, [this] { return m_closed || !m_queue.empty(); });
        if (m_queue.empty()) return;  // closed and nothing left
        std::vector<SRecord> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        std::vector<std::pair<std::uint64_t, std::optional<SSearchHit>>> results;
        try {
            results.reserve(job.size());
            for (SRecord& r : job) {
                m_cipher.Decipher(reinterpret_cast<std::uint8_t*>(r.bytes.data()), std::size_t(r.bytes.size()));
                results.emplace_back(r.block, SearchRecord::MatchOnce(m_query, m_unnormalised, r.kind, r.key,
                                                                      r.number, r.bytes, buffer));
            }
        } catch (...) {
            // Out of memory: what was not done is left to the search after the open.
        }
        lock.lock();
        try {
            for (auto& [block, hit] : results) {
                if (hit) m_hits.emplace(block, std::move(*hit));
                m_done.insert(block);
            }
        } catch (...) {
            // A record marked done has its row; one that is not is done again after the open.
        }
    }
}
