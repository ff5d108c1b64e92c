// CForwardingHandle: a file handle that passes every call on to another one.
//
// A test handle that changes one thing (holds reads, counts writes, notes write-back
// requests) derives from it and overrides that call. Being no real file, copies into or
// out of it go through reads and writes (CFileHandle::CopyRangeFrom's default).
#pragma once

#include <memory>

#include "core/store/filesystem.h"

class CForwardingHandle : public CFileHandle {
public:
    explicit CForwardingHandle(std::unique_ptr<CFileHandle> inner) : m_inner(std::move(inner)) {}

    SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        return m_inner->ReadAt(offset, buffer, size);
    }
    SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        return m_inner->WriteAt(offset, data, size);
    }
    EIoError SetLength(std::uint64_t length) override { return m_inner->SetLength(length); }
    EIoError Sync() override { return m_inner->Sync(); }
    std::uint64_t Length() const override { return m_inner->Length(); }
    bool IsWritable() const override { return m_inner->IsWritable(); }
    void StartWriteBack(std::uint64_t offset, std::uint64_t size) override {
        m_inner->StartWriteBack(offset, size);
    }

private:
    std::unique_ptr<CFileHandle> m_inner;
};
