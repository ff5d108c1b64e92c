/*
 * Fuzz inputs are enciphered into store bytes and deciphered back with one cipher, keyed once from
 * CStoreKey::Application(). Each function takes its buffer by value, so the caller's bytes stay
 * unchanged.
 */
#include "tests/fuzz/fuzzsupport.h"

#include "core/store/blowfishcipher.h"
#include "core/store/storekey.h"

namespace {

const CBlowfishCipher& StoreCipher() {
    // The cipher is created on the first call and then kept, never deleted, for the rest of the
    // process.
    static const CBlowfishCipher* cipher = [] {
        auto* c = new CBlowfishCipher;
        c->SetKey(CStoreKey::Application());
        return c;
    }();
    return *cipher;
}

}  // namespace

namespace Fuzz {

QByteArray EncipherStore(QByteArray plain) {
    StoreCipher().Encipher(reinterpret_cast<std::uint8_t*>(plain.data()), std::size_t(plain.size()));
    return plain;
}

QByteArray DecipherStore(QByteArray cipher) {
    StoreCipher().Decipher(reinterpret_cast<std::uint8_t*>(cipher.data()), std::size_t(cipher.size()));
    return cipher;
}

}  // namespace Fuzz
