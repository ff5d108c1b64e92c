#include "core/store/streamcodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Reader over one memory buffer.
CStreamCodec::Reader MemoryReader(const char* data, std::size_t size) {
    auto pos = std::make_shared<std::size_t>(0);
    return [data, size, pos](char* buffer, std::size_t want) -> std::int64_t {
        const std::size_t n = std::min(want, size - *pos);
        std::memcpy(buffer, data + *pos, n);
        *pos += n;
        return static_cast<std::int64_t>(n);
    };
}

// zlib's deflate state is about 256 KB; allocating it for every small body would cost
// more than compressing the body, so each thread keeps one stream and resets it.
class CReusedStream {
public:
    explicit CReusedStream(bool deflating) : m_deflating(deflating) {}
    ~CReusedStream() {
        if (!m_ready) return;
        if (m_deflating)
            deflateEnd(&m_zs);
        else
            inflateEnd(&m_zs);
    }
    // A stream ready for new input, or nullptr when zlib cannot set one up.
    z_stream* Acquire() {
        if (!m_ready) {
            m_zs = z_stream{};
            const int rc = m_deflating ? deflateInit(&m_zs, Z_DEFAULT_COMPRESSION) : inflateInit(&m_zs);
            if (rc != Z_OK) return nullptr;
            m_ready = true;
        } else if ((m_deflating ? deflateReset(&m_zs) : inflateReset(&m_zs)) != Z_OK) {
            return nullptr;
        }
        return &m_zs;
    }

private:
    z_stream m_zs{};
    bool m_deflating;
    bool m_ready = false;
};

// One libdeflate decompressor per thread (it holds tables of a few KB).
libdeflate_decompressor* FastInflater() {
    struct SHolder {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~SHolder() {
            if (d) libdeflate_free_decompressor(d);
        }
    };
    thread_local SHolder holder;
    return holder.d;
}

z_stream* Deflater() {
    thread_local CReusedStream stream(true);
    return stream.Acquire();
}

z_stream* Inflater() {
    thread_local CReusedStream stream(false);
    return stream.Acquire();
}

}  // namespace

bool CStreamCodec::CompressStream(const Reader& source, const Writer& destination) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    std::unique_ptr<char[]> inBuffer(new char[kChunk]);
    std::unique_ptr<char[]> outBuffer(new char[kChunk]);
    char* const in = inBuffer.get();
    char* const out = outBuffer.get();
    int flush = Z_NO_FLUSH;
    bool ok = false;
    zs.next_out = reinterpret_cast<Bytef*>(out);
    zs.avail_out = kChunk;
    for (;;) {
        if (zs.avail_in == 0 && flush != Z_FINISH) {
            const std::int64_t n = source(in, kChunk);
            if (n < 0) break;
            if (static_cast<std::size_t>(n) < kChunk) flush = Z_FINISH;
            zs.next_in = reinterpret_cast<Bytef*>(in);
            zs.avail_in = static_cast<uInt>(n);
        }
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) break;
        if (zs.avail_out == 0) {
            if (!destination(out, kChunk)) break;
            zs.next_out = reinterpret_cast<Bytef*>(out);
            zs.avail_out = kChunk;
        }
        if (rc == Z_STREAM_END) {
            const std::size_t pending = kChunk - zs.avail_out;
            ok = pending == 0 || destination(out, pending);
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    deflateEnd(&zs);
    return ok;
}

bool CStreamCodec::ExpandStream(const Reader& source, const Writer& destination, std::uint64_t maxOutput) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::unique_ptr<char[]> inBuffer(new char[kChunk]);
    std::unique_ptr<char[]> outBuffer(new char[kChunk]);
    char* const in = inBuffer.get();
    char* const out = outBuffer.get();
    std::uint64_t produced = 0;
    bool ok = false;
    bool inputDone = false;
    for (;;) {
        if (zs.avail_in == 0 && !inputDone) {
            const std::int64_t n = source(in, kChunk);
            if (n < 0) break;
            if (n == 0) inputDone = true;
            zs.next_in = reinterpret_cast<Bytef*>(in);
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out);
        zs.avail_out = kChunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;  // damaged data
        const std::size_t have = kChunk - zs.avail_out;
        produced += have;
        if (produced > maxOutput) break;  // more than the record declares
        if (have > 0 && !destination(out, have)) break;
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
    return CompressAppend(data, size, out);
}

bool CStreamCodec::CompressAppend(const char* data, std::size_t size, QByteArray& out) {
    // One deflate call straight into the destination: no chunk buffers to allocate.
    if (size > std::numeric_limits<uInt>::max() / 2) {
        QByteArray packed;
        auto writer = [&packed](const char* p, std::size_t n) {
            packed.append(p, qsizetype(n));
            return true;
        };
        if (!CompressStream(MemoryReader(data, size), writer)) return false;
        out.append(packed);
        return true;
    }
    z_stream* stream = Deflater();
    if (!stream) return false;
    z_stream& zs = *stream;
    const qsizetype start = out.size();
    const uLong bound = deflateBound(&zs, uLong(size));
    out.resize(start + qsizetype(bound));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    zs.avail_out = uInt(bound);
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype produced = qsizetype(zs.total_out);
    if (rc != Z_STREAM_END) {
        out.truncate(start);
        return false;
    }
    out.truncate(start + produced);
    return true;
}

bool CStreamCodec::Expand(const char* data, std::size_t size, QByteArray& out, std::uint64_t maxOutput) {
    out.clear();
    return ExpandReusing(data, size, out, maxOutput);
}

bool CStreamCodec::ExpandReusing(const char* data, std::size_t size, QByteArray& out,
                                 std::uint64_t maxOutput) {
    out.resize(0);  // keeps the capacity
    if (size > std::numeric_limits<uInt>::max() / 2) {
        auto writer = [&out](const char* p, std::size_t n) {
            out.append(p, qsizetype(n));
            return true;
        };
        return ExpandStream(MemoryReader(data, size), writer, maxOutput);
    }
    // Inflate straight into the result. The first guess is the declared size, but never
    // more than the input could produce (deflate packs at most about 1032:1), so a record
    // that lies about its size cannot make us allocate without bound.
    const std::uint64_t limit = std::min<std::uint64_t>(maxOutput, std::uint64_t(1) << 40);
    std::uint64_t capacity = std::min<std::uint64_t>(limit, std::uint64_t(size) * 1032 + 1024);
    capacity = std::min<std::uint64_t>(capacity, std::uint64_t(1) << 30);
    if (libdeflate_decompressor* fast = FastInflater()) {
        // The whole stream in one call into the first buffer; success means a complete
        // stream with a correct checksum that fits the limit. Anything else goes to zlib.
        out.resize(qsizetype(capacity));
        std::size_t produced = 0;
        if (libdeflate_zlib_decompress(fast, data, size, out.data(), std::size_t(capacity), &produced) ==
            LIBDEFLATE_SUCCESS) {
            out.truncate(qsizetype(produced));
            return true;
        }
        out.resize(0);
    }
    z_stream* stream = Inflater();
    if (!stream) return false;
    z_stream& zs = *stream;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    out.resize(qsizetype(capacity));
    bool ok = false;
    for (;;) {
        const std::uint64_t produced = zs.total_out;
        if (produced == capacity) {
            if (capacity >= limit) {
                // Full up to the declared size: the stream must end here.
                char probe;
                zs.next_out = reinterpret_cast<Bytef*>(&probe);
                zs.avail_out = 1;
                const int rc = inflate(&zs, Z_NO_FLUSH);
                ok = rc == Z_STREAM_END && zs.total_out == produced;
                break;
            }
            capacity = std::min<std::uint64_t>({limit, capacity * 2, std::uint64_t(1) << 31});
            if (capacity <= produced) break;
            out.resize(qsizetype(capacity));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = uInt(capacity - produced);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;  // damaged
        if (zs.avail_in == 0 && zs.avail_out != 0) break;  // input ended before the stream did
    }
    const qsizetype total = qsizetype(zs.total_out);
    if (!ok) {
        out.clear();
        return false;
    }
    out.truncate(total);
    return true;
}

CStreamCodec::EPrefix CStreamCodec::ExpandPrefix(const Reader& source, QByteArray& out,
                                                 std::uint64_t maxOutput, const Enough& enough) {
    // Output grows in steps that start small (a first line is a few hundred bytes) and
    // double, so a long start costs a few checks, not one per step.
    constexpr std::size_t kFirstStep = 256;
    constexpr std::size_t kLargestStep = 64 * 1024;
    constexpr std::size_t kInput = 4096;
    out.clear();
    z_stream* stream = Inflater();
    if (!stream) return EPrefix::Failed;
    z_stream& zs = *stream;
    char in[kInput];
    zs.next_in = reinterpret_cast<Bytef*>(in);
    zs.avail_in = 0;
    bool inputDone = false;
    std::size_t step = kFirstStep;
    for (;;) {
        if (zs.avail_in == 0 && !inputDone) {
            const std::int64_t n = source(in, kInput);
            if (n < 0) return EPrefix::Failed;
            if (n == 0) inputDone = true;
            zs.next_in = reinterpret_cast<Bytef*>(in);
            zs.avail_in = uInt(n);
        }
        const std::uint64_t produced = zs.total_out;
        // One byte past the limit is room enough to see a stream that passes it.
        const std::uint64_t left = maxOutput - std::min(maxOutput, produced);
        const std::uint64_t room = left < step ? left + 1 : step;
        out.resize(qsizetype(produced + room));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = uInt(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        out.truncate(qsizetype(zs.total_out));
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return EPrefix::Failed;  // damaged
        if (zs.total_out > maxOutput) return EPrefix::Failed;  // more than the record declares
        if (rc == Z_STREAM_END) return EPrefix::Ended;
        const bool progressed = zs.total_out > produced;
        if (progressed) {
            if (enough(out)) return EPrefix::Enough;
            step = std::min(step * 2, kLargestStep);
        } else if (inputDone && zs.avail_in == 0) {
            return EPrefix::Failed;  // input ended before the stream did
        }
    }
}
