/*
 * Forwards reads, writes, copies, length changes and syncs of the store file to its CFileHandle.
 * It refuses changes to a closed or read-only file, writes or copies starting below
 * StoreFormat::kBlockSize unless AllowHeaderWrite came just before, and any length under one
 * block. Once a change passes those checks, PassGate runs the caller's one-shot gate. After each
 * write or copy, WrittenBehind passes the bytes the handle reported to the write-behind tracker
 * while it is on.
 */
#include "core/store/zqfile.h"

#include "core/store/storeformat.h"

SIoResult CZQFile::Read(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (!m_handle) return {0, EIoError::Other};
    return m_handle->ReadAt(offset, buffer, size);
}

// Moves the function out and empties the caller's slot before calling it, so the gate runs at most
// once; a null pointer or an empty function does nothing.
void CZQFile::PassGate() {
    if (!m_gate || !*m_gate) return;
    const std::function<void()> gate = std::move(*m_gate);
    *m_gate = nullptr;
    gate();
}

// Notes r.bytes, what the handle reports as done, not the size asked for; a call reporting zero
// bytes notes nothing, since Note returns early on zero.
SIoResult CZQFile::WrittenBehind(std::uint64_t offset, SIoResult r) {
    if (m_writingBehind) m_writeBehind.Note(*m_handle, offset, r.bytes);
    return r;
}

SIoResult CZQFile::Write(std::uint64_t offset, const void* data, std::size_t size) {
    // The permission is read and cleared before any check, so even a refused call uses it up and
    // the next header write needs a fresh AllowHeaderWrite.
    const bool allowed = m_headerWriteAllowed;
    m_headerWriteAllowed = false;
    if (!m_handle || !m_handle->IsWritable()) return {0, EIoError::ReadOnly};
    // Only the start offset is tested, and a zero-size write at offset 0 passes without the
    // permission.
    if (offset < StoreFormat::kBlockSize && size > 0 && !allowed) return {0, EIoError::Other};
    // Runs only after every refusal, so a refused write leaves the gate armed.
    PassGate();
    return WrittenBehind(offset, m_handle->WriteAt(offset, data, size));
}

SIoResult CZQFile::CopyFrom(const CZQFile& source, std::uint64_t sourceOffset, std::uint64_t offset,
                            std::uint64_t size) {
    const bool allowed = m_headerWriteAllowed;
    m_headerWriteAllowed = false;
    if (!m_handle || !m_handle->IsWritable()) return {0, EIoError::ReadOnly};
    // The source only has to be open; it is checked after this file's own writability.
    if (!source.m_handle) return {0, EIoError::Other};
    if (offset < StoreFormat::kBlockSize && size > 0 && !allowed) return {0, EIoError::Other};
    PassGate();
    return WrittenBehind(offset,
                         m_handle->CopyRangeFrom(*source.m_handle, sourceOffset, offset, size));
}

SIoResult CZQFile::CopyTo(std::uint64_t offset, std::uint64_t size, CFileHandle& target,
                          std::uint64_t targetOffset) const {
    if (!m_handle) return {0, EIoError::Other};
    // Neither the header guard, the gate nor write-behind applies here: this file is only read and
    // the target is written directly.
    return target.CopyRangeFrom(*m_handle, offset, targetOffset, size);
}

EIoError CZQFile::SetLength(std::uint64_t length) {
    if (!m_handle || !m_handle->IsWritable()) return EIoError::ReadOnly;
    if (length < StoreFormat::kBlockSize) return EIoError::Other;  // never cut the header
    // Reached only for a length of at least one block, so a refused cut leaves the gate armed.
    PassGate();
    return m_handle->SetLength(length);
}

EIoError CZQFile::Sync() {
    // Unlike the changes above, a sync needs an open handle but not a writable one.
    if (!m_handle) return EIoError::Other;
    return m_handle->Sync();
}
