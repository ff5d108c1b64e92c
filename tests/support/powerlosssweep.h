// The power-loss sweep of one operation: a power cut at each of the writes the operation
// makes and after its last, and at each of its syncs (file or folder), with every loss
// pattern (kPowerLossPatterns) applied to each cut. A cut at a write loses that write and
// everything after it; a cut at a sync leaves the writes before it on their way to the disk,
// so the last of them may be torn or lost too.
//
// For each cut point, `prepare` puts the files back as they were before the operation and
// opens what the operation needs (before the power-loss mode starts, so none of it counts
// as unsynced); then the mode starts, the cut is armed, `run` runs the operation and keeps
// what it returned, the power is cut, `release` closes every store and file the operation
// opened (the losses are applied to closed files), and for each pattern the loss is applied
// and `check` looks at the result, under a trace that names the cut point and the pattern.
// A failed expectation in `check` is reported as a test failure, as it would be in the
// test itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>

#include "tests/support/faultyfilesystem.h"

// Where the power went: at write `at` of `total`, or after the last one (`at` == total + 1);
// or at sync `at` of `total`.
struct SPowerCut {
    bool atSync = false;
    int at = 0;
    int total = 0;
    SPowerLossPattern pattern{};
    // Whether the operation ran to its end before the cut.
    bool Finished() const { return !atSync && at > total; }
    // Whether what the operation returned may be held against the files. At a cut at a
    // write the operation saw that write fail, or ran to its end. At a cut at a sync it
    // may have carried on as if the sync had worked (the failure of the folder sync after
    // a rename is not reported: the new file is in place either way), and only what the
    // files hold counts.
    bool ResultCounts() const { return !atSync; }
};

struct SPowerLossSweep {
    std::function<void()> prepare;
    std::function<void()> run;
    std::function<void()> release;
    std::function<void(const SPowerCut&)> check;
};

// Runs the sweep of an operation that makes `total` writes when nothing fails.
inline void RunPowerLossSweep(CFaultyFileSystem& fs, int total, const SPowerLossSweep& sweep) {
    auto once = [&](SPowerCut cut) {
        sweep.prepare();
        fs.TrackPowerLoss();
        if (cut.atSync) {
            fs.FailAt(0, CFaultyFileSystem::EFault::None);
            fs.CutAtSync(cut.at);
        } else {
            fs.FailAt(cut.at <= total ? cut.at : 0, cut.at <= total ? CFaultyFileSystem::EFault::Crash
                                                                    : CFaultyFileSystem::EFault::None);
            fs.CutAtSync(0);
        }
        sweep.run();
        const int syncs = fs.Syncs();
        fs.CutPower();
        if (sweep.release) sweep.release();
        for (const SPowerLossPattern& p : kPowerLossPatterns) {
            SCOPED_TRACE(testing::Message() << "power cut at " << (cut.atSync ? "sync " : "write ")
                                            << cut.at << " of " << cut.total << ", loss "
                                            << int(p.loss) << " seed " << p.seed);
            fs.ApplyPowerLoss(p.loss, p.seed);
            cut.pattern = p;
            sweep.check(cut);
        }
        fs.StopTracking();
        fs.Disarm();
        return syncs;
    };
    int syncs = 0;
    for (int n = 1; n <= total + 1; ++n) syncs = once(SPowerCut{false, n, total});
    // The run without a cut counted the syncs.
    std::printf("power-loss sweep: %d cut points at writes, %d at syncs, x %zu loss patterns\n",
                total + 1, syncs, std::size(kPowerLossPatterns));
    for (int n = 1; n <= syncs; ++n) (void)once(SPowerCut{true, n, syncs});
}
