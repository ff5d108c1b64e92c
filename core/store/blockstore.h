// CBlockStore: the block layer of the store file.
//
// It owns the open store file (opened exclusively for the whole time it is open, through a
// CZQFile that guards block 0), the Blowfish key schedule, a copy of the store header and
// the index of every record header. It reads and writes enciphered 128-byte blocks, walks
// the chain of records, allocates space (first fit with coalescing of free records), grows
// the file, writes whole records and frees them. It knows the record header and the header
// block, not what any record kind holds: that is CDiaryStore's, built on this class.
//
// Contract on failure: every operation returns a value that says whether it worked (false,
// 0 for "no position", or an empty optional); nothing throws. Messages go through the UI
// port: StrId::DiskFull when the file cannot grow for a full disk, StrId::StoreTooLarge when
// a write would take the file past its size limit (and from then on IsStoreFull). A failed
// write never leaves a record chain that a walk cannot follow: new space is claimed under
// free record headers and a record's own header is written last. Only the header writes of
// the store may touch block 0. A store opened read-only, or closed, writes nothing and
// reports failure.
//
// The same holds after a power cut, when any sector written since the last sync may be lost:
// with ordered writes (the default) a claim that joins several free records first makes the
// joined free header durable before anything is written inside it; the free header after a
// claim and the record's data are synced before the record's own header is written; a grow
// syncs its free record before the header counts it; and CommitReplacement syncs the new
// records before it frees the old ones and syncs the frees. One sector (four blocks) is the
// unit the disk writes whole, so a record's first block is never torn.
//
// A file longer than its block count is looked at when it is opened: the free tail an
// interrupted grow leaves (zero bytes, or one free record over exactly those blocks) is
// cut off again; anything else there means the count is damaged, and the store is invalid
// and never grows, so no write can cut off records it does not account for. The walk
// checks each record's length against what its kind allows (RecordLengthFits), so every
// walk-based verdict (validation, counting, export, compaction) agrees, and a store header
// past block 0 or a record longer than its kind allows makes the store invalid. Records
// are written only when they fit those rules themselves.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/store/blowfishcipher.h"
#include "core/store/recordindex.h"
#include "core/store/storeformat.h"
#include "core/store/zqfile.h"

class CFileSystem;
class CUiPort;

class CBlockStore {
public:
    enum EOpenResult { kOpened = 0, kInUse = 1, kOpenFailed = 2 };

    // `ui` receives the store's messages; `fs` is the file system (the native one when null).
    explicit CBlockStore(CUiPort* ui = nullptr, CFileSystem* fs = nullptr);
    ~CBlockStore();
    CBlockStore(const CBlockStore&) = delete;
    CBlockStore& operator=(const CBlockStore&) = delete;

    void SetUiPort(CUiPort* ui) { m_ui = ui; }
    // The port the store reports through; a silent one when none was given.
    CUiPort& Ui() const;
    CFileSystem& FileSystem() const { return *m_fs; }

    // ---- The file --------------------------------------------------------------------------
    void SetStoreKey(const QByteArray& key);
    const QByteArray& StoreKey() const { return m_key; }
    const QString& Path() const { return m_path; }

    // The attachment layout the walk expects; set before OpenStore. Only the old-version
    // migration reads stores of the layout with ANSI attachment names.
    void SetRecordLayout(StoreFormat::ERecordLayout layout) { m_layout = layout; }
    // Opens `path` exclusively; read-only when asked or when the file is not writable.
    // Loads the header and builds the record index. Returns EOpenResult.
    [[nodiscard]] int OpenStore(const QString& path, bool readOnlyWanted = false);
    // Called by the walk of the next OpenStore (and only that one) for every record it puts
    // in the index, in file order, with the enciphered bytes the walk has read along: `raw`
    // holds `rawBytes` bytes from the record's first block, and the record may go on past
    // them. So a pass over the whole store can start while the store is still being opened;
    // what it gets is only good when the open then finds the store valid (the walk may
    // still fail further on). The listener must not throw; it is dropped after that open.
    using WalkListener = std::function<void(std::uint64_t block, const SIndexEntry& entry,
                                            const char* raw, std::size_t rawBytes)>;
    void ListenToNextOpenWalk(WalkListener listener) { m_openWalkListener = std::move(listener); }
    // Magic "LumVane" and an unbroken chain of records of known kinds ending on the block count.
    [[nodiscard]] bool ValidateStore();
    void CloseStore();
    // CloseStore, but the file handle is given to the caller instead of being closed: a
    // replacement of the store file keeps the old file open until its rename is done.
    [[nodiscard]] std::unique_ptr<CFileHandle> CloseStoreKeepingFile();
    // The open store file has been renamed to `path` (by the caller, in one step).
    void FileRenamed(const QString& path) { m_path = path; }
    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsReadOnly() const { return m_readOnly; }
    std::uint64_t BlockCount() const { return m_blockCount; }
    // Flushes the file to the disk.
    [[nodiscard]] bool Sync();
    // Whether writes are ordered for a power cut (see above; on by default). A copy that
    // becomes the store only by a rename after its final Sync (a merge working on a copy)
    // turns it off: nothing written to it counts before that Sync, so it needs no order.
    void SetOrderedWrites(bool on) { m_ordered = on; }
    // `gate` is called once, before the first write to the store file of this open or a
    // later one: a copy of the file being made elsewhere (the background backup) finishes
    // before its bytes change.
    void SetWriteGate(std::function<void()> gate) { m_writeGate = std::move(gate); }
    // A bulk write (an import) of many records: until EndBulkWrite the file grows by at
    // least `growthBlocks` at a time, and a finished change is not synced on its own (the
    // syncs that order each change stay, so a power cut still leaves a valid store holding
    // what was synced), and what is written goes to the disk a piece at a time while the
    // writing goes on. EndBulkWrite gives the free blocks at the end of the file back and
    // syncs; false when that failed.
    static constexpr std::uint64_t kBulkGrowthBytes = 16ull << 20;
    void BeginBulkWrite(std::uint64_t growthBlocks = kBulkGrowthBytes / StoreFormat::kBlockSize);
    [[nodiscard]] bool EndBulkWrite();
    bool OrderedWrites() const { return m_ordered; }
    // Removes what a killed whole-store operation left beside this store: "lumvan.tmp"
    // (compaction, rebuild), "<name>.mtemp" (merge, migration) and "<file>.lvpart" (a
    // copy over the store). Only while this store is open for writing, so its lock is
    // held, and only files no other opener holds. Returns how many were removed.
    int RemoveStaleTemporaries();
    // The files RemoveStaleTemporaries looks for beside the store at `storePath`.
    static QStringList StaleTemporaryPaths(const QString& storePath);

    // ---- Blocks, record headers and the store header --------------------------------------
    [[nodiscard]] bool ReadStoreHeader(QByteArray& header) const;
    // Writes block 0 (deciphered `header`, one block long) and keeps it as CachedHeader.
    [[nodiscard]] bool WriteStoreHeader(const QByteArray& header);
    const QByteArray& CachedHeader() const { return m_header; }
    [[nodiscard]] bool ReadRecordHeader(std::uint64_t block,
                                        StoreFormat::SRecordHeader& header) const;
    [[nodiscard]] bool WriteRecordHeader(std::uint64_t block,
                                         const StoreFormat::SRecordHeader& header);
    [[nodiscard]] bool ReadBlocks(std::uint64_t block, std::uint64_t count, QByteArray& out) const;
    [[nodiscard]] bool WriteBlocks(std::uint64_t block, const QByteArray& image);
    // Raw enciphered bytes of whole blocks, for moving records between stores unchanged.
    [[nodiscard]] bool ReadRawBlocks(std::uint64_t block, std::uint64_t count,
                                     QByteArray& out) const;
    // The same bytes copied straight into `target` at `offset` (CFileHandle::CopyRangeFrom:
    // in the kernel where it can), without passing through memory here.
    [[nodiscard]] SIoResult CopyRawBlocksTo(std::uint64_t block, std::uint64_t count,
                                            CFileHandle& target, std::uint64_t offset) const;

    // ---- Read window -----------------------------------------------------------------------
    // Reads the raw blocks [block, block + count) in one call and keeps them: until the window
    // is replaced or dropped, ReadRecordHeader, ReadBlocks and ReadRawBlocks of blocks wholly
    // inside it are served from memory. They give what the file would give: the file is
    // opened exclusively and every change to it (a write, a grow, open, close) drops the
    // window. Reads not wholly inside it go to the file as before. For a walk that reads many
    // small records lying close together (CReadWindows plans the runs). False, and no window,
    // when the blocks cannot be read. Like every read of the store, only from the thread that
    // reads it (worker threads of the bulk passes get bytes, never the store).
    [[nodiscard]] bool SetReadWindow(std::uint64_t block, std::uint64_t count) const;
    void DropReadWindow() const;

    // ---- Space and records ------------------------------------------------------------------
    // First fit with coalescing; 0 when no free run is long enough.
    [[nodiscard]] std::uint64_t AllocateBlocks(std::uint64_t n);
    // Extends the file to `newCount` blocks; returns the first new block, 0 on failure.
    // A full disk is reported (StrId::DiskFull) unless `quietWhenFull`.
    [[nodiscard]] std::uint64_t GrowStore(std::uint64_t newCount, bool quietWhenFull = false);
    // Writes a complete record image (its first 24 bytes a filled-in record header).
    [[nodiscard]] bool WriteRecord(const QByteArray& image, std::uint64_t* position = nullptr);
    // The same, enciphering the image in place instead of copying it.
    [[nodiscard]] bool WriteRecord(QByteArray&& image, std::uint64_t* position = nullptr);
    // Writes a record of another store with the same key as it stands, without deciphering.
    [[nodiscard]] bool WriteRawRecord(const QByteArray& cipherImage,
                                      const StoreFormat::SRecordHeader& header,
                                      std::uint64_t* position = nullptr);
    // WriteRawRecord of the record at `sourcePosition` of `source` (same key, open), its
    // bytes copied file to file. `header` is that record's header, `number` its attachment
    // or thumbnail number.
    [[nodiscard]] bool CopyRawRecord(const CBlockStore& source, std::uint64_t sourcePosition,
                                     const StoreFormat::SRecordHeader& header,
                                     std::uint32_t number, std::uint64_t* position = nullptr);
    // Replaces the record at `position` by a copy of it whose first blocks are `head`
    // (deciphered, whole blocks, its first 24 bytes the record's unchanged header) and whose
    // other blocks are copied as they stand, file to file without deciphering. The copy is
    // written as a new record would be and the old record freed after it (CommitReplacement),
    // so a power cut leaves the old record, the new one, or both, never a mixture of the two
    // within one record. On failure the store holds the old record alone.
    [[nodiscard]] bool ReplaceRecordHead(std::uint64_t position, QByteArray head,
                                         std::uint64_t* newPosition = nullptr);
    // Writes several complete record images as one step: the data of all of them, one
    // sync, then their headers. On failure none of them is in the store.
    [[nodiscard]] bool WriteRecords(std::vector<QByteArray> images,
                                    std::vector<std::uint64_t>* positions = nullptr);
    // WriteRecords of enciphered images of this store's key, each with its header.
    [[nodiscard]] bool WriteRawRecords(std::vector<std::pair<QByteArray, StoreFormat::SRecordHeader>> records,
                                       std::vector<std::uint64_t>* positions = nullptr);
    [[nodiscard]] bool FreeRecord(std::uint64_t block);

    const CRecordIndex& Index() const { return m_index; }
    // Walks the file afresh and compares the result with the index (for checks and tests).
    [[nodiscard]] bool IndexMatchesFile() const;

    // Set when a write to this store was refused for the store's size limit; it stays set
    // for the life of this object, whatever file it opens later.
    bool IsStoreFull() const { return m_storeFull; }

    // A stamp that changes with every write to the file (and every open and close), unique
    // across all stores of the process: what was read at one stamp is still what the file
    // holds while the stamp stays the same. Caches of decoded records compare it.
    std::uint64_t ChangeStamp() const { return m_changeStamp; }

protected:
    // Creates (or truncates) `path` as an empty store of one block whose header is `header`
    // (deciphered, one block) with the record header, block count, magic and format flag
    // filled in, and closes it. With `failIfExists` an existing file is never touched.
    [[nodiscard]] bool CreateBlockFile(const QString& path, QByteArray header, bool failIfExists);

    void Message(int id, const QList<QVariant>& args = {}) const;
    bool CanWrite() const;
    // The store's key schedule, for record images enciphered before they are written.
    const CBlowfishCipher& Cipher() const { return m_cipher; }
    // Whether the open-time walk (and every change since) found an unbroken record chain.
    bool ChainOk() const { return m_chainOk; }
    // Rewrites `bytes` at `offset` of the store header.
    bool WriteHeaderField(int offset, const QByteArray& bytes);
    // The whole deciphered record at `position` (a record the index knows).
    bool ReadRecordData(std::uint64_t position, QByteArray& record) const;
    bool FreeRecords(const std::vector<std::uint64_t>& blocks);
    // Frees `old` once `written` is complete and durable; undoes both when a free fails.
    // Ends with a sync, so a replacement that returned is on the disk.
    bool CommitReplacement(const std::vector<std::uint64_t>& old,
                           const std::vector<std::uint64_t>& written);
    // Ends a change that is complete: `ok` and, with ordered writes, synced to the disk.
    bool Durable(bool ok);
    // Rewrites the kind byte of the record at `block` (freeing, or undoing a free).
    bool SetRecordKind(std::uint64_t block, std::uint8_t kind);
    // Tells the index the new number of the attachment or thumbnail record at `block`,
    // after its first block was rewritten with it.
    void SetIndexedNumber(std::uint64_t block, std::uint32_t number);

private:
    bool WriteCipherAt(std::uint64_t offset, QByteArray bytes);
    bool WriteCipherRawAt(std::uint64_t offset, const char* cipherBytes, std::uint64_t size);
    bool WriteFreeHeader(std::uint64_t block, std::uint32_t length);
    // A record whose data is written but whose first block (with its header) is not yet.
    struct SPendingHead {
        std::uint64_t block;
        QByteArray cipherBlock;
    };
    // Claims a free run of `n` blocks at its start s: the free records of the run joined
    // under one durable header, the free header of the rest written at s+n, and nothing at s
    // itself, which stays a free record over the whole run until the record's header goes
    // there. Tells "no free run" (0, !failed) from a claim that could not be written (0,
    // failed). Heads in `pending` are written first when the run must be joined.
    std::uint64_t ClaimBlocks(std::uint64_t n, bool& failed, std::vector<SPendingHead>* pending);
    // Claims or grows space for a record, writes all but its first block and enters it in
    // the index; the first block is left in `pending`.
    bool PlaceRecord(const QByteArray& cipherImage, const StoreFormat::SRecordHeader& h,
                     std::vector<SPendingHead>& pending);
    // Syncs (with ordered writes) and writes the pending first blocks.
    bool WriteHeads(std::vector<SPendingHead>& pending);
    // Syncs when writes are ordered.
    bool Barrier();
    // Claims room for a new record of `n` blocks (a free run, else the file grows): its
    // first block, 0 on failure (message shown). Heads in `pending` are written first when
    // a free run must be joined.
    std::uint64_t ClaimRecordSpace(std::uint64_t n, std::vector<SPendingHead>* pending);
    // Walks the file from block 0 into `index`; false when the chain is broken.
    bool WalkFile(CRecordIndex& index, bool* chainOk, const WalkListener* listener = nullptr) const;
    // The records of the chain from block 0 on, in file order, into `records` (each told to
    // `listener` too); false where the chain breaks (`records` then holds those before it).
    bool WalkChain(std::vector<CRecordIndex::SRecord>& records, const WalkListener* listener) const;
    void ReloadIndex();
    // At open: whether blocks past the count are a free tail (taken back) or damage.
    void ExamineTail();
    bool IsFreeTail(std::uint64_t end, std::uint64_t length) const;

    CUiPort* m_ui = nullptr;
    CFileSystem* m_fs = nullptr;
    QString m_path;
    QByteArray m_key;
    CBlowfishCipher m_cipher;
    mutable CZQFile m_file;
    bool m_readOnly = false;
    StoreFormat::ERecordLayout m_layout = StoreFormat::ERecordLayout::Current;
    std::uint64_t m_blockCount = 0;
    QByteArray m_header;  // deciphered block 0
    CRecordIndex m_index;
    bool m_chainOk = false;
    bool m_tailDamaged = false;  // the file holds blocks past the count that are not free
    bool m_storeFull = false;
    bool m_ordered = true;
    std::function<void()> m_writeGate;
    WalkListener m_openWalkListener;
    bool m_bulkWrite = false;
    std::uint64_t m_growthBlocks = 0;  // during a bulk write
    // Gives back a free record that ends the file: the header's count first, then the length.
    bool TrimFreeTail();
    std::uint64_t m_changeStamp = 0;
    void NewChangeStamp();
    // The read window: raw bytes of blocks [m_windowFirst, m_windowFirst + m_windowBlocks).
    bool WindowHolds(std::uint64_t block, std::uint64_t count) const;
    mutable QByteArray m_window;
    mutable std::uint64_t m_windowFirst = 0;
    mutable std::uint64_t m_windowBlocks = 0;
};
