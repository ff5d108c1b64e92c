/*
 * Forwards each file-system call unchanged to the wrapped file system held in m_inner, returning
 * its handles, status and errors as they are, so a derived wrapper only needs to override the
 * calls it alters.
 */
#include "core/store/filesystemwrapper.h"

// The inner file system's handle is returned unwrapped, so reads and writes through it bypass this
// wrapper.
std::unique_ptr<CFileHandle> CFileSystemWrapper::OpenExclusive(const QString& path, EOpenMode mode,
                                                               EIoError* error) {
    return m_inner.OpenExclusive(path, mode, error);
}

std::unique_ptr<CFileHandle> CFileSystemWrapper::Open(const QString& path, EOpenMode mode,
                                                      EIoError* error) {
    return m_inner.Open(path, mode, error);
}

EIoError CFileSystemWrapper::Remove(const QString& path) { return m_inner.Remove(path); }

EIoError CFileSystemWrapper::Rename(const QString& from, const QString& to) {
    return m_inner.Rename(from, to);
}

SFileStatus CFileSystemWrapper::Status(const QString& path) { return m_inner.Status(path); }

EIoError CFileSystemWrapper::SyncFolder(const QString& folder) {
    return m_inner.SyncFolder(folder);
}
