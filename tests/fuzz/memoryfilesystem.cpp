/*
 * Each path maps to a shared SFile, and every open hands out a CMemoryHandle holding that same
 * SFile. Writes through one handle are therefore seen by other handles and by Get, and a handle
 * keeps its bytes after Remove or Rename drops the path. Lock state is counted in the SFile:
 * OpenFile adds a reader or sets the writer flag, and the handle's destructor undoes exactly what
 * that open took. WriteAt and SetLength cap every size at kMaxFileBytes.
 */
#include "tests/fuzz/memoryfilesystem.h"

#include <algorithm>
#include <cstring>

namespace {

class CMemoryHandle : public CFileHandle {
public:
    CMemoryHandle(std::shared_ptr<CMemoryFileSystem::SFile> file, bool writable, bool shared,
                  bool exclusive)
        : m_file(std::move(file)), m_writable(writable), m_shared(shared), m_exclusive(exclusive) {}
    ~CMemoryHandle() override {
        if (m_shared) --m_file->readers;
        if (m_exclusive) m_file->writer = false;
    }

    // Copies only what lies between offset and the end, and reading at or past the end copies
    // nothing. Any read shorter than size reports Short together with the count. A 10-byte file
    // read at offset 8 for 4 bytes gives 2 bytes and Short.
    SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        SIoResult r;
        const auto length = std::uint64_t(m_file->bytes.size());
        if (offset < length) {
            r.bytes = std::size_t(std::min<std::uint64_t>(size, length - offset));
            std::memcpy(buffer, m_file->bytes.constData() + offset, r.bytes);
        }
        if (r.bytes < size) r.error = EIoError::Short;
        return r;
    }

    SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        SIoResult r;
        if (!m_writable) {
            r.error = EIoError::ReadOnly;
            return r;
        }
        // Compares size with the room left after offset rather than adding the two, so the test
        // cannot wrap around. An offset of kMaxFileBytes - 1 with size 2 gives DiskFull.
        if (offset > CMemoryFileSystem::kMaxFileBytes ||
            size > CMemoryFileSystem::kMaxFileBytes - offset) {
            r.error = EIoError::DiskFull;
            return r;
        }
        // Writing past the end fills the gap with zeros. A 4-byte file written with 2 bytes at
        // offset 10 becomes 12 bytes long, with bytes 4 to 9 zero.
        if (offset + size > std::uint64_t(m_file->bytes.size()))
            m_file->bytes.resize(qsizetype(offset + size), '\0');
        std::memcpy(m_file->bytes.data() + offset, data, size);
        r.bytes = size;
        return r;
    }

    EIoError SetLength(std::uint64_t length) override {
        if (!m_writable) return EIoError::ReadOnly;
        if (length > CMemoryFileSystem::kMaxFileBytes) return EIoError::DiskFull;
        // Both shrinks and extends the file, filling any new bytes with zeros.
        m_file->bytes.resize(qsizetype(length), '\0');
        return EIoError::Ok;
    }

    EIoError Sync() override { return EIoError::Ok; }
    std::uint64_t Length() const override { return std::uint64_t(m_file->bytes.size()); }
    bool IsWritable() const override { return m_writable; }

private:
    std::shared_ptr<CMemoryFileSystem::SFile> m_file;
    bool m_writable;
    // Which lock this handle took, so the destructor releases only that one. An open without a
    // lock leaves both flags false.
    bool m_shared;
    bool m_exclusive;
};

}  // namespace

void CMemoryFileSystem::Put(const QString& path, const QByteArray& bytes) {
    auto& file = m_files[path];
    if (!file) file = std::make_shared<SFile>();
    file->bytes = bytes;
}

std::optional<QByteArray> CMemoryFileSystem::Get(const QString& path) const {
    const auto it = m_files.find(path);
    if (it == m_files.end()) return std::nullopt;
    return it->second->bytes;
}

// A path is a folder when some file's key starts with the path plus '/'. Keys with that prefix
// sort together, and the first key not below the prefix is the only one that needs checking. For
// "/mem/store" the key "/mem/store/lumvan.dat" matches.
bool CMemoryFileSystem::IsFolder(const QString& path) const {
    if (path == QStringView(kRoot)) return true;
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    const auto it = m_files.lower_bound(prefix);
    return it != m_files.end() && it->first.startsWith(prefix);
}

std::unique_ptr<CFileHandle> CMemoryFileSystem::OpenFile(const QString& path, EOpenMode mode,
                                                         bool lock, EIoError* error) {
    // Lets callers pass a null error pointer.
    EIoError dummy;
    EIoError& err = error ? *error : dummy;
    if (IsFolder(path)) {
        err = EIoError::IsFolder;
        return nullptr;
    }
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        // ReadOnly and ReadWrite need an existing file. Other modes create an empty one, and
        // CreateNew refuses a file that already exists.
        if (mode == EOpenMode::ReadOnly || mode == EOpenMode::ReadWrite) {
            err = EIoError::NotFound;
            return nullptr;
        }
        it = m_files.emplace(path, std::make_shared<SFile>()).first;
    } else if (mode == EOpenMode::CreateNew) {
        err = EIoError::Exists;
        return nullptr;
    }
    SFile& file = *it->second;
    const bool writable = mode != EOpenMode::ReadOnly;
    // A locked open fails while a writer holds the file, and a writable locked open also fails
    // while any reader does. Opens without a lock skip this check and count nowhere.
    if (lock && (file.writer || (writable && file.readers > 0))) {
        err = EIoError::InUse;
        return nullptr;
    }
    // Truncation comes after the lock test, so a refused open leaves the bytes as they were.
    if (mode == EOpenMode::CreateTruncate) file.bytes.clear();
    const bool shared = lock && !writable;
    const bool exclusive = lock && writable;
    if (shared) ++file.readers;
    if (exclusive) file.writer = true;
    err = EIoError::Ok;
    return std::make_unique<CMemoryHandle>(it->second, writable, shared, exclusive);
}

std::unique_ptr<CFileHandle> CMemoryFileSystem::OpenExclusive(const QString& path,
                                                              EOpenMode mode, EIoError* error) {
    return OpenFile(path, mode, true, error);
}

std::unique_ptr<CFileHandle> CMemoryFileSystem::Open(const QString& path, EOpenMode mode,
                                                     EIoError* error) {
    return OpenFile(path, mode, false, error);
}

EIoError CMemoryFileSystem::Remove(const QString& path) {
    return m_files.erase(path) ? EIoError::Ok : EIoError::NotFound;
}

// Moves the shared SFile itself, so open handles keep working. A file already at the destination
// is replaced.
EIoError CMemoryFileSystem::Rename(const QString& from, const QString& to) {
    const auto it = m_files.find(from);
    if (it == m_files.end()) return EIoError::NotFound;
    if (IsFolder(to)) return EIoError::IsFolder;
    std::shared_ptr<SFile> file = it->second;
    m_files.erase(it);
    m_files[to] = std::move(file);
    return EIoError::Ok;
}

// A folder reports only that it exists, is a folder and is writable. A file gets its size and
// fixed times and attributes, so results never vary between runs.
SFileStatus CMemoryFileSystem::Status(const QString& path) {
    SFileStatus status;
    if (IsFolder(path)) {
        status.exists = status.isFolder = status.writable = true;
        return status;
    }
    const auto it = m_files.find(path);
    if (it == m_files.end()) return status;
    status.exists = true;
    status.writable = true;
    status.size = std::uint64_t(it->second->bytes.size());
    status.created = status.modified = status.accessed = 1'000'000'000;
    status.attributes = 0x20;
    return status;
}

EIoError CMemoryFileSystem::SyncFolder(const QString&) { return EIoError::Ok; }
