// CSearchDuringOpen: a store search (for a search that keeps no texts) begun while the store
// is being opened, on the second core while the open-time walk reads the record headers.
//
// The listener it makes for the walk (CBlockStore::ListenToNextOpenWalk) takes each record of
// the query's range whose needed blocks the walk has read along (SearchRecord::NeededBlocks),
// copies those enciphered bytes and hands them, some records at a time, to worker threads
// (one per core), which decipher, decode and match them as the search after the open would
// (SearchRecord::MatchOnce). CStoreSearch then takes what was done (Finish waits for the
// workers) and reads and matches only the records left. Only the walk's thread calls the
// listener; the workers see bytes, never the store.
//
// Contract on failure: what it found is only good for the store as the open left it: the
// store's change stamp is kept (Stamp) for CStoreSearch to compare, and a store the open
// finds invalid is not searched at all. A record whose work failed (memory) is not marked
// done, so the search after the open does it again.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/search/searchquery.h"
#include "core/search/storesearch.h"
#include "core/store/blockstore.h"
#include "core/store/blowfishcipher.h"

class CSearchDuringOpen {
public:
    // `threads` workers (0: one per core); `unnormalised` as CStoreSearch decided for `query`.
    CSearchDuringOpen(const CBlockStore& store, const CSearchQuery& query, bool unnormalised,
                      unsigned threads);
    ~CSearchDuringOpen();
    CSearchDuringOpen(const CSearchDuringOpen&) = delete;
    CSearchDuringOpen& operator=(const CSearchDuringOpen&) = delete;

    // On the walk's thread: one record of the walk (see CBlockStore::WalkListener).
    void Take(std::uint64_t block, const SIndexEntry& entry, const char* raw, std::size_t rawBytes);
    // Hands on what is still gathered and waits for the workers to finish everything.
    void Finish();

    // After Finish: what it searched for, and on which state of the store.
    const CSearchQuery& Query() const { return m_query; }
    bool Unnormalised() const { return m_unnormalised; }
    bool Walked() const { return m_walked; }
    std::uint64_t Stamp() const { return m_stamp; }
    // After Finish: whether the record at `block` was matched, and its row if it matched.
    bool Done(std::uint64_t block) const { return m_done.count(block) != 0; }
    const SSearchHit* HitAt(std::uint64_t block) const;

private:
    struct SRecord {
        std::uint64_t block = 0;
        std::uint8_t kind = 0;
        CDateKey key;
        std::uint32_t number = 0;
        QByteArray bytes;  // the needed blocks, enciphered until a worker deciphers them
    };
    void HandOn();
    void Work();

    const CBlockStore& m_store;
    const CSearchQuery m_query;
    const bool m_unnormalised;
    unsigned m_threads;
    CBlowfishCipher m_cipher;
    bool m_walked = false;
    std::uint64_t m_stamp = 0;
    std::vector<SRecord> m_gathering;  // the walk's thread only

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<SRecord>> m_queue;
    bool m_closed = false;
    std::vector<std::thread> m_workers;
    std::unordered_set<std::uint64_t> m_done;
    std::unordered_map<std::uint64_t, SSearchHit> m_hits;
};
