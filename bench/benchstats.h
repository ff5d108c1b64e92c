// CBenchStats: the few statistics the benchmark prints, and a stopwatch.
//
// Medians over runs (machines are noisy, so every figure is a median and is compared with
// a baseline measured in the same run), nearest-rank percentiles for latency lists, and
// the process's own read counters from /proc/self/io (bytes and system calls).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class CBenchStats {
public:
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }

    // Nearest rank: the smallest value with at least p% of the values at or below it.
    static double Percentile(std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(v.size())));
        rank = std::clamp<std::size_t>(rank, 1, v.size());
        return v[rank - 1];
    }

    static double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

    // Milliseconds taken by `f`.
    template <class F>
    static double TimeMs(F&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    struct SIoCounters {
        std::uint64_t readBytes = 0;  // rchar: bytes asked of read-type calls, cache or not
        std::uint64_t readCalls = 0;  // syscr
    };

    static SIoCounters Io() {
        SIoCounters c;
        std::ifstream in("/proc/self/io");
        std::string name;
        std::uint64_t value = 0;
        while (in >> name >> value) {
            if (name == "rchar:") c.readBytes = value;
            else if (name == "syscr:") c.readCalls = value;
        }
        return c;
    }
};
