// CBulkPipeline: ordered parallel work over a sequence of independent jobs, for passes over
// the whole store (export, import, rebuild, search).
//
// Each job goes through three steps: Load on the calling thread, in job order (reading its
// input: blocks of the store, a file); Work on one of the worker threads, in any order
// (deciphering, inflating, deflating, decoding: what costs the processor); Deliver on the
// calling thread, again in job order (writing files and records, messages, progress). So
// what the user sees and what is written comes out exactly as a sequential loop would
// produce it, while the processor work of later jobs overlaps it on all cores.
//
// Memory stays bounded: Load says how many bytes a job holds until it is delivered, and no
// further job is loaded while the jobs in flight hold the window's bytes or more (one job
// is always let through, however large). With no worker threads every job is loaded,
// worked and delivered in turn on the calling thread: the sequential path.
//
// Contract on failure: a Work that throws (memory) is reported to Deliver as failed, never
// out of Run; Deliver answering false stops the run: no further job is loaded or started,
// the jobs already working are waited for, and Run returns false. Load and Deliver report
// failures as values too; should one throw all the same, the workers are stopped and
// joined before the exception leaves Run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class CBulkPipeline {
public:
    static constexpr std::uint64_t kDefaultWindowBytes = std::uint64_t(64) << 20;

    // The input of job `job`, read on the calling thread; returns the bytes it holds.
    using Load = std::function<std::uint64_t(std::size_t job)>;
    // The processor work of `job` on worker `worker` (0 .. threads-1; the calling thread
    // is worker 0 when there are no worker threads).
    using Work = std::function<void(std::size_t job, unsigned worker)>;
    // Hands on the result of `job` on the calling thread, in order; `workFailed` when its
    // Work threw. False stops the run.
    using Deliver = std::function<bool(std::size_t job, bool workFailed)>;

    // `threads` worker threads (kAllCores: one per core; 0: everything on the calling
    // thread), at most `windowBytes` loaded and not yet delivered.
    static constexpr unsigned kAllCores = ~0u;
    explicit CBulkPipeline(unsigned threads = kAllCores,
                           std::uint64_t windowBytes = kDefaultWindowBytes);

    // The worker threads Run will use (the per-worker state callers keep is this long; at
    // least 1).
    unsigned Workers() const { return m_threads == 0 ? 1 : m_threads; }

    // Runs `jobs` jobs; true when every one was delivered, false when Deliver stopped it.
    bool Run(std::size_t jobs, const Load& load, const Work& work, const Deliver& deliver) const;

private:
    unsigned m_threads;
    std::uint64_t m_window;
};
