// What the fuzz targets share: the entry point every target defines, a check that stops the
// run when a target's own expectation fails (an ASan report is not the only finding: a
// store that compacts to fewer entries is one too), and the store cipher for targets whose
// input is a deciphered store image.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Stops the run with a message when `condition` does not hold: libFuzzer keeps the input
// as a crash, the replay test fails on it.
#define FUZZ_EXPECT(condition)                                                             \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__,    \
                         #condition);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace Fuzz {

// The input as bytes.
inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A deciphered store image enciphered with the application's store key, as it lies on the
// disk (a trailing partial unit stays as it is, as in the store's own cipher).
QByteArray EncipherStore(QByteArray plain);
// The other way round.
QByteArray DecipherStore(QByteArray cipher);

}  // namespace Fuzz
