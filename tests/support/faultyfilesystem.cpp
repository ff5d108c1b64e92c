#include "tests/support/faultyfilesystem.h"

namespace {

class CFaultyHandle : public CFileHandle {
public:
    CFaultyHandle(std::unique_ptr<CFileHandle> real, CFaultyFileSystem& fs) : m_real(std::move(real)), m_fs(fs) {}

    SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        return m_real->ReadAt(offset, buffer, size);
    }
    SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        std::size_t allowed = size;
        const EIoError e = m_fs.OnWrite(allowed);
        if (e == EIoError::Ok) return m_real->WriteAt(offset, data, size);
        SIoResult r{0, e};
        if (m_fs.TakeTear()) {
            // Whole sectors up to the middle of the write reach the file.
            const std::uint64_t cut = (offset + size / 2) & ~std::uint64_t(511);
            if (cut > offset) r.bytes = m_real->WriteAt(offset, data, std::size_t(cut - offset)).bytes;
        }
        return r;
    }
    EIoError SetLength(std::uint64_t length) override {
        if (length > m_real->Length()) {
            std::size_t one = 1;
            const EIoError e = m_fs.OnWrite(one);
            if (e != EIoError::Ok) return e == EIoError::Short ? EIoError::Other : e;
        }
        return m_real->SetLength(length);
    }
    // Copied bytes are read and written here, so every fault of WriteAt strikes them too.
    SIoResult CopyRangeFrom(CFileHandle& source, std::uint64_t sourceOffset, std::uint64_t offset,
                            std::uint64_t size) override {
        return CopyByReadWrite(source, sourceOffset, offset, size);
    }
    EIoError Sync() override { return m_real->Sync(); }
    std::uint64_t Length() const override { return m_real->Length(); }
    bool IsWritable() const override { return m_real->IsWritable(); }

private:
    std::unique_ptr<CFileHandle> m_real;
    CFaultyFileSystem& m_fs;
};

}  // namespace

std::unique_ptr<CFileHandle> CFaultyFileSystem::OpenExclusive(const QString& path, EOpenMode mode, EIoError* error) {
    auto real = Inner().OpenExclusive(path, mode, error);
    if (!real) return nullptr;
    return std::make_unique<CFaultyHandle>(std::move(real), *this);
}

std::unique_ptr<CFileHandle> CFaultyFileSystem::Open(const QString& path, EOpenMode mode, EIoError* error) {
    auto real = Inner().Open(path, mode, error);
    if (!real) return nullptr;
    return std::make_unique<CFaultyHandle>(std::move(real), *this);
}
