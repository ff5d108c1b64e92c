// CWriteBehind: starts the disk writes of a long stream of writes a piece at a time.
//
// A whole-store copy writes a gigabyte or more into the page cache and then syncs it: the
// disk would idle while the copy runs and the copy would then wait for all of it. Noting
// each write here asks the file, every `kPieceBytes`, to start writing back the span
// written since the last request (CFileHandle::StartWriteBack), so the disk works while
// the copy goes on and the final sync has little left. Nothing becomes durable through
// it: the caller's Sync still does that.
#pragma once

#include <cstdint>

#include "core/store/filesystem.h"

class CWriteBehind {
public:
    static constexpr std::uint64_t kPieceBytes = 8ull << 20;

    // Notes `size` bytes written to `file` at `offset`; asks for the write-back of the span
    // noted since the last request once it holds at least `kPieceBytes`.
    void Note(CFileHandle& file, std::uint64_t offset, std::uint64_t size);
    // Forgets what was noted (another file, or the end of a stream).
    void Reset() { m_bytes = 0; }

private:
    std::uint64_t m_from = 0;
    std::uint64_t m_to = 0;
    std::uint64_t m_bytes = 0;
};
