/*
 * Runs the store-wide pass behind ListSearch and FindAdjacent. Run takes the in-range searched
 * records from the index in file order and groups them into jobs. CBulkRecordReader reads and
 * deciphers those jobs, calling decode on a worker for each job and deliver to merge its hits.
 * Texts are cached in m_texts by record position: PrepareCache drops them when the change stamp
 * moves and clears their normalised forms when the switches change. A search begun during the open
 * waits in m_duringOpen until the next Run takes it.
 */
#include "core/search/storesearch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "core/resources/stringids.h"
#include "core/search/recordmatch.h"
#include "core/search/searchduringopen.h"
#include "core/store/bulkrecordreader.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

// Records per job of the bulk pass: enough to make the hand-over cheap.
constexpr std::size_t kRecordsPerJob = 64;

// Rank of a place among the matches of one date for FindAdjacent: title, attachments, body.
int Rank(int place) {
    // The title ranks 0, an attachment ranks by its place (2 and up), and the body ranks 1<<30.
    // The body therefore comes after every attachment numbered below that.
    if (place == CSearchQuery::kTitlePlace) return 0;
    if (place == CSearchQuery::kBodyPlace) return 1 << 30;
    return place;
}

}  // namespace

// A cache entry for one record: decoded means decoding was tried, broken means it failed, and
// normalised means norm holds the text under m_distinction.
struct CStoreSearch::SText {
    QString text;
    QString norm;
    bool decoded = false;
    bool broken = false;
    bool normalised = false;
};

// One record of the pass. text points into m_texts, whose entries are all inserted before the
// reader starts, or it is null when texts are not kept.
struct CStoreSearch::SWork {
    std::uint64_t position = 0;
    std::uint8_t kind = 0;
    CDateKey key;
    std::uint32_t number = 0;
    std::uint64_t blocks = 0;   // blocks read for decoding
    SText* text = nullptr;
    bool matchedDuringOpen = false;  // done by the search begun during the open
};

QString SSearchHit::DateText() const {
    switch (key.kind()) {
        case CDateKey::EKind::Year: return QString::asprintf("%04d年", int(key.year()));
        case CDateKey::EKind::Month:
            return QString::asprintf("%04d年%02d月", int(key.year()), int(key.month()));
        case CDateKey::EKind::Day: break;
    }
    return QString::asprintf("%04d年%02d月%02d日", int(key.year()), int(key.month()),
                             int(key.day()));
}

// The place is padded to four digits, so on one day the title ("-0000") sorts before the body
// ("-0001") and the attachments ("-0002" on). A year note "2024年-0000" sorts before "2024年03月"
// because '-' comes before '0'.
QString SSearchHit::SortText() const { return DateText() + QString::asprintf("-%04d", place); }

CStoreSearch::CStoreSearch(const CDiaryStore& store) : m_store(store) {}
CStoreSearch::~CStoreSearch() = default;

void CStoreSearch::SortHits(std::vector<SSearchHit>& hits) {
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(hits.size());
    // Each SortText is built once rather than on every comparison. The index travels with it so
    // the hits are moved into order, and stable_sort keeps the given order for equal texts.
    for (std::size_t i = 0; i < hits.size(); ++i) keys.emplace_back(hits[i].SortText(), i);
    // QString's operator< compares UTF-16 code units.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SSearchHit> sorted;
    sorted.reserve(hits.size());
    for (const auto& k : keys) sorted.push_back(std::move(hits[k.second]));
    hits = std::move(sorted);
}

QString CStoreSearch::BodyExcerpt(const QString& body, qsizetype position) {
    // The excerpt takes up to 6 units before the match and 32 in all. At position 10 that is units
    // 4-35; at position 3 it starts at 0, and mid stops at the body's end.
    const qsizetype start = position < kFoundBefore ? 0 : position - kFoundBefore;
    return body.mid(start, kFoundUnits);
}

void CStoreSearch::PrepareCache(const CSearchQuery& query) {
    // A moved stamp means the cached texts came from an earlier state of the store, so all of them
    // are dropped.
    if (m_stamp != m_store.ChangeStamp()) {
        m_texts.clear();
        m_stamp = m_store.ChangeStamp();
    }
    const CSearchNormaliser::SOptions& d = query.Options().distinction;
    // Only the normalised forms depend on the switches. Decoded texts stay, so changing case or
    // width matching renormalises without decoding again.
    if (d.matchCase != m_distinction.matchCase || d.matchWidth != m_distinction.matchWidth ||
        d.matchKana != m_distinction.matchKana) {
        for (auto& [pos, t] : m_texts) {
            t.normalised = false;
            t.norm.clear();
        }
        m_distinction = d;
    }
}

template <typename OnBatch>
bool CStoreSearch::Run(const CSearchQuery& query, std::vector<SSearchHit>& hits,
                       OnBatch&& onBatch) {
    m_lastDecoded = 0;
    // An empty first text matches nothing, so there is no pass and nothing is reported as stopped.
    if (query.Options().text.isEmpty() || !m_store.IsOpen()) return false;
    PrepareCache(query);

    // Without kept texts, nothing of an earlier search is reused either.
    if (!m_keepTexts) m_texts.clear();
    const bool unnormalised = m_matchUnnormalised && query.MatchesUnnormalised();

    // What the search begun during the open did, when it searched the same way on the store
    // as it is now (taken once).
    m_lastTakenFromOpen = 0;
    // std::exchange makes only this Run use the early search. Finish waits for its workers before
    // anything of it is read.
    const std::shared_ptr<CSearchDuringOpen> early = std::exchange(m_duringOpen, nullptr);
    if (early) early->Finish();
    // Its work counts only if it walked the store in this same stamp, with texts not kept, with
    // the same unnormalised choice and with equal options. Otherwise it is simply dropped.
    const CSearchDuringOpen* done =
        early && !m_keepTexts && early->Walked() && early->Stamp() == m_store.ChangeStamp() &&
                early->Unnormalised() == unnormalised && early->Query().Options() == query.Options()
            ? early.get()
            : nullptr;

    // The records of the range, in file order.
    std::vector<SWork> work;
    work.reserve(m_store.Index().Records().size());
    for (const auto& [pos, e] : m_store.Index().Records()) {
        if (pos == 0 || !SearchRecord::IsSearched(e.kind)) continue;
        if (!query.InRange(e.key)) continue;
        SWork w;
        w.position = pos;
        w.kind = e.kind;
        w.key = e.key;
        w.number = e.number;
        w.blocks = SearchRecord::NeededBlocks(e.kind, e.length);
        w.text = m_keepTexts ? &m_texts[pos] : nullptr;
        // m_lastTakenFromOpen counts the records the early search already did. These are neither
        // read nor decoded again.
        w.matchedDuringOpen = done && done->Done(pos);
        m_lastTakenFromOpen += w.matchedDuringOpen;
        work.push_back(w);
    }

    // Jobs of consecutive records (no more than a progress batch), each naming the blocks
    // of the records whose text is not known yet; the bulk reader reads them in large reads
    // and deciphers them on all cores.
    const std::size_t perJob = std::min<std::size_t>(m_batchSize, kRecordsPerJob);
    std::vector<std::vector<SBulkSpan>> jobs;
    std::vector<std::size_t> firstOfJob;
    // For example, 130 records at 64 per job give jobs starting at 0, 64 and 128. The final entry
    // 130 ends the last job, so job j covers firstOfJob[j] up to firstOfJob[j+1].
    for (std::size_t i = 0; i < work.size(); i += perJob) {
        firstOfJob.push_back(i);
        std::vector<SBulkSpan> spans;
        for (std::size_t k = i; k < std::min(work.size(), i + perJob); ++k) {
            // A known record still gets an empty span, so the job keeps one slot per record.
            // decode relies on this when it indexes records by k - firstOfJob[job].
            const bool known = (work[k].text && work[k].text->decoded) || work[k].matchedDuringOpen;
            spans.push_back(known ? SBulkSpan{} : SBulkSpan{work[k].position, work[k].blocks});
        }
        jobs.push_back(std::move(spans));
    }
    firstOfJob.push_back(work.size());
    std::vector<std::vector<SSearchHit>> found(jobs.size());
    std::atomic<std::size_t> decoded{0};

    // A thread count of 0 asks for all cores. buffers holds one inflate buffer per reader worker,
    // so decode reuses its own buffer without locking.
    CBulkRecordReader reader(m_store, m_threads ? m_threads : CBulkPipeline::kAllCores);
    // Per worker: the buffer bodies are inflated into when texts are not kept.
    std::vector<QByteArray> buffers(reader.Workers());

    auto matches = [&](QStringView text, const QString* normalised) {
        return SearchRecord::Matches(query, unnormalised, text, normalised);
    };
    auto addHit = [&](std::size_t job, const SWork& w, const QString& text) {
        found[job].push_back(SearchRecord::Hit(query, w.kind, w.key, w.number, text));
    };

    // On a worker: decode what is new, normalise what is stale (unless the query needs no
    // normalising), match.
    auto decode = [&](std::size_t job, unsigned worker, std::vector<QByteArray>& records) {
        for (std::size_t k = firstOfJob[job]; k < firstOfJob[job + 1]; ++k) {
            SWork& w = work[k];
            QByteArray& raw = records[k - firstOfJob[job]];
            if (!w.text) {
                // Nothing kept: a body is looked at where it was inflated.
                decoded.fetch_add(1, std::memory_order_relaxed);
                // The early search keeps rows only for records that matched, so a record it did
                // without a hit adds nothing here.
                if (w.matchedDuringOpen) {
                    if (const SSearchHit* hit = done->HitAt(w.position)) found[job].push_back(*hit);
                    continue;
                }
                std::optional<SSearchHit> hit = SearchRecord::MatchOnce(
                    query, unnormalised, w.kind, w.key, w.number, raw, buffers[worker]);
                if (hit) found[job].push_back(std::move(*hit));
                continue;
            }
            SText& t = *w.text;
            if (!t.decoded) {
                const std::optional<QString> text = SearchRecord::DecodeText(w.kind, raw);
                // The raw bytes are released once decoded. decoded is set even on failure, so a
                // broken record is not decoded again until the cache is dropped.
                raw = QByteArray();
                t.decoded = true;
                t.broken = !text.has_value();
                if (text) t.text = *text;
                decoded.fetch_add(1, std::memory_order_relaxed);
            }
            if (t.broken || t.text.isEmpty()) continue;
            // With an unnormalised query the text itself is matched and norm stays as it is.
            if (!unnormalised && !t.normalised) {
                t.norm = query.Normalise(t.text);
                t.normalised = true;
            }
            if (!matches(t.text, &t.norm)) continue;
            addHit(job, w, t.text);
        }
    };

    bool stopped = false;
    std::size_t reported = 0;
    auto deliver = [&](std::size_t job, bool) {
        for (SSearchHit& h : found[job]) hits.push_back(std::move(h));
        found[job] = {};
        const std::size_t done = firstOfJob[job + 1];
        // Hits merge on every job, but the caller hears only after at least m_batchSize more
        // records or at the end. With a batch of 4096 and 64 records per job, that is every 64th
        // job.
        if (done - reported < m_batchSize && done < work.size()) return true;
        reported = done;
        // A true answer from onBatch becomes the result of Run and reaches the reader as false.
        stopped = onBatch(done, work.size());
        return !stopped;
    };

    (void)reader.Run(jobs, decode, deliver);
    m_lastDecoded = decoded.load();
    return stopped;
}

CBlockStore::WalkListener CStoreSearch::SearchDuringOpen(const CSearchQuery& query) {
    m_duringOpen = std::make_shared<CSearchDuringOpen>(
        m_store, query, m_matchUnnormalised && query.MatchesUnnormalised(), m_threads);
    // The listener shares the work, so that it stays whole whichever of the two ends first.
    return [early = m_duringOpen](std::uint64_t block, const SIndexEntry& entry, const char* raw,
                                  std::size_t rawBytes) { early->Take(block, entry, raw, rawBytes); };
}

CStoreSearch::SListResult CStoreSearch::ListSearch(const CSearchQuery& query, CUiPort* progress) {
    SListResult result;
    if (progress) {
        progress->ProgressOpen(StrId::Searching);
        result.cancelled = progress->ProgressPump(0);
    }
    if (!result.cancelled) {
        int shown = 0;
        result.cancelled = Run(query, result.hits, [&](std::size_t done, std::size_t total) {
            if (!progress) return false;
            // Progress is pumped only when the whole percent changes, or at the end. For example,
            // 4096 of 10000 records gives 40, and a total of 0 reads as 100.
            const int percent = total ? int(done * 100 / total) : 100;
            if (percent == shown && done < total) return false;
            shown = percent;
            return progress->ProgressPump(percent);
        });
    }
    if (progress) {
        progress->ProgressClose();
        if (result.cancelled)
            progress->ShowMessage(StrId::Cancelled, {}, CUiPort::EIcon::Information);
    }
    return result;
}

std::optional<SSearchHit> CStoreSearch::FindAdjacent(const CSearchQuery& query,
                                                     const std::optional<CDateKey>& current,
                                                     bool down) {
    std::vector<SSearchHit> hits;
    (void)Run(query, hits, [](std::size_t, std::size_t) { return false; });
    const SSearchHit* best = nullptr;
    for (const SSearchHit& h : hits) {
        // Only hits strictly after current (down) or strictly before it (up) count, so current's
        // own date is never found.
        if (current && (down ? !(h.key > *current) : !(h.key < *current))) continue;
        if (!best) {
            best = &h;
            continue;
        }
        const bool nearer = down ? h.key < best->key : h.key > best->key;
        // Within one date the lower Rank wins, and on an equal rank the hit earlier in hits stays.
        if (nearer || (h.key == best->key && Rank(h.place) < Rank(best->place))) best = &h;
    }
    if (!best) return std::nullopt;
    return *best;
}
