#include "core/store/readwindows.h"

#include <algorithm>

#include "core/store/blockstore.h"

CReadWindows::CReadWindows(const CBlockStore& store, std::vector<SPart> parts)
    : m_store(store), m_runs(PlanRuns(std::move(parts))) {}

CReadWindows::~CReadWindows() { m_store.DropReadWindow(); }

void CReadWindows::Reach(std::uint64_t block) {
    while (m_next < m_runs.size() && m_runs[m_next].block + m_runs[m_next].count <= block) {
        ++m_next;
        m_loaded = false;
    }
    if (m_loaded || m_next == m_runs.size() || block < m_runs[m_next].block) return;
    // Whether or not the read worked: a failed run is not tried again, its parts are read
    // from the file.
    m_loaded = true;
    (void)m_store.SetReadWindow(m_runs[m_next].block, m_runs[m_next].count);
}

std::vector<CReadWindows::SPart> CReadWindows::PlanRuns(std::vector<SPart> parts, std::uint64_t maxGap,
                                                        std::uint64_t maxRun) {
    std::erase_if(parts, [](const SPart& p) { return p.count == 0; });
    std::sort(parts.begin(), parts.end(), [](const SPart& a, const SPart& b) { return a.block < b.block; });
    std::vector<SPart> runs;
    for (const SPart& p : parts) {
        if (!runs.empty()) {
            SPart& run = runs.back();
            const std::uint64_t runEnd = run.block + run.count;
            const std::uint64_t end = std::max(runEnd, p.block + p.count);
            // Overlapping or close enough, and the joined run not too long.
            if ((p.block <= runEnd || p.block - runEnd <= maxGap) && end - run.block <= maxRun) {
                run.count = end - run.block;
                continue;
            }
        }
        runs.push_back(p);
    }
    return runs;
}
