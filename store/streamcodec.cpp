/*
 * Wraps zlib's deflate and inflate in streaming loops that pull input from a Reader callback and
 * push output to a Writer, kChunk bytes at a time. Compress and Expand adapt the loops to a memory
 * buffer and a QByteArray. A Reader returns the number of bytes it read, or a negative number on
 * failure. For compression a short count marks the end of the input; for expansion a count of 0
 * does. A Writer returns false to abort. Each loop returns true only after zlib reports the
 * stream's end and every byte of output has been delivered. deflateEnd or inflateEnd runs after
 * every successful init.
 */
#include "store/streamcodec.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reader over one memory buffer.
CStreamCodec::Reader MemoryReader(const char* data, std::size_t size) {
    // The offset lives in a shared_ptr so that every copy of the lambda made by std::function
    // advances the same position. Once the end is reached, each read returns 0.
    auto pos = std::make_shared<std::size_t>(0);
    return [data, size, pos](char* buffer, std::size_t want) -> std::int64_t {
        const std::size_t n = std::min(want, size - *pos);
        std::memcpy(buffer, data + *pos, n);
        *pos += n;
        return static_cast<std::int64_t>(n);
    };
}

}  // namespace

bool CStreamCodec::CompressStream(const Reader& source, const Writer& destination) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    std::vector<char> in(kChunk);
    std::vector<char> out(kChunk);
    int flush = Z_NO_FLUSH;
    bool ok = false;
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = kChunk;
    for (;;) {
        if (zs.avail_in == 0 && flush != Z_FINISH) {
            const std::int64_t n = source(in.data(), kChunk);
            if (n < 0) break;
            // When the input's length is an exact multiple of kChunk, the last read returns 0 and
            // finishing happens with empty input.
            if (static_cast<std::size_t>(n) < kChunk) flush = Z_FINISH;
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) break;
        // A full output buffer is written out and reused.
        if (zs.avail_out == 0) {
            if (!destination(out.data(), kChunk)) break;
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = kChunk;
        }
        if (rc == Z_STREAM_END) {
            // The partial last buffer is written only at the stream's end.
            const std::size_t pending = kChunk - zs.avail_out;
            ok = pending == 0 || destination(out.data(), pending);
            break;
        }
        // Z_BUF_ERROR only means no progress was possible this round, so the loop goes on to read
        // or to flush.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    deflateEnd(&zs);
    return ok;
}

bool CStreamCodec::ExpandStream(const Reader& source, const Writer& destination, std::uint64_t maxOutput) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::vector<char> in(kChunk);
    std::vector<char> out(kChunk);
    std::uint64_t produced = 0;
    bool ok = false;
    bool inputDone = false;
    for (;;) {
        if (zs.avail_in == 0 && !inputDone) {
            const std::int64_t n = source(in.data(), kChunk);
            if (n < 0) break;
            if (n == 0) inputDone = true;
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        // The output buffer is reset on every pass because each pass delivers its output at once.
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = kChunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;  // damaged data
        const std::size_t have = kChunk - zs.avail_out;
        produced += have;
        // The check runs before writing, so the chunk that crosses the limit is never written. For
        // example, with a limit of 100 and a chunk of 150, nothing from that chunk reaches the
        // destination.
        if (produced > maxOutput) break;  // more than the record declares
        if (have > 0 && !destination(out.data(), have)) break;
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Input exhausted before the end of the stream: truncated.
        if (inputDone && zs.avail_in == 0 && have == 0) break;
    }
    inflateEnd(&zs);
    return ok;
}

bool CStreamCodec::Compress(const char* data, std::size_t size, QByteArray& out) {
    out.clear();
    // Reserving compressBound in advance means the appends need no reallocation.
    out.reserve(static_cast<qsizetype>(compressBound(static_cast<uLong>(size))));
    return CompressStream(MemoryReader(data, size), [&out](const char* p, std::size_t n) {
        out.append(p, static_cast<qsizetype>(n));
        return true;
    });
}

bool CStreamCodec::Expand(const char* data, std::size_t size, QByteArray& out, std::uint64_t maxOutput) {
    out.clear();
    // A size is reserved only when a limit was given and it is below 2 GiB.
    if (maxOutput != UINT64_MAX && maxOutput < (1ull << 31)) out.reserve(static_cast<qsizetype>(maxOutput));
    return ExpandStream(MemoryReader(data, size), [&out](const char* p, std::size_t n) {
        out.append(p, static_cast<qsizetype>(n));
        return true;
    }, maxOutput);
}
