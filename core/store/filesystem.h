// The store's window onto the file system.
//
// The store never calls the operating system directly: it opens files through a
// CFileSystem and reads and writes them through CFileHandle. The real implementation is
// CPosixFileSystem; tests wrap it to fail the Nth write, report a full disk, cut a write
// short or drop every write after a simulated crash. Every call reports failure as a
// value (EIoError), never by an exception.
//
// CopyRangeFrom moves bytes from one open file to another. The real files let the kernel
// do it (block sharing or an in-kernel copy); every other handle, a wrapper of a real one
// included, copies by its own ReadAt and WriteAt, so whatever a wrapper does to writes it
// does to copied bytes too.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

enum class EIoError {
    Ok = 0,
    NotFound,   // no such file or folder
    InUse,      // another opener holds the file (exclusive lock refused)
    DiskFull,   // no space left on the device
    ReadOnly,   // the file or the handle does not allow writing
    Short,      // fewer bytes than asked were read or written
    IsFolder,   // the path names a folder
    Exists,     // a file that was to be created new exists already
    Other,      // any other failure
};

// Result of a read or a write: the bytes moved and the error (Ok only when all moved).
struct SIoResult {
    std::size_t bytes = 0;
    EIoError error = EIoError::Ok;
    bool Ok() const { return error == EIoError::Ok; }
};

class CFileHandle {
public:
    virtual ~CFileHandle() = default;
    [[nodiscard]] virtual SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
    [[nodiscard]] virtual SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
    [[nodiscard]] virtual EIoError SetLength(std::uint64_t length) = 0;
    [[nodiscard]] virtual EIoError Sync() = 0;
    [[nodiscard]] virtual std::uint64_t Length() const = 0;
    virtual bool IsWritable() const = 0;

    // Copies `size` bytes of `source`, starting at `sourceOffset`, to this file at `offset`.
    // `bytes` says how many arrived; the error is WriteAt's, or Short when the source ended
    // first. Bytes past what arrived may or may not have been written. The ranges must not
    // overlap when source and target are one file.
    [[nodiscard]] virtual SIoResult CopyRangeFrom(CFileHandle& source, std::uint64_t sourceOffset,
                                                  std::uint64_t offset, std::uint64_t size);

    // Starts writing the changed bytes of the range to the disk and returns without waiting:
    // the disk works while the caller goes on writing, and a later Sync has less left to
    // wait for. Only a hint: it makes nothing durable, and a file that cannot do it ignores it.
    virtual void StartWriteBack(std::uint64_t offset, std::uint64_t size) {
        (void)offset;
        (void)size;
    }

    // Bytes moved per read and write by the copy through ReadAt and WriteAt.
    static constexpr std::size_t kCopyChunk = std::size_t(1) << 20;

protected:
    // CopyRangeFrom through source.ReadAt and this->WriteAt, a chunk at a time.
    [[nodiscard]] SIoResult CopyByReadWrite(CFileHandle& source, std::uint64_t sourceOffset,
                                            std::uint64_t offset, std::uint64_t size);
};

struct SFileStatus {
    bool exists = false;
    bool isFolder = false;
    bool writable = false;  // the file lacks no write permission for us
    std::uint64_t size = 0;
    std::int64_t created = 0;   // seconds since 1970 UTC: birth time, else modification time
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
    std::uint8_t attributes = 0;  // Windows-style attribute bits (read-only 0x01, archive 0x20)
};

class CFileSystem {
public:
    enum class EOpenMode {
        ReadOnly,        // open an existing file for reading
        ReadWrite,       // open an existing file for reading and writing
        CreateTruncate,  // create or truncate, reading and writing
        CreateNew,       // create a file that does not exist yet, reading and writing
    };

    virtual ~CFileSystem() = default;

    // Opens `path` under a lock: opened for writing it denies all sharing, so any second
    // locking opener gets EIoError::InUse; opened ReadOnly it shares the lock with other
    // readers and still keeps every writer out (and is refused while a writer holds it).
    [[nodiscard]] virtual std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode,
                                                                     EIoError* error) = 0;
    // Opens `path` without a lock, for plain files that are not stores (attachments, exports).
    [[nodiscard]] virtual std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode,
                                                            EIoError* error) = 0;
    [[nodiscard]] virtual EIoError Remove(const QString& path) = 0;
    // Replaces `to` by `from` in one step (both on the same file system).
    [[nodiscard]] virtual EIoError Rename(const QString& from, const QString& to) = 0;
    [[nodiscard]] virtual SFileStatus Status(const QString& path) = 0;
    // Makes a completed rename in `folder` durable.
    [[nodiscard]] virtual EIoError SyncFolder(const QString& folder) = 0;
    // Closes the last handle of a file that a rename has just replaced. Giving back a large
    // file's blocks happens on its last close and takes a while on some file systems (about
    // 0.3 s per GB on ext4), so the native file system closes it on a thread of its own;
    // any other closes it here and now.
    virtual void CloseReplaced(std::unique_ptr<CFileHandle> handle) { handle.reset(); }

    // The process-wide real file system.
    static CFileSystem& Native();
    // The operating system's own text for an error (strerror of the errno it stands for:
    // Short and Other read as an I/O error), in the locale's language; empty for Ok.
    static QString ErrorText(EIoError error);
};
