// Blowfish in ECB mode on independent 8-byte units, with the store's byte order.
//
// Each unit is two 32-bit words read little-endian (bytes 0-3 the left half, 4-7 the
// right); the words are enciphered with the published algorithm and stored back
// little-endian. The key schedule is standard Blowfish (OpenSSL libcrypto). Buffers whose
// length is not a multiple of 8 have their last partial unit left as it is by
// Encipher/Decipher; EncipherPadded pads it with zero bytes first.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

class CBlowfishCipher {
public:
    CBlowfishCipher();
    ~CBlowfishCipher();
    CBlowfishCipher(const CBlowfishCipher&) = delete;
    CBlowfishCipher& operator=(const CBlowfishCipher&) = delete;

    // Runs the key schedule. Keys of 1 to 56 bytes; a longer key uses its first 72 bytes
    // as the published algorithm does.
    void SetKey(const QByteArray& key);
    bool HasKey() const { return m_hasKey; }

    void Encipher(std::uint8_t* data, std::size_t size) const;
    void Decipher(std::uint8_t* data, std::size_t size) const;

    // One unit as two host words (left, right), for test vectors.
    void EncipherWords(std::uint32_t& left, std::uint32_t& right) const;
    void DecipherWords(std::uint32_t& left, std::uint32_t& right) const;

    // Pads `data` with zero bytes to a multiple of 8 and enciphers it.
    QByteArray EncipherPadded(QByteArray data) const;

private:
    struct SKey;
    std::unique_ptr<SKey> m_key;
    bool m_hasKey = false;
};
