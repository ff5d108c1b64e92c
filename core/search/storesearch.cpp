#include "core/search/storesearch.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "core/resources/stringids.h"
#include "core/store/attachmentheader.h"
#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/store/entryrecord.h"
#include "core/store/streamcodec.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

constexpr std::uint64_t kPlainHeaderBytes = 44;  // data of a plain-text record starts here
constexpr std::uint64_t kEntryBlocks = 2;
// Records closer than this are read in one go, the gap with them.
constexpr std::uint64_t kMaxGapBlocks = 64;
constexpr std::uint64_t kMaxReadBlocks = (8u << 20) / kBlockSize;

// The blocks of a record the search needs: an entry's two, an attachment's header and name
// blocks, a plain-text record whole.
std::uint64_t NeededBlocks(std::uint8_t kind, std::uint64_t length) {
    switch (kind) {
        case kEntry: return std::min(length, kEntryBlocks);
        case kAttachment: return std::min(length, CAttachmentHeader::kFixedBlocks);
        default: return length;
    }
}

// UTF-16LE up to the first NUL.
QString Utf16Text(const char* data, std::size_t bytes) {
    const qsizetype n = qsizetype(bytes / 2);
    QString s(n, Qt::Uninitialized);
    std::memcpy(s.data(), data, std::size_t(n) * 2);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (QChar& c : s) c = QChar(qFromLittleEndian(c.unicode()));
    }
    const qsizetype end = s.indexOf(QChar(0));
    if (end >= 0) s.truncate(end);
    return s;
}

// The searched text of a deciphered record; nothing for a record that does not decode.
std::optional<QString> DecodeText(std::uint8_t kind, std::uint8_t* b, std::uint64_t bytes) {
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(b), qsizetype(bytes));
    if (b[0] != kind) return std::nullopt;
    if (kind == kEntry) {
        CEntryRecord entry;
        if (!CEntryRecord::Decode(view, entry)) return std::nullopt;
        return entry.title;
    }
    if (kind == kAttachment) {
        CAttachmentHeader header;
        if (bytes < CAttachmentHeader::kDataOffset || !CAttachmentHeader::Decode(view, header))
            return std::nullopt;
        return header.name;
    }
    if (bytes < kPlainHeaderBytes) return std::nullopt;
    const std::uint64_t unpacked = Get32(b + 24);
    const bool packed = b[28] == 1;
    const std::uint64_t stored = Get32(b + 32);
    const std::uint64_t capacity = bytes - kPlainHeaderBytes;
    const char* data = reinterpret_cast<const char*>(b + kPlainHeaderBytes);
    if (!packed) {
        if (unpacked > capacity) return std::nullopt;
        return Utf16Text(data, std::size_t(unpacked));
    }
    QByteArray out;
    if (stored > capacity || !CStreamCodec::Expand(data, std::size_t(stored), out, unpacked))
        return std::nullopt;
    return Utf16Text(out.constData(), std::size_t(out.size()));
}

int PlaceOf(std::uint8_t kind, std::uint32_t number) {
    if (kind == kEntry) return CSearchQuery::kTitlePlace;
    if (kind == kPlainText) return CSearchQuery::kBodyPlace;
    return CSearchQuery::kFirstAttachmentPlace + int(number);
}

// Rank of a place among the matches of one date for FindAdjacent: title, attachments, body.
int Rank(int place) {
    if (place == CSearchQuery::kTitlePlace) return 0;
    if (place == CSearchQuery::kBodyPlace) return 1 << 30;
    return place;
}

}  // namespace

struct CStoreSearch::SText {
    QString text;
    QString norm;
    bool decoded = false;
    bool broken = false;
    bool normalised = false;
};

struct CStoreSearch::SWork {
    std::uint64_t position = 0;
    std::uint8_t kind = 0;
    CDateKey key;
    std::uint32_t number = 0;
    std::uint64_t blocks = 0;   // blocks read for decoding
    SText* text = nullptr;
    std::uint8_t* raw = nullptr;  // the record's blocks in a read buffer, when to be decoded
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

QString SSearchHit::SortText() const { return DateText() + QString::asprintf("-%04d", place); }

CStoreSearch::CStoreSearch(const CDiaryStore& store) : m_store(store) {}
CStoreSearch::~CStoreSearch() = default;

void CStoreSearch::SortHits(std::vector<SSearchHit>& hits) {
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(hits.size());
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
    const qsizetype start = position < kFoundBefore ? 0 : position - kFoundBefore;
    return body.mid(start, kFoundUnits);
}

void CStoreSearch::PrepareCache(const CSearchQuery& query) {
    if (m_stamp != m_store.ChangeStamp()) {
        m_texts.clear();
        m_stamp = m_store.ChangeStamp();
    }
    const CSearchNormaliser::SOptions& d = query.Options().distinction;
    if (d.matchCase != m_distinction.matchCase || d.matchWidth != m_distinction.matchWidth ||
        d.matchKana != m_distinction.matchKana) {
        for (auto& [pos, t] : m_texts) {
            t.normalised = false;
            t.norm.clear();
        }
        m_distinction = d;
    }
}

void CStoreSearch::ReadBatch(std::vector<SWork>& batch, std::vector<QByteArray>& buffers) const {
    // Runs of records to decode, joined across small gaps, each read in one go.
    std::size_t i = 0;
    while (i < batch.size()) {
        if (batch[i].text->decoded) {
            ++i;
            continue;
        }
        const std::uint64_t start = batch[i].position;
        std::uint64_t end = start + batch[i].blocks;
        std::size_t j = i + 1;
        for (; j < batch.size(); ++j) {
            if (batch[j].text->decoded) continue;
            const std::uint64_t next = batch[j].position;
            const std::uint64_t nextEnd = next + batch[j].blocks;
            if (next < end || next - end > kMaxGapBlocks || nextEnd - start > kMaxReadBlocks) break;
            end = nextEnd;
        }
        QByteArray buffer;
        const bool ok = m_store.ReadRawBlocks(start, end - start, buffer);
        for (std::size_t k = i; k < j; ++k) {
            SWork& w = batch[k];
            if (w.text->decoded) continue;
            if (!ok) {
                w.text->decoded = true;
                w.text->broken = true;
                continue;
            }
            w.raw = reinterpret_cast<std::uint8_t*>(buffer.data()) +
                    (w.position - start) * kBlockSize;
        }
        if (ok) buffers.push_back(std::move(buffer));
        i = j;
    }
}

template <typename OnBatch>
bool CStoreSearch::Run(const CSearchQuery& query, std::vector<SSearchHit>& hits,
                       OnBatch&& onBatch) {
    m_lastDecoded = 0;
    if (query.Options().text.isEmpty() || !m_store.IsOpen()) return false;
    PrepareCache(query);

    // The records of the range, in file order.
    std::vector<SWork> work;
    for (const auto& [pos, e] : m_store.Index().Records()) {
        if (pos == 0 || (e.kind != kEntry && e.kind != kPlainText && e.kind != kAttachment))
            continue;
        if (!query.InRange(e.key.ToText())) continue;
        SWork w;
        w.position = pos;
        w.kind = e.kind;
        w.key = e.key;
        w.number = e.number;
        w.blocks = NeededBlocks(e.kind, e.length);
        w.text = &m_texts[pos];
        work.push_back(w);
    }

    CBlowfishCipher cipher;
    cipher.SetKey(m_store.StoreKey());
    unsigned threads = m_threads ? m_threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, 16u);
    std::atomic<std::size_t> decoded{0};

    // One slice of a batch: decipher and decode what is new, normalise what is stale, match.
    auto process = [&](SWork* first, SWork* last, std::vector<SSearchHit>& out) {
        for (SWork* w = first; w != last; ++w) {
            SText& t = *w->text;
            if (!t.decoded && w->raw) {
                cipher.Decipher(w->raw, std::size_t(w->blocks * kBlockSize));
                const std::optional<QString> text = DecodeText(w->kind, w->raw, w->blocks * kBlockSize);
                t.decoded = true;
                t.broken = !text.has_value();
                if (text) t.text = *text;
                decoded.fetch_add(1, std::memory_order_relaxed);
            }
            if (t.broken || t.text.isEmpty()) continue;
            if (!t.normalised) {
                t.norm = query.Normalise(t.text);
                t.normalised = true;
            }
            if (query.MatchNormalised(t.norm) < 0) continue;
            SSearchHit hit;
            hit.key = w->key;
            hit.place = PlaceOf(w->kind, w->number);
            hit.position = std::max<qsizetype>(0, query.Match(t.text));
            hit.found = w->kind == kPlainText ? BodyExcerpt(t.text, hit.position) : t.text;
            out.push_back(std::move(hit));
        }
    };

    std::size_t done = 0;
    bool stopped = false;
    for (std::size_t b = 0; b < work.size() && !stopped; b += m_batchSize) {
        const std::size_t n = std::min(m_batchSize, work.size() - b);
        std::vector<SWork> batch(work.begin() + qsizetype(b), work.begin() + qsizetype(b + n));
        std::vector<QByteArray> buffers;
        ReadBatch(batch, buffers);
        // Enough records per thread to be worth one.
        const unsigned useThreads = unsigned(std::clamp<std::size_t>(n / 64, 1, threads));
        std::vector<std::vector<SSearchHit>> found(useThreads);
        if (useThreads == 1) {
            process(batch.data(), batch.data() + n, found[0]);
        } else {
            std::vector<std::thread> pool;
            const std::size_t per = (n + useThreads - 1) / useThreads;
            for (unsigned t = 0; t < useThreads; ++t) {
                const std::size_t lo = std::min(n, t * per);
                const std::size_t hi = std::min(n, lo + per);
                pool.emplace_back(process, batch.data() + lo, batch.data() + hi,
                                  std::ref(found[t]));
            }
            for (std::thread& th : pool) th.join();
        }
        for (auto& part : found)
            for (SSearchHit& h : part) hits.push_back(std::move(h));
        done += n;
        stopped = onBatch(done, work.size());
    }
    m_lastDecoded = decoded.load();
    return stopped;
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
        if (current && (down ? !(h.key > *current) : !(h.key < *current))) continue;
        if (!best) {
            best = &h;
            continue;
        }
        const bool nearer = down ? h.key < best->key : h.key > best->key;
        if (nearer || (h.key == best->key && Rank(h.place) < Rank(best->place))) best = &h;
    }
    if (!best) return std::nullopt;
    return *best;
}
