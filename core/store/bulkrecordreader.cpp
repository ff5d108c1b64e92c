#include "core/store/bulkrecordreader.h"

#include <algorithm>

#include "core/store/blockstore.h"
#include "core/store/blowfishcipher.h"

using StoreFormat::kBlockSize;

namespace {

// A span read alone is handed on in its read buffer from this size on; a smaller one is
// copied out of it.
constexpr std::uint64_t kHandOnBytes = std::uint64_t(256) << 10;

// The read that is being cut into spans: blocks [start, end) of the store.
struct SRun {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    QByteArray bytes;  // raw, (end - start) blocks; empty when the read failed
    bool Covers(const SBulkSpan& s) const {
        return !bytes.isEmpty() && s.block >= start && s.block + s.count <= end;
    }
};

}  // namespace

CBulkRecordReader::CBulkRecordReader(const CBlockStore& store, unsigned threads,
                                     std::uint64_t windowBytes)
    : m_store(store), m_pipeline(threads, windowBytes) {}

bool CBulkRecordReader::Run(const std::vector<std::vector<SBulkSpan>>& jobs, const Decode& decode,
                            const Deliver& deliver) const {
    CBlowfishCipher cipher;
    cipher.SetKey(m_store.StoreKey());
    const std::uint64_t maxRunBlocks = kMaxReadBytes / kBlockSize;
    std::vector<std::vector<QByteArray>> loaded(jobs.size());
    SRun run;
    // Blocks a joined read failed on: their spans are read one by one.
    std::uint64_t failedStart = 0, failedEnd = 0;

    // A joined read from span `s` of job `j` on: later spans that lie ahead within the gap
    // and the size limit join it; the first that does not ends it.
    auto readFrom = [&](std::size_t j, std::size_t s) {
        const SBulkSpan& first = jobs[j][s];
        std::uint64_t end = first.block + first.count;
        std::size_t lookedAt = 0;
        for (std::size_t jj = j; jj < jobs.size() && lookedAt < 4096; ++jj) {
            bool stop = false;
            for (std::size_t ss = jj == j ? s + 1 : 0; ss < jobs[jj].size(); ++ss, ++lookedAt) {
                const SBulkSpan& n = jobs[jj][ss];
                if (n.count == 0) continue;
                if (n.block >= first.block && n.block + n.count <= end) continue;  // inside
                if (n.block < end || n.block - end > kMaxGapBlocks ||
                    n.block + n.count - first.block > maxRunBlocks) {
                    stop = true;
                    break;
                }
                end = n.block + n.count;
            }
            if (stop) break;
        }
        run.start = first.block;
        run.end = end;
        if (!m_store.ReadRawBlocks(run.start, run.end - run.start, run.bytes)) {
            run.bytes.clear();
            failedStart = run.start;
            failedEnd = run.end;
        }
    };

    auto load = [&](std::size_t j) -> std::uint64_t {
        std::uint64_t held = 0;
        std::vector<QByteArray>& out = loaded[j];
        out.assign(jobs[j].size(), QByteArray());
        for (std::size_t s = 0; s < jobs[j].size(); ++s) {
            const SBulkSpan& span = jobs[j][s];
            if (span.count == 0) continue;
            const bool inFailed = span.block >= failedStart && span.block < failedEnd;
            if (!run.Covers(span) && !inFailed) readFrom(j, s);
            if (run.Covers(span)) {
                if (run.start == span.block && run.end == span.block + span.count &&
                    span.count * kBlockSize >= kHandOnBytes) {
                    // The read is this (large) span alone: hand its buffer on without a copy.
                    out[s] = std::move(run.bytes);
                    run = SRun();
                } else {
                    // A copy, so that the read buffer and its pages serve the next read.
                    out[s] = QByteArray(run.bytes.constData() + (span.block - run.start) * kBlockSize,
                                        qsizetype(span.count * kBlockSize));
                }
            } else if (!m_store.ReadRawBlocks(span.block, span.count, out[s])) {
                // The joined read failed: this span alone, so that only a bad span is lost.
                out[s] = QByteArray();
            }
            held += std::uint64_t(out[s].size());
        }
        return held;
    };

    auto work = [&](std::size_t j, unsigned worker) {
        std::vector<QByteArray> records = std::move(loaded[j]);
        loaded[j] = {};
        for (QByteArray& r : records)
            if (!r.isEmpty())
                cipher.Decipher(reinterpret_cast<std::uint8_t*>(r.data()), std::size_t(r.size()));
        decode(j, worker, records);
    };

    return m_pipeline.Run(jobs.size(), load, work, deliver);
}
