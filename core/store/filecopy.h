// CFileCopy: copies one file over another, with progress and cancel, safely.
//
// The copy moves the source file to file (CFileHandle::CopyRangeFrom: in the kernel where
// it can), a chunk (ChunkFor) at a time, to a temporary file beside the target (the
// target's name + ".lvpart", which no store, backup, settings or temporary file of the
// program ends with). Once all bytes are written and
// synced, the temporary file replaces the target in one rename and the folder is synced, so
// at every moment the target is either the old file, whole, or the new one, whole. Backups
// ("LumVan42.dat" to "LumVan42(水).backup") and restores from a backup use it.
//
// With a progress title the copy opens the port's progress window, pumps 0 before the first
// chunk and done x 100 / total after each chunk (0 and 100 for an empty file) and closes it in
// every outcome; a pump that asks to cancel stops the copy and shows text StrId::Aborted.
//
// CopyUnfinished stops once the bytes are in the temporary file and hands back a
// CUnfinishedCopy whose Finish does the rest (sync, rename, folder sync) touching only the
// file system, so it may run on another thread while the user works: until Finish has
// renamed, the target is the old file, whole, whatever happens to the process.
//
// Contract on failure: Failed or Cancelled leave the target as it was, byte for byte, and
// remove the temporary file. A failure is shown as the operating system's text for the error
// (CUiPort::ShowSystemError). Copying a file onto itself fails without touching it, as does
// copying over a folder, over a file without write permission or over a file that another
// opener holds exclusively (a store in use).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/store/filesystem.h"

class CUiPort;

// A copy whose bytes are all in the temporary file; it holds that file and the target's
// lock. Finish makes it durable and puts it in place; dropping it unfinished removes the
// temporary file and leaves the target as it was.
class CUnfinishedCopy {
public:
    ~CUnfinishedCopy();
    CUnfinishedCopy(const CUnfinishedCopy&) = delete;
    CUnfinishedCopy& operator=(const CUnfinishedCopy&) = delete;

    // Copies the bytes still to copy (a copy started by StartCopy), syncs the temporary
    // file, renames it over the target and syncs the folder. Shows nothing (safe on any
    // thread, one at a time); on failure the temporary file is removed and the error
    // returned. Once only.
    [[nodiscard]] EIoError Finish();
    const QString& Target() const { return m_target; }

private:
    friend class CFileCopy;
    friend class CFileCopyRun;
    CUnfinishedCopy(CFileSystem& fs, QString temp, QString target, std::unique_ptr<CFileHandle> out,
                    std::unique_ptr<CFileHandle> targetLock, std::unique_ptr<CFileHandle> in = nullptr);
    void Drop();
    EIoError CopyBytes();

    CFileSystem& m_fs;
    const QString m_temp;
    const QString m_target;
    std::unique_ptr<CFileHandle> m_out;
    std::unique_ptr<CFileHandle> m_targetLock;
    std::unique_ptr<CFileHandle> m_in;  // the source, while its bytes are still to copy
};

class CFileCopy {
public:
    enum class EResult { Copied, Cancelled, Failed };

    static constexpr std::size_t kChunkSize = std::size_t(1) << 20;
    // The bytes copied between two pumps of the progress for a file of `total` bytes:
    // kChunkSize, or the multiple of it nearest above a hundredth of a large file.
    static std::uint64_t ChunkFor(std::uint64_t total);

    [[nodiscard]] static EResult CopyFile(CFileSystem& fs, const QString& source,
                                          const QString& target, CUiPort& ui,
                                          std::optional<int> progressTitleId);
    // CopyFile up to the bytes in the temporary file (progress, cancel and failures as
    // CopyFile shows them). Null unless `result` says Copied.
    // The checks and the reservation of CopyFile (failures shown as CopyFile shows them),
    // no bytes copied: Finish copies them, on any thread. The source is held open, so a
    // source replaced by a rename meanwhile is copied as it was; one written in place is
    // not, so its writer waits for the copy. Null when it failed.
    [[nodiscard]] static std::unique_ptr<CUnfinishedCopy> StartCopy(CFileSystem& fs, const QString& source,
                                                                    const QString& target, CUiPort& ui);
    [[nodiscard]] static std::unique_ptr<CUnfinishedCopy> CopyUnfinished(
        CFileSystem& fs, const QString& source, const QString& target, CUiPort& ui,
        std::optional<int> progressTitleId, EResult* result = nullptr);
    // Finishes `copy` here, showing a failure as CopyFile does.
    [[nodiscard]] static EResult Finish(CUnfinishedCopy& copy, CUiPort& ui);

    // The temporary file a copy to `target` writes before it replaces the target.
    static QString TemporaryPath(const QString& target);
};
