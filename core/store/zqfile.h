// The store's open file, with a guard on its first block.
//
// Block 0 holds the store header; a stray write there would make the whole store
// unreadable. CZQFile refuses every write that touches the first 128 bytes unless the
// header-write permission was set immediately before, which only the store's own header
// writes do (CBlockStore::WriteStoreHeader and the creation of a new store); the permission
// is a one-shot flag cleared by every write, allowed or not. It never cuts the file below
// one block. All other calls forward to the CFileHandle. Failures are values, never
// exceptions.
#pragma once

#include <functional>
#include <memory>

#include "core/store/filesystem.h"
#include "core/store/writebehind.h"

class CZQFile {
public:
    CZQFile() = default;
    explicit CZQFile(std::unique_ptr<CFileHandle> handle) : m_handle(std::move(handle)) {}

    bool IsOpen() const { return m_handle != nullptr; }
    bool IsWritable() const { return m_handle && m_handle->IsWritable(); }
    void Close() { m_handle.reset(); }
    // Gives up the handle without closing it (the file is closed here).
    std::unique_ptr<CFileHandle> Release() { return std::move(m_handle); }

    // Allows the next write to touch block 0.
    void AllowHeaderWrite() { m_headerWriteAllowed = true; }
    // `gate`, when it holds a function, is called (and emptied) before the first write,
    // copy into or length change of the file: someone reading the file's bytes elsewhere
    // gets to finish first. The gate belongs to the caller and outlives this object.
    void SetWriteGate(std::function<void()>* gate) { m_gate = gate; }
    // While on, the bytes written and copied here are sent to the disk a piece at a time
    // (CWriteBehind): for long runs of writes that end in a sync.
    void SetWriteBehind(bool on) {
        m_writingBehind = on;
        m_writeBehind.Reset();
    }

    [[nodiscard]] SIoResult Read(std::uint64_t offset, void* buffer, std::size_t size) const;
    // Refused with EIoError::ReadOnly when the file is not open or not writable, and with
    // EIoError::Other when it touches block 0 without the permission.
    [[nodiscard]] SIoResult Write(std::uint64_t offset, const void* data, std::size_t size);
    // Copies `size` bytes of `source` at `sourceOffset` here at `offset` (CFileHandle::
    // CopyRangeFrom), refused as Write refuses.
    [[nodiscard]] SIoResult CopyFrom(const CZQFile& source, std::uint64_t sourceOffset,
                                     std::uint64_t offset, std::uint64_t size);
    // Copies `size` bytes of this file at `offset` into `target` at `targetOffset`.
    [[nodiscard]] SIoResult CopyTo(std::uint64_t offset, std::uint64_t size, CFileHandle& target,
                                   std::uint64_t targetOffset) const;
    [[nodiscard]] EIoError SetLength(std::uint64_t length);
    [[nodiscard]] EIoError Sync();
    std::uint64_t Length() const { return m_handle ? m_handle->Length() : 0; }

private:
    void PassGate();
    SIoResult WrittenBehind(std::uint64_t offset, SIoResult r);

    std::unique_ptr<CFileHandle> m_handle;
    bool m_headerWriteAllowed = false;
    std::function<void()>* m_gate = nullptr;
    bool m_writingBehind = false;
    CWriteBehind m_writeBehind;
};
