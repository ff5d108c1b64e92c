#include "core/store/blowfishcipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <cstring>

// The key schedule comes from OpenSSL (BF_set_key); the tables it computes are copied into
// our own key, and the units are enciphered here. A unit's 16 rounds are a chain of
// dependent S-box lookups, so one unit at a time leaves the core waiting on load latency;
// several independent units carried through the rounds side by side keep their lookups in
// flight together.
struct CBlowfishCipher::SKey {
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

namespace {

static_assert(sizeof(BF_LONG) == 4, "OpenSSL's Blowfish words are 32 bits");

// Units carried side by side. Measured on x86-64: 8 beats 4 (about 2.9x against 2.3x of
// OpenSSL's one-unit loop) although 16 words no longer all fit in registers; 12 and 16
// spill so much that they fall behind.
constexpr int kLanes = 8;
constexpr std::size_t kUnit = 8;

inline std::uint32_t LoadLe(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void StoreLe(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

using SKeyTables = std::uint32_t[4][256];

inline std::uint32_t F(const SKeyTables& s, std::uint32_t x) {
    return ((s[0][x >> 24] + s[1][(x >> 16) & 0xff]) ^ s[2][(x >> 8) & 0xff]) + s[3][x & 0xff];
}

// N units at `data` (N * 8 bytes), enciphered or deciphered in place. The round keys are
// taken in order 0..17 to encipher and 17..0 to decipher; the rounds are otherwise the same.
template <int N, bool Encipher>
inline void Units(const std::uint32_t (&p)[18], const SKeyTables& s, std::uint8_t* data) {
    std::uint32_t l[N], r[N];
    for (int i = 0; i < N; ++i) {
        l[i] = LoadLe(data + i * kUnit);
        r[i] = LoadLe(data + i * kUnit + 4);
    }
    const auto key = [&p](int round) { return Encipher ? p[round] : p[17 - round]; };
    for (int i = 0; i < N; ++i) l[i] ^= key(0);
#pragma GCC unroll 16
    for (int round = 1; round <= 16; round += 2) {
        const std::uint32_t k1 = key(round);
        const std::uint32_t k2 = key(round + 1);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) r[i] ^= k1 ^ F(s, l[i]);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) l[i] ^= k2 ^ F(s, r[i]);
    }
    // After the last round the halves change places; the last round key goes into the right.
    const std::uint32_t last = key(17);
    for (int i = 0; i < N; ++i) {
        StoreLe(data + i * kUnit, r[i] ^ last);
        StoreLe(data + i * kUnit + 4, l[i]);
    }
}

// Bulk buffers go kLanes units per step; the units left over (and a short buffer: a record
// header, a few fields) go side by side in one step too, rather than one after another.
template <bool Encipher>
void Buffer(const std::uint32_t (&p)[18], const SKeyTables& s, std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + kLanes * kUnit <= size; i += kLanes * kUnit) Units<kLanes, Encipher>(p, s, data + i);
    static_assert(kLanes == 8, "the steps below cover up to seven units");
    std::uint8_t* rest = data + i;
    switch ((size - i) / kUnit) {
        case 7: Units<7, Encipher>(p, s, rest); break;
        case 6: Units<6, Encipher>(p, s, rest); break;
        case 5: Units<5, Encipher>(p, s, rest); break;
        case 4: Units<4, Encipher>(p, s, rest); break;
        case 3: Units<3, Encipher>(p, s, rest); break;
        case 2: Units<2, Encipher>(p, s, rest); break;
        case 1: Units<1, Encipher>(p, s, rest); break;
        default: break;
    }
}

}  // namespace

CBlowfishCipher::CBlowfishCipher() : m_key(std::make_unique<SKey>()) {}
CBlowfishCipher::~CBlowfishCipher() = default;

void CBlowfishCipher::SetKey(const QByteArray& key) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    for (int i = 0; i < 18; ++i) m_key->p[i] = std::uint32_t(schedule.P[i]);
    for (int box = 0; box < 4; ++box)
        for (int i = 0; i < 256; ++i) m_key->s[box][i] = std::uint32_t(schedule.S[box * 256 + i]);
    m_hasKey = true;
}

void CBlowfishCipher::Encipher(std::uint8_t* data, std::size_t size) const {
    Buffer<true>(m_key->p, m_key->s, data, size);
}

void CBlowfishCipher::Decipher(std::uint8_t* data, std::size_t size) const {
    Buffer<false>(m_key->p, m_key->s, data, size);
}

void CBlowfishCipher::EncipherWords(std::uint32_t& left, std::uint32_t& right) const {
    std::uint8_t unit[kUnit];
    StoreLe(unit, left);
    StoreLe(unit + 4, right);
    Units<1, true>(m_key->p, m_key->s, unit);
    left = LoadLe(unit);
    right = LoadLe(unit + 4);
}

void CBlowfishCipher::DecipherWords(std::uint32_t& left, std::uint32_t& right) const {
    std::uint8_t unit[kUnit];
    StoreLe(unit, left);
    StoreLe(unit + 4, right);
    Units<1, false>(m_key->p, m_key->s, unit);
    left = LoadLe(unit);
    right = LoadLe(unit + 4);
}

QByteArray CBlowfishCipher::EncipherPadded(QByteArray data) const {
    const qsizetype rem = data.size() % 8;
    if (rem != 0) data.append(8 - rem, '\0');
    Encipher(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
    return data;
}
