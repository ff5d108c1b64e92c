// The cipher with the store's byte order, the store key, and the zlib stream codec.
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <zlib.h>

#include <QByteArray>
#include <cstring>
#include <random>
#include <vector>

#include "core/store/blowfishcipher.h"
#include "core/store/storekey.h"
#include "core/store/streamcodec.h"

namespace {

// Turns the hex text of a test vector into raw bytes, so each 16-digit field becomes eight bytes.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Reads four bytes from `at` as one word, most significant first: bytes 01 23 45 67 give
// 0x01234567. Each char goes through uint8_t first, so a byte of 0x80 or more does not sign-extend
// into the upper bits.
std::uint32_t BigEndianWord(const QByteArray& b, int at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Lays a pair of words out as the store keeps a unit: left in bytes 0 to 3 and right in bytes 4 to
// 7, each lowest byte first. For example, left 0x01234567 becomes 67 45 23 01.
QByteArray LittleEndianUnit(std::uint32_t left, std::uint32_t right) {
    QByteArray out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = char(left >> (8 * i));
        out[4 + i] = char(right >> (8 * i));
    }
    return out;
}

// One test vector as hex text: key, clear text and cipher text, eight bytes each.
struct SVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published Blowfish test vectors (key, clear text, cipher text; words big-endian).
const SVector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
};

// Each vector is checked twice. The word form is checked against the published halves, and the
// buffer form against the same halves stored little-endian. If only the byte-level checks fail,
// the algorithm is right and the store's byte order is wrong.
TEST(BlowfishCipher, PublishedVectorsThroughTheStoreByteOrder) {
    for (const SVector& v : kVectors) {
        SCOPED_TRACE(v.key);
        CBlowfishCipher cipher;
        cipher.SetKey(Hex(v.key));
        const QByteArray plain = Hex(v.plain);
        const QByteArray expected = Hex(v.cipher);

        // Word level: the published halves.
        std::uint32_t l = BigEndianWord(plain, 0), r = BigEndianWord(plain, 4);
        cipher.EncipherWords(l, r);
        EXPECT_EQ(l, BigEndianWord(expected, 0));
        EXPECT_EQ(r, BigEndianWord(expected, 4));

        // Byte level: the store keeps each half little-endian.
        QByteArray unit = LittleEndianUnit(BigEndianWord(plain, 0), BigEndianWord(plain, 4));
        // Eight bytes is exactly one unit, so the whole buffer is enciphered.
        cipher.Encipher(reinterpret_cast<std::uint8_t*>(unit.data()), 8);
        EXPECT_EQ(unit, LittleEndianUnit(BigEndianWord(expected, 0), BigEndianWord(expected, 4)));
        // Deciphering in place must bring back the clear unit.
        cipher.Decipher(reinterpret_cast<std::uint8_t*>(unit.data()), 8);
        EXPECT_EQ(unit, LittleEndianUnit(BigEndianWord(plain, 0), BigEndianWord(plain, 4)));
    }
}

// Each 8-byte unit is enciphered on its own. So 24 bytes, three whole units, give the same cipher
// text alone as at the front of a 128-byte block.
TEST(BlowfishCipher, UnitsAreIndependentAndPartialUnitIsUntouched) {
    CBlowfishCipher cipher;
    cipher.SetKey(CStoreKey::Application());
    QByteArray a(24, 'x');
    QByteArray whole = a + QByteArray(104, 'y');
    cipher.Encipher(reinterpret_cast<std::uint8_t*>(a.data()), std::size_t(a.size()));
    cipher.Encipher(reinterpret_cast<std::uint8_t*>(whole.data()), std::size_t(whole.size()));
    // A 24-byte header enciphered alone matches the first 24 bytes of the whole block.
    EXPECT_EQ(a, whole.left(24));

    // Ten bytes are one whole unit plus two left over. The first eight change and the last two are
    // left as they were.
    QByteArray odd("0123456789");
    cipher.Encipher(reinterpret_cast<std::uint8_t*>(odd.data()), std::size_t(odd.size()));
    EXPECT_EQ(odd.right(2), QByteArray("89"));
    EXPECT_NE(odd.left(8), QByteArray("01234567"));

    // Three bytes are padded to one 8-byte unit before enciphering; deciphering shows the padding
    // is five zero bytes.
    const QByteArray padded = cipher.EncipherPadded(QByteArray("abc"));
    ASSERT_EQ(padded.size(), 8);
    QByteArray back = padded;
    cipher.Decipher(reinterpret_cast<std::uint8_t*>(back.data()), 8);
    EXPECT_EQ(back, QByteArray("abc\0\0\0\0\0", 8));
}

// OpenSSL's Blowfish one unit at a time, with the store's byte order: the reference.
void ReferenceCipher(const QByteArray& key, std::uint8_t* data, std::size_t size, bool encipher) {
    // The schedule takes the whole key length. The loop stops before a partial unit, so any tail
    // shorter than eight bytes is left untouched, which is the rule checked for the cipher under
    // test.
    BF_KEY schedule;
    BF_set_key(&schedule, int(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    // Writing the bound as `i + 8 <= size` keeps sizes below 8 from wrapping, which `i < size - 8`
    // would do on an unsigned size.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        BF_LONG unit[2] = {0, 0};
        for (int b = 0; b < 4; ++b) {
            unit[0] |= std::uint32_t(data[i + b]) << (8 * b);
            unit[1] |= std::uint32_t(data[i + 4 + b]) << (8 * b);
        }
        if (encipher)
            BF_encrypt(unit, &schedule);
        else
            BF_decrypt(unit, &schedule);
        for (int b = 0; b < 4; ++b) {
            data[i + b] = std::uint8_t(unit[0] >> (8 * b));
            data[i + 4 + b] = std::uint8_t(unit[1] >> (8 * b));
        }
    }
}

// Compares the buffer cipher with the reference on every length up to 200 and four large ones.
// Keys are random, 1 to 72 bytes long, and the start offsets cycle through every alignment.
TEST(BlowfishCipher, EqualsOpenSslOnRandomKeysLengthsAndAlignments) {
    // A fixed seed, so a failing case can be run again exactly.
    std::mt19937 rng(20261214);
    const auto randomBytes = [&rng](std::size_t n) {
        QByteArray b(qsizetype(n), '\0');
        for (char& c : b) c = char(rng());
        return b;
    };
    // Lengths around every step of the bulk loop (whole steps, the units left over after them, a
    // partial unit at the end), and a large buffer; keys of every length the schedule takes.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    // 4093 leaves 5 bytes after whole units, 65536 leaves none, 65543 leaves 7, and 1 << 20 is a
    // large buffer of whole units.
    for (std::size_t n : {std::size_t(4093), std::size_t(65536), std::size_t(65543), std::size_t(1) << 20})
        lengths.push_back(n);
    int round = 0;
    for (const std::size_t length : lengths) {
        const QByteArray key = randomBytes(1 + std::size_t(rng() % 72));
        // The offsets go 0, 1, ..., 7, 0, ..., so each length is enciphered from a different
        // alignment relative to the unit size.
        const std::size_t offset = std::size_t(round++ % 8);  // unaligned starts too
        SCOPED_TRACE(testing::Message() << "length " << length << ", key " << key.size() << ", offset " << offset);
        CBlowfishCipher cipher;
        cipher.SetKey(key);
        const QByteArray plain = randomBytes(length);
        // One spare byte each, so even an empty buffer has an address.
        std::vector<std::uint8_t> ours(length + offset + 1), reference(length + 1);
        std::memcpy(ours.data() + offset, plain.constData(), length);
        std::memcpy(reference.data(), plain.constData(), length);

        cipher.Encipher(ours.data() + offset, length);
        ReferenceCipher(key, reference.data(), length, true);
        ASSERT_EQ(0, std::memcmp(ours.data() + offset, reference.data(), length));
        // There is only a whole unit from eight bytes on. Checking that it changed rules out two
        // matching no-ops.
        if (length >= 8) {
            EXPECT_NE(0, std::memcmp(ours.data() + offset, plain.constData(), 8));
        }

        // Deciphering OpenSSL's cipher text, and OpenSSL deciphering ours, both give the text.
        cipher.Decipher(reference.data(), length);
        ASSERT_EQ(0, std::memcmp(reference.data(), plain.constData(), length));
        ReferenceCipher(key, ours.data() + offset, length, false);
        ASSERT_EQ(0, std::memcmp(ours.data() + offset, plain.constData(), length));

        // The word form agrees with the buffer form on the first unit.
        if (length >= 8) {
            // Builds the first unit's words little-endian from the clear bytes, as the store would
            // read them.
            std::uint32_t pl = 0, pr = 0;
            for (int b = 0; b < 4; ++b) {
                pl |= std::uint32_t(std::uint8_t(plain[b])) << (8 * b);
                pr |= std::uint32_t(std::uint8_t(plain[4 + b])) << (8 * b);
            }
            std::uint32_t l = pl, r = pr;
            // The reference enciphers the first unit as bytes; reading its words back
            // little-endian gives the words EncipherWords must produce.
            std::vector<std::uint8_t> unit(plain.constData(), plain.constData() + 8);
            ReferenceCipher(key, unit.data(), 8, true);
            cipher.EncipherWords(l, r);
            std::uint32_t el = 0, er = 0;
            for (int b = 0; b < 4; ++b) {
                el |= std::uint32_t(unit[std::size_t(b)]) << (8 * b);
                er |= std::uint32_t(unit[std::size_t(4 + b)]) << (8 * b);
            }
            EXPECT_EQ(l, el);
            EXPECT_EQ(r, er);
            // DecipherWords must return the original words.
            cipher.DecipherWords(l, r);
            EXPECT_EQ(l, pl);
            EXPECT_EQ(r, pr);
        }
    }
}

// The key is 32 lowercase hex characters, and Application gives the same key on every call.
TEST(StoreKey, IsTheLowercaseHexMd5OfTheSecret) {
    // MD5("abc") is a published value.
    EXPECT_EQ(CStoreKey::FromSecret("abc"), QByteArray("9098b617171e5464c43a69093fed6963"));
    const QByteArray key = CStoreKey::Application();
    EXPECT_EQ(key.size(), 32);
    for (char c : key) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
    EXPECT_EQ(key, CStoreKey::Application());
}

// Alternates a fixed UTF-8 text, which packs well, with 64-byte random runs, which do not, chosen
// by a seeded generator. The same seed always gives the same bytes.
QByteArray MixedBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out;
    out.reserve(qsizetype(size));
    // The last piece can overshoot the size, which is why the result is cut to the exact size
    // below.
    while (std::size_t(out.size()) < size) {
        if (rng() % 2)
            out.append("日記の本文です。今日は晴れ。");
        else
            for (int i = 0; i < 64; ++i) out.append(char(rng()));
    }
    out.truncate(qsizetype(size));
    return out;
}

// 1500000 is exactly three chunks, and 2600001 is five chunks plus 100001 bytes.
TEST(StreamCodec, RoundTripsAcrossChunkBoundaries) {
    // Sizes around the 500,000-byte chunk, where the flush and buffer logic turns.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(499999), std::size_t(500000),
                             std::size_t(500001), std::size_t(1500000), std::size_t(2600001)}) {
        SCOPED_TRACE(size);
        const QByteArray data = MixedBytes(size, unsigned(size));
        QByteArray packed, unpacked;
        // The limit equals the data size, so the exact size must be accepted.
        ASSERT_TRUE(CStreamCodec::Compress(data.constData(), data.size(), packed));
        ASSERT_TRUE(CStreamCodec::Expand(packed.constData(), packed.size(), unpacked, data.size()));
        EXPECT_EQ(unpacked, data);
        // An RFC 1950 stream: deflate method, window 32K, header check.
        ASSERT_GE(packed.size(), 2);
        EXPECT_EQ(std::uint8_t(packed[0]) & 0x0F, 8);
        // The header rule: the first two bytes, read as a big-endian number, must be a multiple of
        // 31.
        EXPECT_EQ(((std::uint8_t(packed[0]) << 8) | std::uint8_t(packed[1])) % 31, 0);
    }
}

// Every damaged or limited case must be refused. The final call shows that the stream itself is
// sound and that the same output buffer still works after the refusals.
TEST(StreamCodec, RefusesDamagedTruncatedAndOversizedStreams) {
    const QByteArray data = MixedBytes(200000, 7);
    QByteArray packed, out;
    ASSERT_TRUE(CStreamCodec::Compress(data.constData(), data.size(), packed));
    const std::uint64_t size = std::uint64_t(data.size());

    struct SCase {
        const char* what;
        QByteArray input;
        std::uint64_t limit;
    };
    QByteArray flipped = packed;
    // Inverts every bit of the middle byte.
    flipped[flipped.size() / 2] = char(~flipped[flipped.size() / 2]);
    const SCase cases[] = {
        {"truncated", packed.left(packed.size() / 2), size},
        {"empty", QByteArray(), size},
        {"not zlib", QByteArray("plain text, not a stream"), size},
        {"damaged in the middle", flipped, size},
        {"inflates past the declared size", packed, size - 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CStreamCodec::Expand(c.input.constData(), c.input.size(), out, c.limit));
    }
    EXPECT_TRUE(CStreamCodec::Expand(packed.constData(), packed.size(), out, data.size()));
}

// Expand takes a stream exactly when zlib's own uncompress does, with the same bytes:
// whole streams first go through the faster inflater, and none of its verdicts may differ.
// Random flips, cuts and trailing bytes of several streams, at limits below, at and above
// their size, into a fresh and into a reused buffer.
TEST(StreamCodec, ExpandAgreesWithZlibOnDamagedStreams) {
    std::mt19937 rng(11);
    std::vector<QByteArray> streams;
    for (std::size_t size : {std::size_t(0), std::size_t(300), std::size_t(5000), std::size_t(70000)}) {
        QByteArray packed;
        ASSERT_TRUE(CStreamCodec::Compress(MixedBytes(size, unsigned(size) + 1).constData(), qsizetype(size), packed));
        streams.push_back(packed);
    }
    // One that packs very tightly.
    const QByteArray repeated = QByteArray("日記の本文です。").repeated(20000);
    QByteArray packedRepeated;
    ASSERT_TRUE(CStreamCodec::Compress(repeated.constData(), repeated.size(), packedRepeated));
    streams.push_back(packedRepeated);
    QByteArray reused;
    int accepted = 0, refused = 0;
    // There are 600 rounds over five streams. Mode 0 leaves the stream whole, mode 1 flips one
    // bit, mode 2 cuts it to a random length from 0 to its size, and mode 3 appends one random
    // byte.
    for (int round = 0; round < 600; ++round) {
        QByteArray in = streams[std::size_t(round) % streams.size()];
        const int how = round % 4;
        // The empty check keeps the modulo from dividing by zero; mode 2 uses size plus one, which
        // is never zero.
        if (how == 1 && !in.isEmpty()) in[qsizetype(rng() % std::uint32_t(in.size()))] ^= char(1 << (rng() % 8));
        if (how == 2) in.truncate(qsizetype(rng() % std::uint32_t(in.size() + 1)));
        if (how == 3) in.append(char(rng()));
        uLongf full = 400000;
        QByteArray reference(qsizetype(full), '\0');
        const bool whole = uncompress(reinterpret_cast<Bytef*>(reference.data()), &full,
                                      reinterpret_cast<const Bytef*>(in.constData()), uLong(in.size())) == Z_OK;
        // The first limit is one below `full` only when `full` is above zero, so a zero size never
        // wraps to a huge limit.
        for (std::uint64_t limit : {std::uint64_t(full) - (full > 0), std::uint64_t(full), std::uint64_t(full) + 100}) {
            SCOPED_TRACE(std::to_string(round) + " limit " + std::to_string(limit));
            uLongf n = uLongf(limit);
            QByteArray expected(qsizetype(limit), '\0');
            // A stream is accepted only if zlib takes it whole and also fits it in `limit` bytes.
            // One byte below the real size must therefore be refused by both.
            const bool ok = whole && uncompress(reinterpret_cast<Bytef*>(expected.data()), &n,
                                                reinterpret_cast<const Bytef*>(in.constData()), uLong(in.size())) == Z_OK;
            expected.truncate(qsizetype(n));
            QByteArray fresh;
            ASSERT_EQ(CStreamCodec::Expand(in.constData(), std::size_t(in.size()), fresh, limit), ok);
            // The reused buffer still holds output from earlier rounds, and ExpandReusing must
            // give the same verdict and bytes as a fresh buffer.
            ASSERT_EQ(CStreamCodec::ExpandReusing(in.constData(), std::size_t(in.size()), reused, limit), ok);
            if (ok) {
                EXPECT_EQ(fresh, expected);
                EXPECT_EQ(reused, expected);
            }
            (ok ? accepted : refused)++;
        }
    }
    // There are 1800 checks, and both outcomes must occur well over 300 times, so the damage
    // exercises both paths.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);
}

// CompressStream pulls input through the first callback and pushes packed output through the
// second; every requested size is recorded.
TEST(StreamCodec, StreamsPullAndPushInChunksOfHalfAMillionBytes) {
    const QByteArray data = MixedBytes(1200000, 3);
    std::size_t offset = 0;
    std::vector<std::size_t> asked;
    QByteArray packed;
    ASSERT_TRUE(CStreamCodec::CompressStream(
        [&](char* buffer, std::size_t size) -> std::int64_t {
            asked.push_back(size);
            // Once all data has been handed over, the reads return 0.
            const std::size_t n = std::min(size, std::size_t(data.size()) - offset);
            std::memcpy(buffer, data.constData() + offset, n);
            offset += n;
            return std::int64_t(n);
        },
        [&](const char* p, std::size_t n) {
            // No push may exceed one chunk.
            EXPECT_LE(n, CStreamCodec::kChunk);
            packed.append(p, qsizetype(n));
            return true;
        }));
    // Every pull asks for a full chunk, including the last short ones.
    for (std::size_t s : asked) EXPECT_EQ(s, CStreamCodec::kChunk);
    QByteArray back;
    ASSERT_TRUE(CStreamCodec::Expand(packed.constData(), packed.size(), back, data.size()));
    EXPECT_EQ(back, data);

    // A destination that refuses aborts the stream with failure.
    EXPECT_FALSE(CStreamCodec::CompressStream(
        [&](char* buffer, std::size_t size) -> std::int64_t {
            std::memset(buffer, 'a', size);
            return std::int64_t(size);  // endless input
        },
        [](const char*, std::size_t) { return false; }));
}

}  // namespace
