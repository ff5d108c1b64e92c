// The power-loss sweep of one operation: a power cut at each of the writes the operation
// makes and after its last, and every loss pattern (kPowerLossPatterns) applied to each cut.
//
// For each cut point, `prepare` puts the files back as they were before the operation and
// opens what the operation needs (before the power-loss mode starts, so none of it counts
// as unsynced); then the mode starts, a crash is armed at that write (none for the point
// after the last), `run` runs the operation and keeps what it returned, the power is cut,
// `release` closes every store and file the operation opened (the losses are applied to
// closed files), and for each pattern the loss is applied and `check` looks at the result,
// under a trace that names the cut point and the pattern. A failed expectation in `check`
// is reported as a test failure, as it would be in the test itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>

#include "tests/support/faultyfilesystem.h"

// Where the power went: at write `at` of `total`, or after the last one (`at` == total + 1).
struct SPowerCut {
    int at = 0;
    int total = 0;
    SPowerLossPattern pattern{};
    // Whether the operation ran to its end before the cut: what it returned counts only then.
    bool Finished() const { return at > total; }
};

struct SPowerLossSweep {
    std::function<void()> prepare;
    std::function<void()> run;
    std::function<void()> release;
    std::function<void(const SPowerCut&)> check;
};

// Runs the sweep of an operation that makes `total` writes when nothing fails.
inline void RunPowerLossSweep(CFaultyFileSystem& fs, int total, const SPowerLossSweep& sweep) {
    std::printf("power-loss sweep: %d cut points x %zu loss patterns\n", total + 1,
                std::size(kPowerLossPatterns));
    for (int n = 1; n <= total + 1; ++n) {
        sweep.prepare();
        fs.TrackPowerLoss();
        fs.FailAt(n <= total ? n : 0,
                  n <= total ? CFaultyFileSystem::EFault::Crash : CFaultyFileSystem::EFault::None);
        sweep.run();
        fs.CutPower();
        if (sweep.release) sweep.release();
        for (const SPowerLossPattern& p : kPowerLossPatterns) {
            SCOPED_TRACE(testing::Message() << "power cut at write " << n << " of " << total
                                            << ", loss " << int(p.loss) << " seed " << p.seed);
            fs.ApplyPowerLoss(p.loss, p.seed);
            sweep.check(SPowerCut{n, total, p});
        }
        fs.StopTracking();
        fs.Disarm();
    }
}
