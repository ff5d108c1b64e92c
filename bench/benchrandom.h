// CBenchRandom: the one source of chance for the benchmark programs.
//
// A thin layer over std::mt19937_64 whose helpers are written out here instead of using
// the standard distributions, whose results differ between standard libraries: the same
// seed gives the same diary on every machine. Never seeded from the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

class CBenchRandom {
public:
    explicit CBenchRandom(std::uint64_t seed) : m_engine(seed) {}

    std::uint64_t Next() { return m_engine(); }

    // Uniform in [0, n); n > 0. The modulo bias is far below anything the figures notice.
    std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
    // Uniform in [lo, hi], both included.
    std::int64_t Range(std::int64_t lo, std::int64_t hi) {
        return lo + std::int64_t(Below(std::uint64_t(hi - lo) + 1));
    }
    // Uniform in [0, 1).
    double Real() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Real() < p; }

    template <class Container>
    const auto& Pick(const Container& items) {
        return items[std::size_t(Below(std::uint64_t(std::size(items))))];
    }

    // Fills `size` bytes with noise.
    void Fill(void* data, std::size_t size) {
        auto* p = static_cast<unsigned char*>(data);
        while (size >= 8) {
            const std::uint64_t v = Next();
            std::memcpy(p, &v, 8);
            p += 8;
            size -= 8;
        }
        if (size > 0) {
            const std::uint64_t v = Next();
            std::memcpy(p, &v, size);
        }
    }

private:
    std::mt19937_64 m_engine;
};
