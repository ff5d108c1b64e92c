// CFileCopy: copies one file over another, with progress and cancel, safely.
//
// The copy reads the source in large chunks through a CFileSystem and writes them to a
// temporary file beside the target (the target's name + ".lvpart", which no store, backup,
// settings or temporary file of the program ends with). Once all bytes are written and
// synced, the temporary file replaces the target in one rename and the folder is synced, so
// at every moment the target is either the old file, whole, or the new one, whole. Backups
// ("LumVan42.dat" to "LumVan42(水).backup") and restores from a backup use it.
//
// With a progress title the copy opens the port's progress window, pumps 0 before the first
// chunk and done x 100 / total after each (0 and 100 for an empty file) and closes it in
// every outcome; a pump that asks to cancel stops the copy and shows text StrId::Aborted.
//
// Contract on failure: Failed or Cancelled leave the target as it was, byte for byte, and
// remove the temporary file. A failure is shown as the operating system's text for the error
// (CUiPort::ShowSystemError). Copying a file onto itself fails without touching it, as does
// copying over a folder, over a file without write permission or over a file that another
// opener holds exclusively (a store in use).
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

class CFileSystem;
class CUiPort;

class CFileCopy {
public:
    enum class EResult { Copied, Cancelled, Failed };

    static constexpr std::size_t kChunkSize = std::size_t(1) << 20;

    [[nodiscard]] static EResult CopyFile(CFileSystem& fs, const QString& source,
                                          const QString& target, CUiPort& ui,
                                          std::optional<int> progressTitleId);

    // The temporary file a copy to `target` writes before it replaces the target.
    static QString TemporaryPath(const QString& target);
};
