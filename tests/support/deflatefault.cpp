#include "tests/support/deflatefault.h"

#include <dlfcn.h>
#include <zlib.h>

#include <atomic>

namespace {
// Calls left until the one that fails; 0 when nothing is armed.
std::atomic<int> g_callsToFailure{0};
}  // namespace

void CDeflateFault::FailCall(int nth) { g_callsToFailure = nth > 0 ? nth : 0; }

void CDeflateFault::Disarm() { g_callsToFailure = 0; }

extern "C" int deflate(z_streamp strm, int flush) {
    int left = g_callsToFailure.load();
    while (left > 0 && !g_callsToFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) return Z_STREAM_ERROR;
    using FDeflate = int (*)(z_streamp, int);
    // zlib's own deflate: the next definition after this program's.
    static const auto zlibDeflate = reinterpret_cast<FDeflate>(::dlsym(RTLD_NEXT, "deflate"));
    return zlibDeflate ? zlibDeflate(strm, flush) : Z_STREAM_ERROR;
}
