// lumivane-cipher-bench: the store's Blowfish against OpenSSL's one-unit loop on one core.
//
//   lumivane-cipher-bench [--mib N] [--runs R]
//
// One buffer of N MiB (default 256) of pseudo-random bytes. Each run times, on the same
// buffer and on the calling thread only, CBlowfishCipher::Encipher and ::Decipher against
// the loop the store used before: BF_encrypt / BF_decrypt (OpenSSL) on the two little-endian
// words of each 8-byte unit. Prints the medians over R runs (default 5) in MB/s and the
// ratios, and checks that both give the same bytes.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/benchstats.h"
#include "core/store/blowfishcipher.h"
#include "core/store/storekey.h"

namespace {

std::uint32_t LoadLe(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void StoreLe(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The store's earlier loop: one OpenSSL call per unit.
void OpenSslLoop(const BF_KEY& key, std::uint8_t* data, std::size_t size, bool encipher) {
    BF_LONG unit[2];
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        unit[0] = LoadLe(data + i);
        unit[1] = LoadLe(data + i + 4);
        if (encipher)
            BF_encrypt(unit, &key);
        else
            BF_decrypt(unit, &key);
        StoreLe(data + i, std::uint32_t(unit[0]));
        StoreLe(data + i + 4, std::uint32_t(unit[1]));
    }
}

int Usage() {
    std::fprintf(stderr, "usage: lumivane-cipher-bench [--mib N] [--runs R]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t mib = 256;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--mib" || a == "--runs") && i + 1 < argc) {
            const int v = std::atoi(argv[++i]);
            if (v <= 0) return Usage();
            if (a == "--mib")
                mib = std::size_t(v);
            else
                runs = v;
        } else {
            return Usage();
        }
    }
    const std::size_t size = mib << 20;
    std::vector<std::uint8_t> buffer(size), copy(size);
    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(buffer.data() + i, &v, 8);
    }
    copy = buffer;

    const QByteArray keyBytes = CStoreKey::Application();
    CBlowfishCipher ours;
    ours.SetKey(keyBytes);
    BF_KEY theirs;
    BF_set_key(&theirs, int(keyBytes.size()), reinterpret_cast<const unsigned char*>(keyBytes.constData()));

    std::vector<double> oursEnc, oursDec, sslEnc, sslDec;
    bool same = true;
    for (int r = 0; r < runs; ++r) {
        sslEnc.push_back(CBenchStats::TimeMs([&] { OpenSslLoop(theirs, copy.data(), size, true); }));
        oursEnc.push_back(CBenchStats::TimeMs([&] { ours.Encipher(buffer.data(), size); }));
        same = same && buffer == copy;
        sslDec.push_back(CBenchStats::TimeMs([&] { OpenSslLoop(theirs, copy.data(), size, false); }));
        oursDec.push_back(CBenchStats::TimeMs([&] { ours.Decipher(buffer.data(), size); }));
        same = same && buffer == copy;
    }
    const auto mbs = [size](const std::vector<double>& ms) { return double(size) / 1e6 / (CBenchStats::Median(ms) / 1000.0); };
    std::printf("lumivane-cipher-bench: %zu MiB, one core, median of %d runs\n", mib, runs);
    std::printf("encipher: ours %.0f MB/s (%.1f ms), OpenSSL BF_encrypt loop %.0f MB/s (%.1f ms); ratio %.2f (rule: >= 1.5)\n",
                mbs(oursEnc), CBenchStats::Median(oursEnc), mbs(sslEnc), CBenchStats::Median(sslEnc),
                CBenchStats::Median(sslEnc) / CBenchStats::Median(oursEnc));
    std::printf("decipher: ours %.0f MB/s (%.1f ms), OpenSSL BF_decrypt loop %.0f MB/s (%.1f ms); ratio %.2f (rule: >= 1.5)\n",
                mbs(oursDec), CBenchStats::Median(oursDec), mbs(sslDec), CBenchStats::Median(sslDec),
                CBenchStats::Median(sslDec) / CBenchStats::Median(oursDec));
    std::printf("same bytes as OpenSSL: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
