#include "core/store/blowfishcipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <cstring>

struct CBlowfishCipher::SKey {
    BF_KEY key;
};

namespace {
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
}  // namespace

CBlowfishCipher::CBlowfishCipher() : m_key(std::make_unique<SKey>()) {}
CBlowfishCipher::~CBlowfishCipher() = default;

void CBlowfishCipher::SetKey(const QByteArray& key) {
    BF_set_key(&m_key->key, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    m_hasKey = true;
}

void CBlowfishCipher::Encipher(std::uint8_t* data, std::size_t size) const {
    BF_LONG unit[2];
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        unit[0] = LoadLe(data + i);
        unit[1] = LoadLe(data + i + 4);
        BF_encrypt(unit, &m_key->key);
        StoreLe(data + i, static_cast<std::uint32_t>(unit[0]));
        StoreLe(data + i + 4, static_cast<std::uint32_t>(unit[1]));
    }
}

void CBlowfishCipher::Decipher(std::uint8_t* data, std::size_t size) const {
    BF_LONG unit[2];
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        unit[0] = LoadLe(data + i);
        unit[1] = LoadLe(data + i + 4);
        BF_decrypt(unit, &m_key->key);
        StoreLe(data + i, static_cast<std::uint32_t>(unit[0]));
        StoreLe(data + i + 4, static_cast<std::uint32_t>(unit[1]));
    }
}

void CBlowfishCipher::EncipherWords(std::uint32_t& left, std::uint32_t& right) const {
    BF_LONG unit[2] = {left, right};
    BF_encrypt(unit, &m_key->key);
    left = static_cast<std::uint32_t>(unit[0]);
    right = static_cast<std::uint32_t>(unit[1]);
}

void CBlowfishCipher::DecipherWords(std::uint32_t& left, std::uint32_t& right) const {
    BF_LONG unit[2] = {left, right};
    BF_decrypt(unit, &m_key->key);
    left = static_cast<std::uint32_t>(unit[0]);
    right = static_cast<std::uint32_t>(unit[1]);
}

QByteArray CBlowfishCipher::EncipherPadded(QByteArray data) const {
    const qsizetype rem = data.size() % 8;
    if (rem != 0) data.append(8 - rem, '\0');
    Encipher(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
    return data;
}
