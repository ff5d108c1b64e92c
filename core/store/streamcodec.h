// zlib streams (RFC 1950) for bodies and attachments.
//
// CompressStream deflates at the default level, ExpandStream inflates; both pull their
// input through a reader and push their output through a writer in chunks of 500,000
// bytes. Expansion refuses streams that are damaged, truncated, or that would produce
// more than the caller's limit (the size the record declares), so a lying record can
// never make us allocate without bound. Neither function shows a message: callers do.
//
// Expand (a whole stream in memory) first tries libdeflate, which inflates about twice as
// fast; a stream it does not take (damaged, longer than the first buffer, anything) is
// inflated by zlib as before, so zlib alone decides what is refused, and what libdeflate
// takes is a complete stream with a correct checksum, which zlib takes alike.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>

class CStreamCodec {
public:
    static constexpr std::size_t kChunk = 500000;

    // Fills `buffer` with up to `size` bytes; returns the count (0 at the end) or -1 on error.
    using Reader = std::function<std::int64_t(char* buffer, std::size_t size)>;
    // Consumes `size` bytes; returns false to abort.
    using Writer = std::function<bool(const char* data, std::size_t size)>;

    [[nodiscard]] static bool CompressStream(const Reader& source, const Writer& destination);
    [[nodiscard]] static bool ExpandStream(const Reader& source, const Writer& destination,
                                           std::uint64_t maxOutput = UINT64_MAX);

    // Memory to memory. Compress fails only on a zlib error; Expand fails on damaged or
    // truncated data or when the output would pass `maxOutput`.
    [[nodiscard]] static bool Compress(const char* data, std::size_t size, QByteArray& out);
    // Compresses and appends to `out`, so a record image can be built without a copy.
    [[nodiscard]] static bool CompressAppend(const char* data, std::size_t size, QByteArray& out);
    [[nodiscard]] static bool Expand(const char* data, std::size_t size, QByteArray& out,
                                     std::uint64_t maxOutput);
    // Expand into a buffer that keeps its capacity from one call to the next (a pass that
    // inflates many records allocates once); the same verdict and bytes.
    [[nodiscard]] static bool ExpandReusing(const char* data, std::size_t size, QByteArray& out,
                                            std::uint64_t maxOutput);

    // Inflates only the start of a stream. Input is pulled through `source` as inflation
    // needs it (the source may hand over fewer bytes than asked); output is appended to
    // `out` a little at a time, and after each step `enough` sees all of `out` and may end
    // the work. Ended: the stream ended (all of it is in `out`); Enough: `enough` said so;
    // Failed: damaged or truncated data, a source error, or more output than `maxOutput`,
    // found in the part inflated (damage past it goes unseen).
    enum class EPrefix { Ended, Enough, Failed };
    using Enough = std::function<bool(const QByteArray& out)>;
    [[nodiscard]] static EPrefix ExpandPrefix(const Reader& source, QByteArray& out,
                                              std::uint64_t maxOutput, const Enough& enough);
};
