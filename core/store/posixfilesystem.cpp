#include "core/store/posixfilesystem.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <system_error>
#include <thread>

namespace {

// Errors of copy_file_range that say the kernel cannot copy between these two files (other
// file systems, a kernel without the call, special files): the bytes go through us instead.
bool CopyUnsupported(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ||
           err == EBADF;
}

// Block sharing works on whole blocks of the file system; smaller ranges are not worth the call.
constexpr std::uint64_t kCloneBlock = 4096;
constexpr std::uint64_t kCloneMinimum = std::uint64_t(1) << 20;
// The most copy_file_range is asked for at once (the kernel moves at most about 2 GB a call).
constexpr std::uint64_t kKernelCopyMax = std::uint64_t(1) << 30;

class CPosixFileHandle : public CFileHandle {
public:
    CPosixFileHandle(int fd, bool writable) : m_fd(fd), m_writable(writable) {}
    ~CPosixFileHandle() override {
        if (m_fd >= 0) ::close(m_fd);
    }

    SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        SIoResult r;
        auto* p = static_cast<char*>(buffer);
        while (r.bytes < size) {
            const ssize_t n = ::pread(m_fd, p + r.bytes, size - r.bytes, static_cast<off_t>(offset + r.bytes));
            if (n < 0) {
                if (errno == EINTR) continue;
                r.error = CPosixFileSystem::FromErrno(errno);
                return r;
            }
            if (n == 0) {
                r.error = EIoError::Short;
                return r;
            }
            r.bytes += static_cast<std::size_t>(n);
        }
        return r;
    }

    SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        SIoResult r;
        if (!m_writable) {
            r.error = EIoError::ReadOnly;
            return r;
        }
        const auto* p = static_cast<const char*>(data);
        while (r.bytes < size) {
            const ssize_t n = ::pwrite(m_fd, p + r.bytes, size - r.bytes, static_cast<off_t>(offset + r.bytes));
            if (n < 0) {
                if (errno == EINTR) continue;
                r.error = CPosixFileSystem::FromErrno(errno);
                return r;
            }
            if (n == 0) {
                r.error = EIoError::Short;
                return r;
            }
            r.bytes += static_cast<std::size_t>(n);
        }
        return r;
    }

    EIoError SetLength(std::uint64_t length) override {
        if (!m_writable) return EIoError::ReadOnly;
        const std::uint64_t old = Length();
        if (length > old) {
            // Reserve the space now so that a full disk shows here and not at a later write.
            const int rc = ::posix_fallocate(m_fd, static_cast<off_t>(old), static_cast<off_t>(length - old));
            if (rc == 0) return EIoError::Ok;
            if (rc == ENOSPC || rc == EFBIG) {
                if (::ftruncate(m_fd, static_cast<off_t>(old)) != 0) return EIoError::Other;
                return EIoError::DiskFull;
            }
            // File systems without fallocate: extend sparsely.
        }
        if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) return CPosixFileSystem::FromErrno(errno);
        return EIoError::Ok;
    }

    EIoError Sync() override {
        if (::fsync(m_fd) != 0) return CPosixFileSystem::FromErrno(errno);
        return EIoError::Ok;
    }

    void StartWriteBack(std::uint64_t offset, std::uint64_t size) override {
        // Errors show at the next fsync, which is what makes the bytes durable.
        if (m_writable && size > 0)
            (void)::sync_file_range(m_fd, static_cast<off_t>(offset), static_cast<off_t>(size),
                                    SYNC_FILE_RANGE_WRITE);
    }

    std::uint64_t Length() const override {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) return 0;
        return static_cast<std::uint64_t>(st.st_size);
    }

    bool IsWritable() const override { return m_writable; }

    SIoResult CopyRangeFrom(CFileHandle& source, std::uint64_t sourceOffset, std::uint64_t offset,
                            std::uint64_t size) override {
        if (!m_writable) return {0, EIoError::ReadOnly};
        auto* from = dynamic_cast<CPosixFileHandle*>(&source);
        if (!from) return CopyByReadWrite(source, sourceOffset, offset, size);
        SIoResult r;
        r.bytes = std::size_t(Clone(*from, sourceOffset, offset, size));
        while (r.bytes < size) {
            loff_t in = loff_t(sourceOffset + r.bytes);
            loff_t out = loff_t(offset + r.bytes);
            const std::size_t want = std::size_t(std::min<std::uint64_t>(size - r.bytes, kKernelCopyMax));
            const ssize_t n = ::copy_file_range(from->m_fd, &in, m_fd, &out, want, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (CopyUnsupported(errno)) {
                    const SIoResult rest = CopyByReadWrite(source, sourceOffset + r.bytes,
                                                           offset + r.bytes, size - r.bytes);
                    r.bytes += rest.bytes;
                    r.error = rest.error;
                    return r;
                }
                r.error = CPosixFileSystem::FromErrno(errno);
                return r;
            }
            if (n == 0) {  // the source ended
                r.error = EIoError::Short;
                return r;
            }
            r.bytes += std::size_t(n);
        }
        return r;
    }

private:
    // Shares the whole file-system blocks at the start of the range between the two files
    // where the file system can (btrfs, XFS); returns the bytes shared, 0 where it cannot.
    // Source and target offsets must be block-aligned; the length is cut to whole blocks
    // unless the range ends with the source.
    std::uint64_t Clone(CPosixFileHandle& from, std::uint64_t sourceOffset, std::uint64_t offset,
                        std::uint64_t size) {
        if (m_cloneRefused || size < kCloneMinimum || sourceOffset % kCloneBlock != 0 ||
            offset % kCloneBlock != 0)
            return 0;
        const std::uint64_t sourceLength = from.Length();
        if (sourceOffset + size > sourceLength) return 0;
        std::uint64_t length = size - size % kCloneBlock;
        if (sourceOffset + size == sourceLength) length = size;
        // A clone never grows the target past a hole: it must reach the target's current end.
        if (offset > Length()) return 0;
        struct file_clone_range range {};
        range.src_fd = from.m_fd;
        range.src_offset = sourceOffset;
        range.src_length = length;
        range.dest_offset = offset;
        if (::ioctl(m_fd, FICLONERANGE, &range) == 0) return length;
        m_cloneRefused = true;  // this file system shares no blocks: not asked again
        return 0;
    }

    int m_fd;
    bool m_writable;
    bool m_cloneRefused = false;
};

// strerror_r comes in a GNU form (returns the text) and an XSI form (fills the buffer);
// these overloads take either.
[[maybe_unused]] const char* StrErrorResult(const char* text, const char*) { return text; }
[[maybe_unused]] const char* StrErrorResult(int rc, const char* buffer) {
    return rc == 0 ? buffer : "";
}

int ErrnoFor(EIoError error) {
    switch (error) {
        case EIoError::Ok:
            return 0;
        case EIoError::NotFound:
            return ENOENT;
        case EIoError::InUse:
            return EBUSY;
        case EIoError::DiskFull:
            return ENOSPC;
        case EIoError::ReadOnly:
            return EACCES;
        case EIoError::IsFolder:
            return EISDIR;
        case EIoError::Exists:
            return EEXIST;
        case EIoError::Short:
        case EIoError::Other:
            return EIO;
    }
    return EIO;
}

int FlagsFor(CFileSystem::EOpenMode mode) {
    switch (mode) {
        case CFileSystem::EOpenMode::ReadOnly:
            return O_RDONLY;
        case CFileSystem::EOpenMode::ReadWrite:
            return O_RDWR;
        case CFileSystem::EOpenMode::CreateTruncate:
            return O_RDWR | O_CREAT | O_TRUNC;
        case CFileSystem::EOpenMode::CreateNew:
            return O_RDWR | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

std::unique_ptr<CFileHandle> OpenFile(const QString& path, CFileSystem::EOpenMode mode, bool exclusive,
                                      EIoError* error) {
    EIoError dummy;
    EIoError& err = error ? *error : dummy;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        err = EIoError::IsFolder;
        return nullptr;
    }
    int flags = FlagsFor(mode) | O_CLOEXEC;
    // Lock before truncating, so that creating over a store in use does not destroy it.
    const bool truncate = (flags & O_TRUNC) != 0;
    flags &= ~O_TRUNC;
    const int fd = ::open(native.constData(), flags, 0644);
    if (fd < 0) {
        err = CPosixFileSystem::FromErrno(errno);
        return nullptr;
    }
    // Readers share the lock with each other; a writer holds it alone.
    const int lock = mode == CFileSystem::EOpenMode::ReadOnly ? LOCK_SH : LOCK_EX;
    if (exclusive && ::flock(fd, lock | LOCK_NB) != 0) {
        err = errno == EWOULDBLOCK ? EIoError::InUse : CPosixFileSystem::FromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        err = CPosixFileSystem::FromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    err = EIoError::Ok;
    return std::make_unique<CPosixFileHandle>(fd, mode != CFileSystem::EOpenMode::ReadOnly);
}

}  // namespace

EIoError CPosixFileSystem::FromErrno(int err) {
    switch (err) {
        case 0:
            return EIoError::Ok;
        case ENOENT:
        case ENOTDIR:
            return EIoError::NotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return EIoError::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return EIoError::ReadOnly;
        case EWOULDBLOCK:
        case ETXTBSY:
            return EIoError::InUse;
        case EISDIR:
            return EIoError::IsFolder;
        case EEXIST:
            return EIoError::Exists;
        default:
            return EIoError::Other;
    }
}

std::unique_ptr<CFileHandle> CPosixFileSystem::OpenExclusive(const QString& path, EOpenMode mode, EIoError* error) {
    return OpenFile(path, mode, true, error);
}

std::unique_ptr<CFileHandle> CPosixFileSystem::Open(const QString& path, EOpenMode mode, EIoError* error) {
    return OpenFile(path, mode, false, error);
}

EIoError CPosixFileSystem::Remove(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) return FromErrno(errno);
    return EIoError::Ok;
}

EIoError CPosixFileSystem::Rename(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return FromErrno(errno);
    return EIoError::Ok;
}

SFileStatus CPosixFileSystem::Status(const QString& path) {
    SFileStatus s;
    const QByteArray native = QFile::encodeName(path);
    struct statx stx {};
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) return s;
    s.exists = true;
    s.isFolder = S_ISDIR(stx.stx_mode);
    s.size = stx.stx_size;
    s.modified = stx.stx_mtime.tv_sec;
    s.accessed = stx.stx_atime.tv_sec;
    s.created = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec;
    // A file without write permission bits is read-only even for root, who passes access().
    s.writable = ::access(native.constData(), W_OK) == 0 && (stx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    std::uint8_t attrs = 0;
    if (!(stx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attrs |= 0x01;  // read-only
    if (s.isFolder) attrs |= 0x10;
    else attrs |= 0x20;  // archive, as Windows marks every new or changed file
    s.attributes = attrs;
    return s;
}

EIoError CPosixFileSystem::SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    return rc == 0 ? EIoError::Ok : FromErrno(err);
}

void CPosixFileSystem::CloseReplaced(std::unique_ptr<CFileHandle> handle) {
    if (!handle) return;
    // Nothing waits for it: the file has no name left, and no one else can reach it. A
    // thread that cannot start leaves the close to this one.
    try {
        std::thread([h = std::move(handle)]() mutable { h.reset(); }).detach();
    } catch (const std::system_error&) {
    }
}

QString CFileSystem::ErrorText(EIoError error) {
    const int code = ErrnoFor(error);
    if (code == 0) return {};
    char buffer[256] = {};
    return QString::fromLocal8Bit(StrErrorResult(::strerror_r(code, buffer, sizeof buffer), buffer));
}

CFileSystem& CFileSystem::Native() {
    static CPosixFileSystem fs;
    return fs;
}
