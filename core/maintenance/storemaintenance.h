// CStoreMaintenance: the whole-store rewrites and the clean-up of temporary files.
//
// CompactStore rewrites the store without its free records; RebuildCompressed rewrites it
// the same way and compresses every attachment that is not yet compressed (except ZIP and
// LZH archives), as needed after the migration of an old store. Both build the new store
// in "lumvan.tmp" beside the store file (CTemporaryStore), copying records as ciphertext
// wherever they stay unchanged, and put it in the place of the store file only when it is
// complete, synced and verified, by one rename. A rebuild reads the attachments it
// compresses in large reads and compresses them on all cores (CBulkRecordReader), writing
// the records in file order. Every message, the progress window and its
// cancel button go through the UI port. RemoveTemporaryFiles deletes the files made when
// attachments were opened in other programs.
//
// Contract on failure: the result says done, failed or cancelled; after a failure or a
// cancel the store file is byte for byte as it was and no temporary file is left. The
// operations show their own messages: 167 (the new store could not be written), 123 (full
// disk), 226 (size limit), 166 (the store could not be read), 142 (a store header inside
// the store), 125 (compression failed), 196 (memory) and 217 (cancelled).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class CDiaryStore;
class CFileSystem;
class CUiPort;

// The result of a maintenance operation; the numbers are those the callers test.
enum class EMaintenanceResult { Failed = 0, Done = 1, Cancelled = 2 };

class CStoreMaintenance {
public:
    // Compacts the store `store` (open read-write on the store file): the new file holds
    // its header (password and store-wide settings unchanged) and every record of kinds 1
    // to 7 in file order, as they stand, and nothing else. `store` is closed for the
    // replacement and reopened on the store path before returning, in every outcome; if
    // it cannot be reopened it is left closed. While it runs, the store's messages go to
    // `ui` too. The progress window is titled with text StrId::Compacting.
    [[nodiscard]] static EMaintenanceResult CompactStore(CDiaryStore& store, CUiPort& ui);
    // The same on a store file that is not open: opened with `storeKey` (the application
    // key when empty) through `fs` (the native file system when null), compacted and
    // closed again. A file that cannot be opened (in use, missing) gives message
    // StrId::StoreWriteFailed.
    [[nodiscard]] static EMaintenanceResult CompactStore(const QString& storePath, CUiPort& ui,
                                                         CFileSystem* fs = nullptr,
                                                         const QByteArray& storeKey = QByteArray());

    // Rewrites the store as CompactStore does, and compresses with zlib every attachment
    // record whose data is stored as it is, unless its name ends in ".zip" or ".lzh" (any
    // case): the record keeps its header and name bytes and gets byte 72 = 1, the stored
    // size at 80 and its new length. Entry, plain-text, rich-text, sticky-note,
    // weather-list and thumbnail records and compressed or exempt attachments are copied
    // unchanged; free records are dropped. An attachment whose declared size does not fit
    // its record is damage: the rebuild stops with message 142 and the store stays as it
    // was (CStoreRepair rescues the rest). Progress title: text
    // StrId::CompressingAttachments. Open, close and reopen as CompactStore.
    [[nodiscard]] static EMaintenanceResult RebuildCompressed(CDiaryStore& store, CUiPort& ui);
    [[nodiscard]] static EMaintenanceResult RebuildCompressed(
        const QString& storePath, CUiPort& ui, CFileSystem* fs = nullptr,
        const QByteArray& storeKey = QByteArray());

    // Deletes the temporary files made for attachments opened in other programs. A file
    // that is gone already is skipped; a read-only one is made writable first. When a file
    // cannot be deleted, `askRetry` (given the file's name without folder) decides: true
    // tries again, false leaves it. Returns the files left behind.
    static QStringList RemoveTemporaryFiles(
        const QStringList& files, CFileSystem& fs,
        const std::function<bool(const QString& fileName)>& askRetry);

    // Whether an attachment named `name` is stored compressed: every file but ZIP and LZH
    // archives.
    static bool ShouldCompress(const QString& name);

private:
    enum class EMode { Compact, Rebuild };
    static EMaintenanceResult Rewrite(CDiaryStore& store, CUiPort& ui, EMode mode);
    static EMaintenanceResult RewriteFile(const QString& storePath, CUiPort& ui, CFileSystem* fs,
                                          const QByteArray& storeKey, EMode mode);
};
