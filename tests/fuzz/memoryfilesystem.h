// CMemoryFileSystem: a file system held in memory, for the fuzz targets.
//
// Files are byte arrays keyed by their path; a folder is any path some file lies under (and
// the root "/mem"). Locks behave as the real file system's do: a writer holds a file alone,
// readers share it. No file may grow past kMaxFileBytes (the disk is then full), so a
// store whose header declares an absurd size can never make a target take memory without
// bound. Nothing is ever written to the disk, so a target runs tens of thousands of times
// a second.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "core/store/filesystem.h"

class CMemoryFileSystem : public CFileSystem {
public:
    static constexpr std::uint64_t kMaxFileBytes = 32ull << 20;
    static constexpr char16_t kRoot[] = u"/mem";

    // Makes `path` hold `bytes` (replacing what it held).
    void Put(const QString& path, const QByteArray& bytes);
    // What `path` holds, or nothing.
    std::optional<QByteArray> Get(const QString& path) const;
    std::size_t FileCount() const { return m_files.size(); }

    [[nodiscard]] std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode,
                                                             EIoError* error) override;
    [[nodiscard]] std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode,
                                                    EIoError* error) override;
    [[nodiscard]] EIoError Remove(const QString& path) override;
    [[nodiscard]] EIoError Rename(const QString& from, const QString& to) override;
    [[nodiscard]] SFileStatus Status(const QString& path) override;
    [[nodiscard]] EIoError SyncFolder(const QString& folder) override;

    struct SFile {
        QByteArray bytes;
        int readers = 0;      // handles holding a shared lock
        bool writer = false;  // a handle holds the lock alone
    };

private:
    std::unique_ptr<CFileHandle> OpenFile(const QString& path, EOpenMode mode, bool lock,
                                          EIoError* error);
    bool IsFolder(const QString& path) const;

    std::map<QString, std::shared_ptr<SFile>> m_files;
};
