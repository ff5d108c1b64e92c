// CFileSystem on POSIX: pread/pwrite on file descriptors, exclusive opens by flock.
//
// An exclusive open takes a non-blocking flock(LOCK_EX); another process, or another
// exclusive open in this process, then sees EIoError::InUse, which is how the store file
// stays unshared for the whole run. Errors map errno onto EIoError (ENOSPC -> DiskFull).
#pragma once

#include "core/store/filesystem.h"

class CPosixFileSystem : public CFileSystem {
public:
    std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode, EIoError* error) override;
    std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode, EIoError* error) override;
    EIoError Remove(const QString& path) override;
    EIoError Rename(const QString& from, const QString& to) override;
    SFileStatus Status(const QString& path) override;
    EIoError SyncFolder(const QString& folder) override;
    void CloseReplaced(std::unique_ptr<CFileHandle> handle) override;

    static EIoError FromErrno(int err);
};
