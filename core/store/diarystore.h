// CDiaryStore: the one enciphered block file that holds all diary data.
//
// It owns the open store file (opened exclusively for the whole time it is open), the
// Blowfish key schedule, a copy of the store header and the index of every record header.
// It knows the layout of every record kind and offers the record-level operations the rest
// of the program uses: find, read, walk, count, write and free records; entries and their
// bodies; sticky notes; the weather list; attachments and thumbnails; the store-wide
// settings and the password kept in the store header.
//
// Contract on failure: every operation returns a value that says whether it worked
// (false, 0 for "no position", or an empty optional); nothing throws. The store itself
// shows only the messages for a full disk (123), the size limit (226), a failed expansion
// (122), a failed compression (125) and memory shortage (196), plus the attaching messages;
// callers add their own. A failed write never leaves a record chain that a walk cannot
// follow: new space is claimed under free record headers, a record's own header is written
// last, and the previous version of an entry is freed only after its new version is
// complete. A store opened read-only, or closed, writes nothing and reports failure.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/store/attachmentheader.h"
#include "core/store/blowfishcipher.h"
#include "core/store/datekey.h"
#include "core/store/entryrecord.h"
#include "core/store/recordindex.h"
#include "core/store/stickynoterecord.h"
#include "core/store/storeformat.h"
#include "core/store/zqfile.h"

class CFileHandle;
class CFileSystem;
struct SFileStatus;
class CPictureSupport;
class CUiPort;

// Kinds a walk accepts, as a bit set over kinds 0..7.
class CKindSet {
public:
    constexpr CKindSet() = default;
    constexpr CKindSet(std::initializer_list<std::uint8_t> kinds) {
        for (auto k : kinds) m_bits |= 1u << k;
    }
    constexpr bool Has(std::uint8_t kind) const { return kind < 8 && (m_bits & (1u << kind)); }

private:
    std::uint32_t m_bits = 0;
};

// What an entry save writes: the header fields, the plain text and, unless the store is
// in plain-text mode, the RTF of the body.
struct SEntryContent {
    CEntryRecord entry;
    QString plainText;
    std::optional<QByteArray> richText;

    // An entry with nothing in it is not stored at all.
    bool IsEmpty() const {
        return entry.title.isEmpty() && entry.weather.isEmpty() && plainText.isEmpty() && !entry.colours.own;
    }
};

// An attachment as a document sees it after attaching.
struct SAttachmentInfo {
    QString name;
    std::uint32_t number = 0;
    bool isPicture = false;
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
    std::uint64_t size = 0;
    bool compressed = false;
    std::uint64_t storedSize = 0;
    std::uint8_t rotation = 0;
    QByteArray pictureBytes;  // the picture's bytes, for drawing; empty for other files
};

class CDiaryStore {
public:
    enum EOpenResult { kOpened = 0, kInUse = 1, kOpenFailed = 2 };
    enum class ECreateValues { Normal, Migration };

    static constexpr int kWeatherCount = 20;
    static constexpr std::uint32_t kDefaultMaxPictureSide = 1280;
    static constexpr std::uint64_t kMaxAttachmentBytes = 20'000'000;  // refused from this size on
    static constexpr int kMaxAttachmentNameUnits = 256;
    static constexpr int kMaxPathUnits = 260;

    // `ui` receives the store's messages; `fs` is the file system (the native one when null).
    explicit CDiaryStore(CUiPort* ui = nullptr, CFileSystem* fs = nullptr);
    ~CDiaryStore();
    CDiaryStore(const CDiaryStore&) = delete;
    CDiaryStore& operator=(const CDiaryStore&) = delete;

    void SetUiPort(CUiPort* ui);
    CUiPort& Ui() const;
    CFileSystem& FileSystem() const { return *m_fs; }
    void SetPictureSupport(CPictureSupport* pictures) { m_pictures = pictures; }

    // ---- The file ------------------------------------------------------------------
    void SetStoreKey(const QByteArray& key);
    const QByteArray& StoreKey() const { return m_key; }
    const QString& Path() const { return m_path; }

    // Creates (or truncates) `path` as an empty store of one block and closes it. With
    // `failIfExists` an existing file is never touched and creation fails.
    [[nodiscard]] bool CreateStore(const QString& path, ECreateValues values = ECreateValues::Normal,
                                   bool failIfExists = false);
    // Opens `path` exclusively; read-only when asked or when the file is not writable.
    // Loads the header and builds the record index. Returns EOpenResult.
    [[nodiscard]] int OpenStore(const QString& path, bool readOnlyWanted = false);
    // Magic "LumVane" and an unbroken chain of records of known kinds ending on the block count.
    [[nodiscard]] bool ValidateStore();
    void CloseStore();
    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsReadOnly() const { return m_readOnly; }
    std::uint64_t BlockCount() const { return m_blockCount; }
    // Flushes the file to the disk.
    [[nodiscard]] bool Sync();

    // ---- Layout level ----------------------------------------------------------------
    [[nodiscard]] bool ReadStoreHeader(QByteArray& header) const;
    [[nodiscard]] bool WriteStoreHeader(const QByteArray& header);
    [[nodiscard]] bool ReadRecordHeader(std::uint64_t block, StoreFormat::SRecordHeader& header) const;
    [[nodiscard]] bool WriteRecordHeader(std::uint64_t block, const StoreFormat::SRecordHeader& header);
    [[nodiscard]] bool ReadBlocks(std::uint64_t block, std::uint64_t count, QByteArray& out) const;
    [[nodiscard]] bool WriteBlocks(std::uint64_t block, const QByteArray& image);
    // Raw enciphered bytes of whole blocks, for moving records between stores unchanged.
    [[nodiscard]] bool ReadRawBlocks(std::uint64_t block, std::uint64_t count, QByteArray& out) const;
    // First fit with coalescing; 0 when no free run is long enough.
    [[nodiscard]] std::uint64_t AllocateBlocks(std::uint64_t n);
    // Extends the file to `newCount` blocks; returns the first new block, 0 on failure.
    [[nodiscard]] std::uint64_t GrowStore(std::uint64_t newCount);
    // Writes a complete record image (its first 24 bytes a filled-in record header).
    [[nodiscard]] bool WriteRecord(const QByteArray& image, std::uint64_t* position = nullptr);
    // The same, enciphering the image in place instead of copying it.
    [[nodiscard]] bool WriteRecord(QByteArray&& image, std::uint64_t* position = nullptr);
    // Writes a record of another store with the same key as it stands, without deciphering.
    [[nodiscard]] bool WriteRawRecord(const QByteArray& cipherImage, const StoreFormat::SRecordHeader& header,
                                      std::uint64_t* position = nullptr);
    [[nodiscard]] bool FreeRecord(std::uint64_t block);

    const CRecordIndex& Index() const { return m_index; }
    // Walks the file afresh and compares the result with the index (for checks and tests).
    [[nodiscard]] bool IndexMatchesFile() const;

    // Set when a write was refused for the store's size limit; never cleared in a run.
    static bool IsStoreFull();
    static void ResetStoreFullForNewRun();

    // ---- Store-wide settings in the header ---------------------------------------------
    bool GetPlainTextMode() const;
    bool IsPlainTextModeChosen() const;
    [[nodiscard]] bool SetPlainTextMode(bool on);
    bool GetPasswordWithoutEnter() const;
    [[nodiscard]] bool SetPasswordWithoutEnter(bool on);
    bool GetShrinkPictures() const;
    [[nodiscard]] bool SetShrinkPictures(bool on);
    std::uint32_t GetMaxPictureSide() const;
    [[nodiscard]] bool SetMaxPictureSide(std::uint32_t pixels);
    QString GetPassword() const;
    [[nodiscard]] bool SetPassword(const QString& password);
    const QByteArray& CachedHeader() const { return m_header; }

    // ---- Finding and walking -------------------------------------------------------------
    std::uint64_t FindRecord(std::uint8_t kind, const CDateKey& key, QByteArray* fixedBlocks = nullptr) const;
    std::uint64_t NextRecord(std::uint64_t from, CKindSet kinds, StoreFormat::SRecordHeader* header = nullptr) const;
    std::uint64_t NextRecordOfYear(std::uint64_t from, int year, StoreFormat::SRecordHeader* header = nullptr) const;
    std::uint64_t NextRecordByDate(const CDateKey& key) const;
    std::uint64_t PreviousRecordByDate(const CDateKey& key) const;
    // Counters per kind 0..7 of the records whose key text lies in [lowest, highest].
    [[nodiscard]] bool CountRecords(const QString& lowest, const QString& highest,
                                    std::array<std::uint64_t, 8>& counts) const;

    // ---- Entries -------------------------------------------------------------------------
    // Position of the entry record (0 if none); fills `entry` and the raw first block.
    std::uint64_t ReadEntry(const CDateKey& key, CEntryRecord* entry = nullptr, QByteArray* block1 = nullptr) const;
    std::optional<QString> ReadPlainText(const CDateKey& key) const;
    std::optional<QString> ReadPlainTextAt(std::uint64_t position) const;
    std::optional<QByteArray> ReadRichText(const CDateKey& key) const;
    std::uint64_t FindRichText(const CDateKey& key) const;
    // Saves an entry: new records first, the old ones freed after all writes succeeded.
    // An empty entry deletes the day's entry records. On failure the old entry is intact.
    [[nodiscard]] bool SaveEntry(const CDateKey& key, const SEntryContent& content);
    // Changes only the title colours (writes a new empty entry when the date has none).
    [[nodiscard]] bool SetEntryColours(const CDateKey& key, const STitleColours& colours);
    // Record images of the bodies; false when compression fails (message StrId::CompressFailed
    // shown).
    [[nodiscard]] bool BuildPlainTextRecord(const CDateKey& key, const QString& text, QByteArray& image);
    [[nodiscard]] bool BuildRichTextRecord(const CDateKey& key, const QByteArray& rtf, QByteArray& image);

    // ---- Deleting ------------------------------------------------------------------------
    [[nodiscard]] bool DeleteDay(const CDateKey& key, bool withAttachments, bool withStickyNote);
    [[nodiscard]] bool DeleteAllData();

    // ---- Sticky notes --------------------------------------------------------------------
    std::uint64_t ReadStickyNote(const CDateKey& key, CStickyNoteRecord* note = nullptr) const;
    std::uint64_t NextStickyNote(std::uint64_t from, CDateKey* key, CStickyNoteRecord* note) const;
    [[nodiscard]] bool DeleteStickyNote(const CDateKey& key);
    // Writes the note of `key`, replacing the old one only once the new one is written.
    [[nodiscard]] bool WriteStickyNote(const CDateKey& key, const CStickyNoteRecord& note);

    // ---- Weather list --------------------------------------------------------------------
    std::optional<QStringList> ReadWeatherList() const;
    [[nodiscard]] bool WriteWeatherList(const QStringList& names);
    // The store's list; the four default names written at once when the store has none.
    QStringList LoadWeatherList();
    static QStringList DefaultWeatherList();

    // ---- Attachments ---------------------------------------------------------------------
    [[nodiscard]] bool AddAttachment(const QString& sourcePath, const CDateKey& key, std::uint32_t number,
                                     SAttachmentInfo* info = nullptr, bool copy = true);
    [[nodiscard]] bool AddThumbnail(const QString& bitmapPath, const QString& attachmentName,
                                    const CDateKey& key, std::uint32_t number);
    // Stores thumbnail bytes directly (the bitmap made in memory).
    [[nodiscard]] bool AddThumbnailData(const QByteArray& bitmap, const QString& attachmentName,
                                        const CDateKey& key, std::uint32_t number);
    // Number 0 finds the first attachment of the key.
    std::uint64_t FindAttachment(const CDateKey& key, std::uint32_t number, CAttachmentHeader* header = nullptr,
                                 bool withName = false) const;
    std::uint64_t FindThumbnail(const CDateKey& key, std::uint32_t number, CAttachmentHeader* header = nullptr) const;
    std::optional<QByteArray> ReadAttachmentData(std::uint64_t position) const;
    std::optional<QByteArray> ReadThumbnailData(std::uint64_t position) const;
    [[nodiscard]] bool DeleteAttachment(const CDateKey& key, std::uint32_t number);
    [[nodiscard]] bool SetRecordNumber(std::uint64_t position, std::uint32_t number);
    [[nodiscard]] bool SetThumbnailNumber(const CDateKey& key, std::uint32_t oldNumber, std::uint32_t newNumber);
    [[nodiscard]] bool SetAttachmentRotation(const CDateKey& key, std::uint32_t number, std::uint8_t quarterTurns);
    [[nodiscard]] bool RenameAttachment(const CDateKey& key, std::uint32_t number, const QString& newName);
    bool FindAttachmentByName(const CDateKey& key, const QString& name) const;
    // The attachments of one key in file order (headers with names).
    std::vector<CAttachmentHeader> ListAttachments(const CDateKey& key) const;
    // Every attachment of the store in file order (headers with names).
    std::vector<CAttachmentHeader> ListAllAttachments() const;
    [[nodiscard]] bool SaveAttachmentToFile(const CDateKey& key, std::uint32_t number, const QString& target,
                                            bool isFullPath, QString* writtenPath = nullptr);
    // Whether `name` can be a file name on Windows and here: no \ / : * ? " < > |, no
    // control characters, not empty.
    static bool IsValidFileName(const QString& name);
    // A name from a store made safe to use as a file name in a folder.
    static QString SafeFileName(const QString& storedName);

private:
    struct SWriteGuard;

    void Message(int id, const QList<QVariant>& args = {}) const;
    bool CanWrite() const;
    bool WriteHeaderField(int offset, const QByteArray& bytes);
    bool WriteCipherAt(std::uint64_t offset, QByteArray bytes, bool headerWrite = false);
    bool WriteCipherRawAt(std::uint64_t offset, const QByteArray& cipherBytes);
    bool WriteCipherRawAt(std::uint64_t offset, const char* cipherBytes, std::uint64_t size);
    bool WriteFreeHeader(std::uint64_t block, std::uint32_t length);
    // AllocateBlocks that tells "no free run" (0, !failed) from a claim that could not be
    // written (0, failed).
    std::uint64_t AllocateBlocks(std::uint64_t n, bool& failed);
    // Walks the file from block 0 into `index`; false when the chain is broken.
    bool WalkFile(CRecordIndex& index, bool* chainOk) const;
    void ReloadIndex();
    bool ReadRecordData(std::uint64_t position, QByteArray& record) const;
    // The body of a plain-text or rich-text record from `dataOffset` on, inflated when
    // packed; nothing (message StrId::DecompressFailed) when the lengths do not fit the record.
    std::optional<QByteArray> UnpackBody(const QByteArray& record, std::uint64_t dataOffset, std::uint64_t unpacked,
                                         bool packed, std::uint64_t stored) const;
    std::unique_ptr<CFileHandle> OpenFileForAttach(const QString& path, SFileStatus& status, bool limits);
    std::optional<QByteArray> ReadFileForAttach(const QString& path, SFileStatus& status, bool limits);
    bool WriteAttachmentRecord(CAttachmentHeader header, QByteArray&& image);
    std::optional<QByteArray> ReadAttachmentRecordData(std::uint64_t position, std::uint8_t kind) const;
    bool FreeRecords(const std::vector<std::uint64_t>& blocks);
    // Frees `old` once `written` is complete; undoes both when a free fails.
    bool CommitReplacement(const std::vector<std::uint64_t>& old, const std::vector<std::uint64_t>& written);
    // Rewrites the kind byte of the record at `block` (freeing, or undoing a free).
    bool SetRecordKind(std::uint64_t block, std::uint8_t kind);

    CUiPort* m_ui = nullptr;
    CFileSystem* m_fs = nullptr;
    CPictureSupport* m_pictures = nullptr;
    QString m_path;
    QByteArray m_key;
    CBlowfishCipher m_cipher;
    mutable CZQFile m_file;
    bool m_readOnly = false;
    std::uint64_t m_blockCount = 0;
    QByteArray m_header;  // deciphered block 0
    CRecordIndex m_index;
    bool m_chainOk = false;
};
