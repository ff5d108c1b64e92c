// CReadWindows: a walk's small reads served from a few large ones.
//
// A walk in file order that reads parts of many records (the sidebar's year: entry heads,
// body starts, attachment heads, thumbnails) names those parts up front. Parts that lie
// close together (at most kMaxGapBlocks apart) join into runs of at most kMaxRunBlocks, and
// as the walk reaches a part, the run that holds it becomes the store's read window: one
// read for the whole run. The walk's own reads stay as they are; those inside the window
// are served from memory (CBlockStore::SetReadWindow), any other goes to the file.
//
// Contract on failure: a run that cannot be read leaves no window, so the walk's reads go to
// the file one by one as they would without this class, with the same results and
// messages. The window is dropped when this object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBlockStore;

class CReadWindows {
public:
    struct SPart {
        std::uint64_t block = 0;
        std::uint64_t count = 0;
        friend bool operator==(const SPart&, const SPart&) = default;
    };
    // 16 KiB: reading that much more costs less than another system call.
    static constexpr std::uint64_t kMaxGapBlocks = 128;
    // 512 KiB held at a time.
    static constexpr std::uint64_t kMaxRunBlocks = 4096;

    CReadWindows(const CBlockStore& store, std::vector<SPart> parts);
    ~CReadWindows();
    CReadWindows(const CReadWindows&) = delete;
    CReadWindows& operator=(const CReadWindows&) = delete;

    // Called before the walk reads the part that starts at `block`; blocks must come in
    // file order. Loads the run holding it unless it is loaded already.
    void Reach(std::uint64_t block);

    // Runs covering `parts` (any order; empty parts are left out): parts joined while the
    // gap between them is at most `maxGap` blocks and the run at most `maxRun` blocks; a
    // part longer than `maxRun` is a run of its own.
    static std::vector<SPart> PlanRuns(std::vector<SPart> parts, std::uint64_t maxGap = kMaxGapBlocks,
                                       std::uint64_t maxRun = kMaxRunBlocks);
    const std::vector<SPart>& Runs() const { return m_runs; }

private:
    const CBlockStore& m_store;
    std::vector<SPart> m_runs;
    std::size_t m_next = 0;  // the first run the walk has not passed
    bool m_loaded = false;   // whether m_runs[m_next] is the window
};
