// CStoreSearch: the search of a whole store for a CSearchQuery: titles of entry records,
// bodies of plain-text records and names of attachment records (the weather is never
// searched).
//
// It is a bulk pass over the record index rather than a record-by-record loop: the records
// of the query's range are read in large reads of raw blocks, and only those are deciphered
// (entry records: their two blocks; attachment records: header and name blocks, never their
// data; plain-text records: whole, then inflated) by the bulk reader (CBulkRecordReader),
// which deciphers, decodes and matches them on all cores while it reads ahead. Each text is
// normalised once, and not at all when the query's texts are made of units the
// normalisation leaves alone (kanji, say): then the text as it is gives the same verdict.
// Decoded and normalised texts are kept for the next search of the same store (unless
// SetKeepTexts turns that off) and thrown away as soon as the store's change stamp moves
// (every write, open and close), so a repeated search reuses them and a save is never missed.
//
// The command-line tool's one search can begin while the store is being opened
// (SearchDuringOpen, CSearchDuringOpen): the records the open-time walk reads along are
// matched on the other cores as it walks, and the search after the open does the rest.
//
// ListSearch yields one hit per matching place in file order (SortHits orders them as the
// result list shows them); FindAdjacent yields the match of the nearest date after or before
// a date. Both only read the store.
//
// Contract on failure: a record that cannot be read, deciphered or inflated is passed over
// without a message (it holds no text to find). ListSearch with a UI port shows the progress
// window StrId::Searching; the user's cancel there ends the walk, shows StrId::Cancelled and
// returns the hits found so far with `cancelled` set.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/search/searchquery.h"
#include "core/store/blockstore.h"
#include "core/store/datekey.h"

class CDiaryStore;
class CSearchDuringOpen;
class CUiPort;

// One matching place of an entry.
struct SSearchHit {
    CDateKey key;
    int place = 0;           // CSearchQuery::EPlace: 0 title, 1 body, attachment number + 2
    qsizetype position = 0;  // match position in the searched text
    QString found;           // the title, 32 characters of the body, or the attachment name

    // "%04d年%02d月%02d日", "%04d年%02d月" or "%04d年" by the kind of entry.
    QString DateText() const;
    // "%s-%04d" of the date text and the place: the key the result list is sorted by.
    QString SortText() const;
    friend bool operator==(const SSearchHit&, const SSearchHit&) = default;
};

class CStoreSearch {
public:
    static constexpr int kFoundUnits = 32;   // characters of a body shown in the list
    static constexpr int kFoundBefore = 6;   // of them before the match position

    explicit CStoreSearch(const CDiaryStore& store);
    ~CStoreSearch();
    CStoreSearch(const CStoreSearch&) = delete;
    CStoreSearch& operator=(const CStoreSearch&) = delete;

    struct SListResult {
        std::vector<SSearchHit> hits;  // in file order
        bool cancelled = false;
    };
    // Every matching place of the records in the query's range. With `progress`, the share
    // of records walked is shown in its progress window (title StrId::Searching).
    SListResult ListSearch(const CSearchQuery& query, CUiPort* progress = nullptr);

    // The match of the nearest date after (`down`) or before `current` in the query's range;
    // without `current`, the first (down) or last date that matches. Several places of that
    // date rank title, then attachment names by number, then the body.
    std::optional<SSearchHit> FindAdjacent(const CSearchQuery& query,
                                           const std::optional<CDateKey>& current, bool down);

    // Sorts ascending by SortText, comparing UTF-16 code units: a year note before its month
    // notes and days, and within one entry the title, the body, then the attachments.
    static void SortHits(std::vector<SSearchHit>& hits);
    // The text found for a body match at `position`.
    static QString BodyExcerpt(const QString& body, qsizetype position);

    // Records handled between two progress reports (and cancel checks), and the number of
    // threads a batch is spread over (0: one per core).
    void SetBatchSize(std::size_t records) { m_batchSize = records ? records : 1; }
    void SetThreads(unsigned threads) { m_threads = threads; }
    // Whether decoded texts are kept for the next search (the default). A search made once
    // (the command-line tool) turns it off: each body is then inflated into a buffer of its
    // worker and matched there, and only the texts that match become strings.
    void SetKeepTexts(bool keep) { m_keepTexts = keep; }
    // Whether texts are matched without normalising them when the query allows it
    // (CSearchQuery::MatchesUnnormalised; the default). Off, every text is normalised: the
    // plain path that tests compare the fast one with.
    void SetMatchUnnormalised(bool on) { m_matchUnnormalised = on; }
    // Texts decoded from the store by the last search (not taken from the previous one).
    std::size_t LastDecodedCount() const { return m_lastDecoded; }

    // Begins the search of `query` while the store is being opened, for a search that keeps
    // no texts (SetKeepTexts(false) first; the settings are taken as they are now): the
    // listener returned, handed to the store's ListenToNextOpenWalk, matches the records
    // the walk reads along on worker threads while the walk goes on (CSearchDuringOpen).
    // The next ListSearch or FindAdjacent of an equal query takes what was done and reads
    // and matches only the rest, when the store has not changed since that open; otherwise
    // it is dropped. Either way the rows are those of a search begun after the open.
    CBlockStore::WalkListener SearchDuringOpen(const CSearchQuery& query);
    // Records the last search took from the search begun during the open.
    std::size_t LastTakenFromOpen() const { return m_lastTakenFromOpen; }

private:
    struct SText;
    struct SWork;
    // Runs the pass; `onBatch` (may be null) is called after each batch with the records
    // done and answers true to stop.
    template <typename OnBatch>
    bool Run(const CSearchQuery& query, std::vector<SSearchHit>& hits, OnBatch&& onBatch);
    void PrepareCache(const CSearchQuery& query);

    const CDiaryStore& m_store;
    std::unordered_map<std::uint64_t, SText> m_texts;  // by record position
    std::uint64_t m_stamp = 0;
    CSearchNormaliser::SOptions m_distinction;
    bool m_normalisedAny = false;
    std::size_t m_batchSize = 4096;
    unsigned m_threads = 0;
    bool m_keepTexts = true;
    bool m_matchUnnormalised = true;
    std::size_t m_lastDecoded = 0;
    std::size_t m_lastTakenFromOpen = 0;
    std::shared_ptr<CSearchDuringOpen> m_duringOpen;
};
