/*
 * Gives every handle a copy that needs nothing from the operating system: CopyRangeFrom passes the
 * work to CopyByReadWrite, which moves the range through one reused buffer, reading from the
 * source and writing to this handle a chunk at a time.
 */
#include "core/store/filesystem.h"

#include <algorithm>
#include <new>
#include <vector>

SIoResult CFileHandle::CopyRangeFrom(CFileHandle& source, std::uint64_t sourceOffset,
                                     std::uint64_t offset, std::uint64_t size) {
    return CopyByReadWrite(source, sourceOffset, offset, size);
}

SIoResult CFileHandle::CopyByReadWrite(CFileHandle& source, std::uint64_t sourceOffset,
                                       std::uint64_t offset, std::uint64_t size) {
    SIoResult r;
    // A zero-length copy returns Ok before the writability check, so it succeeds even on a
    // read-only target.
    if (size == 0) return r;
    if (!IsWritable()) return {0, EIoError::ReadOnly};
    std::vector<char> buffer;
    try {
        // The buffer holds at most kCopyChunk bytes: a 2.5 MiB copy runs as 1, 1 and 0.5 MiB.
        buffer.resize(std::size_t(std::min<std::uint64_t>(size, kCopyChunk)));
    } catch (const std::bad_alloc&) {
        return {0, EIoError::Other};
    }
    while (r.bytes < size) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(size - r.bytes, buffer.size()));
        const SIoResult read = source.ReadAt(sourceOffset + r.bytes, buffer.data(), want);
        // What was read before the source ended still goes to the target.
        if (read.bytes > 0) {
            const SIoResult written = WriteAt(offset + r.bytes, buffer.data(), read.bytes);
            // Only written bytes are counted, so the next read starts right after the last byte
            // that reached the target.
            r.bytes += written.bytes;
            if (!written.Ok()) {
                r.error = written.error;
                return r;
            }
        }
        if (!read.Ok()) {
            r.error = read.error;
            return r;
        }
    }
    return r;
}
