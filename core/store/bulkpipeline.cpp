/*
 * Runs a count of jobs through load, work and deliver steps, with load and deliver on the calling
 * thread in job order and work on a pool of worker threads. Run shares a mutex-guarded queue of
 * loaded job numbers and a per-job state vector with its workers. The calling thread queues each
 * loaded job, then waits for the jobs in order until each one's state leaves queued. A byte budget
 * and a job-count cap limit how far loading runs ahead of delivery.
 */
#include "core/store/bulkpipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// More threads than this gain nothing on the work of one store and only take memory.
constexpr unsigned kMaxThreads = 16;
// Jobs in flight at most, whatever their size: keeps the bookkeeping of tiny jobs small.
constexpr std::size_t kMaxJobsInFlight = 8192;

// A throwing Work becomes false here, so it reaches Deliver as a failed job instead of leaving a
// worker thread, where an uncaught exception would call std::terminate.
bool RunWork(const CBulkPipeline::Work& work, std::size_t job, unsigned worker) {
    try {
        work(job, worker);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// hardware_concurrency may return 0, hence the floor of one thread; the window is kept at least
// one byte.
CBulkPipeline::CBulkPipeline(unsigned threads, std::uint64_t windowBytes)
    : m_threads(threads == kAllCores ? std::max(1u, std::thread::hardware_concurrency())
                                     : threads),
      m_window(std::max<std::uint64_t>(windowBytes, 1)) {
    m_threads = std::min(m_threads, kMaxThreads);
}

bool CBulkPipeline::Run(std::size_t jobs, const Load& load, const Work& work,
                        const Deliver& deliver) const {
    // The sequential path ignores Load's byte count, since nothing is loaded ahead.
    if (m_threads == 0) {
        for (std::size_t j = 0; j < jobs; ++j) {
            (void)load(j);
            const bool ok = RunWork(work, j, 0);
            if (!deliver(j, !ok)) return false;
        }
        return true;
    }

    enum : char { kQueued = 0, kDone = 1, kFailed = 2 };
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable jobDone;
    std::deque<std::size_t> queue;
    std::vector<char> state(jobs, kQueued);
    bool quit = false;

    auto worker = [&](unsigned id) {
        std::unique_lock lock(mutex);
        for (;;) {
            workReady.wait(lock, [&] { return quit || !queue.empty(); });
            // This is reached only once quit is set, and the stop clears the queue first, so jobs
            // not yet started are dropped.
            if (queue.empty()) return;  // quit and nothing left
            const std::size_t job = queue.front();
            queue.pop_front();
            lock.unlock();
            const bool ok = RunWork(work, job, id);
            lock.lock();
            state[job] = ok ? kDone : kFailed;
            jobDone.notify_all();
        }
    };
    // No more threads than jobs, and one even for zero jobs.
    const unsigned threads = unsigned(std::min<std::size_t>(m_threads, std::max<std::size_t>(jobs, 1)));
    std::vector<std::thread> pool;
    // Whatever way the loop below is left (a Load or Deliver that throws included), the jobs
    // not started are dropped and the workers finish what they hold and end.
    struct SJoin {
        std::function<void()> stop;
        ~SJoin() { stop(); }
    } join{[&] {
        {
            const std::lock_guard lock(mutex);
            queue.clear();
            quit = true;
        }
        workReady.notify_all();
        for (std::thread& t : pool) t.join();
    }};
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker, t);

    std::vector<std::uint64_t> held(jobs, 0);
    std::uint64_t inFlight = 0;
    std::size_t nextLoad = 0;
    bool completed = true;
    for (std::size_t next = 0; next < jobs; ++next) {
        // With a 64 MiB window and 40 MiB jobs, job 0 is loaded because nextLoad equals next, and
        // job 1 because 40 < 64. Job 2 waits until delivering job 0 brings the count back to 40.
        while (nextLoad < jobs && (nextLoad == next || inFlight < m_window) &&
               nextLoad - next < kMaxJobsInFlight) {
            held[nextLoad] = load(nextLoad);
            inFlight += held[nextLoad];
            {
                const std::lock_guard lock(mutex);
                queue.push_back(nextLoad);
            }
            workReady.notify_one();
            ++nextLoad;
        }
        char result = kQueued;
        {
            std::unique_lock lock(mutex);
            jobDone.wait(lock, [&] { return state[next] != kQueued; });
            result = state[next];
        }
        const bool go_on = deliver(next, result == kFailed);
        // The job's bytes stay counted until its delivery is done.
        inFlight -= held[next];
        if (!go_on) {
            completed = false;
            break;
        }
    }
    return completed;
}
