// Failing compressions for tests of what the callers of the store do when compressing fails.
//
// A test program that compiles deflatefault.cpp gets its own definition of zlib's deflate,
// which every compression of that program (the store's included) calls instead of zlib's. It
// hands each call on to zlib unchanged, unless a failure is armed: then the chosen call answers
// Z_STREAM_ERROR, as zlib does when it cannot go on, and leaves the stream as it was. Only test
// programs that list the file get it; the program itself never does.
#pragma once

class CDeflateFault {
public:
    // The `nth` call of deflate from now (1 = the next one) fails, once.
    static void FailCall(int nth);
    // No call fails.
    static void Disarm();
};
