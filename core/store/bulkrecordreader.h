// CBulkRecordReader: the store's records read for a whole-store pass, deciphered on all cores
// and handed on in store order (CBulkPipeline with the store's reads in front).
//
// A job names the records it needs as spans of blocks (a whole record, or its first
// blocks). Spans of consecutive jobs are read together in large sequential reads of raw
// blocks (joined across small gaps, up to a few MiB each), copied out per span, and
// deciphered on the worker that then runs the caller's Decode on them. Deliver gets the jobs
// back in order on the calling thread. Only the calling thread reads the store.
//
// Contract on failure: a span that cannot be read reaches Decode as a null QByteArray (a
// joined read that fails is tried again span by span, so one bad place never costs its
// neighbours); a span of no blocks is null too. Everything else is CBulkPipeline's.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/store/bulkpipeline.h"

class CBlockStore;

struct SBulkSpan {
    std::uint64_t block = 0;
    std::uint64_t count = 0;  // blocks; 0 for "nothing to read"
};

class CBulkRecordReader {
public:
    // Blocks between two spans that are read with them rather than skipped by a new read.
    static constexpr std::uint64_t kMaxGapBlocks = 64;
    // The longest joined read; a single longer span is read alone.
    static constexpr std::uint64_t kMaxReadBytes = std::uint64_t(1) << 20;

    explicit CBulkRecordReader(const CBlockStore& store,
                               unsigned threads = CBulkPipeline::kAllCores,
                               std::uint64_t windowBytes = CBulkPipeline::kDefaultWindowBytes);

    unsigned Workers() const { return m_pipeline.Workers(); }

    // On a worker: the deciphered spans of `job`, one per span in the order given (the
    // vector is the callee's to move from).
    using Decode = std::function<void(std::size_t job, unsigned worker,
                                      std::vector<QByteArray>& records)>;
    using Deliver = CBulkPipeline::Deliver;

    // Runs one job per element of `jobs`; true when all were delivered.
    bool Run(const std::vector<std::vector<SBulkSpan>>& jobs, const Decode& decode,
             const Deliver& deliver) const;

private:
    const CBlockStore& m_store;
    CBulkPipeline m_pipeline;
};
