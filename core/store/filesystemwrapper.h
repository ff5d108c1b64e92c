// CFileSystemWrapper: a file system that passes every call on to another one.
//
// A file system that changes one thing about another (refuses some removals, maps one path
// to another, counts or fails writes) derives from it and overrides that one call; every
// other call reaches the wrapped file system unchanged. The wrapped file system must outlive
// the wrapper. Failures are the wrapped file system's, reported as values.
#pragma once

#include "core/store/filesystem.h"

class CFileSystemWrapper : public CFileSystem {
public:
    explicit CFileSystemWrapper(CFileSystem& inner) : m_inner(inner) {}

    CFileSystem& Inner() const { return m_inner; }

    [[nodiscard]] std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode,
                                                             EIoError* error) override;
    [[nodiscard]] std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode,
                                                    EIoError* error) override;
    [[nodiscard]] EIoError Remove(const QString& path) override;
    [[nodiscard]] EIoError Rename(const QString& from, const QString& to) override;
    [[nodiscard]] SFileStatus Status(const QString& path) override;
    [[nodiscard]] EIoError SyncFolder(const QString& folder) override;

private:
    CFileSystem& m_inner;
};
