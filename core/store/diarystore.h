// CDiaryStore: the one enciphered block file that holds all diary data, as the rest of the
// program sees it.
//
// It is the block layer (CBlockStore: the open file, cipher, header, record index,
// allocation, record writes and frees) with the layout of every record kind on top: finding,
// walking and counting records; entries and their bodies (diarystore_entries.cpp); sticky
// notes (diarystore_stickynotes.cpp); the weather list (diarystore_weather.cpp); attachments
// and thumbnails (diarystore_attachments.cpp); and the store-wide settings and the password
// kept in the store header.
//
// Contract on failure: every operation returns a value that says whether it worked
// (false, 0 for "no position", or an empty optional); nothing throws. Besides the block
// layer's messages (StrId::DiskFull, StrId::StoreTooLarge) the store shows only
// StrId::DecompressFailed for a body or attachment that does not unpack, StrId::CompressFailed
// and the messages of attaching and of saving an attachment to a file (StrId::FileOpenFailed,
// NotAFile, FileNameTooLong, EmptyFile, FileTooLarge, OutOfMemory, FileReadFailed,
// StoreWriteFailed, AttachmentBroken, PathTooLong, DiskFull, FileWriteFailed); callers add
// their own. The previous version of an entry, sticky note or weather list is freed only
// after its new version is complete, so a failed save leaves the old one as it was. A store
// opened read-only, or closed, writes nothing and reports failure.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/store/attachmentheader.h"
#include "core/store/blockstore.h"
#include "core/store/datekey.h"
#include "core/store/entryrecord.h"
#include "core/store/stickynoterecord.h"

class CFileHandle;
struct SFileStatus;
class CPictureSupport;
namespace RecordContent {
struct SAttachment;
}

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
        return entry.title.isEmpty() && entry.weather.isEmpty() && plainText.isEmpty() &&
               !entry.colours.own;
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

class CDiaryStore : public CBlockStore {
public:
    enum class ECreateValues { Normal, Migration };

    static constexpr int kWeatherCount = 20;
    static constexpr std::uint32_t kDefaultMaxPictureSide = 1280;
    static constexpr std::uint64_t kMaxAttachmentBytes = 20'000'000;  // refused from this size on
    static constexpr int kMaxAttachmentNameUnits = 256;
    static constexpr int kMaxPathUnits = 260;
    // A body (plain text or RTF) that declares more bytes than this is damage: no diary
    // entry is that long, and reading it would take memory without bound. Saving refuses
    // such a body (StrId::BodyTooLarge) so the store never holds one it cannot read back.
    static constexpr std::uint64_t kMaxBodyBytes = std::uint64_t(64) << 20;
    // Attachment data read into memory (for showing a picture) may not declare more than
    // this; saving to a file streams the data and has no such limit.
    static constexpr std::uint64_t kMaxInMemoryAttachmentBytes = std::uint64_t(64) << 20;

    // `ui` receives the store's messages; `fs` is the file system (the native one when null).
    explicit CDiaryStore(CUiPort* ui = nullptr, CFileSystem* fs = nullptr);

    void SetPictureSupport(CPictureSupport* pictures) { m_pictures = pictures; }

    // Creates (or truncates) `path` as an empty store of one block and closes it: the
    // store-wide settings of a new store, or those a migrated store starts with. With
    // `failIfExists` an existing file is never touched and creation fails.
    [[nodiscard]] bool CreateStore(const QString& path,
                                   ECreateValues values = ECreateValues::Normal,
                                   bool failIfExists = false);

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
    // Whether the header can keep `password` so that it reads back unchanged: every
    // character one CP932 has, and at most 11 bytes of CP932 in all.
    static bool IsStorablePassword(const QString& password);
    // Refused (false) when the password is not storable (above).
    [[nodiscard]] bool SetPassword(const QString& password);

    // ---- Finding and walking -------------------------------------------------------------
    std::uint64_t FindRecord(std::uint8_t kind, const CDateKey& key,
                             QByteArray* fixedBlocks = nullptr) const;
    std::uint64_t NextRecord(std::uint64_t from, CKindSet kinds,
                             StoreFormat::SRecordHeader* header = nullptr) const;
    std::uint64_t NextRecordOfYear(std::uint64_t from, int year,
                                   StoreFormat::SRecordHeader* header = nullptr) const;
    std::uint64_t NextRecordByDate(const CDateKey& key) const;
    std::uint64_t PreviousRecordByDate(const CDateKey& key) const;
    // Counters per kind 0..7 of the records whose key text lies in [lowest, highest].
    [[nodiscard]] bool CountRecords(const QString& lowest, const QString& highest,
                                    std::array<std::uint64_t, 8>& counts) const;

    // ---- Entries -------------------------------------------------------------------------
    // Position of the entry record (0 if none); fills `entry` and the raw first block.
    std::uint64_t ReadEntry(const CDateKey& key, CEntryRecord* entry = nullptr,
                            QByteArray* block1 = nullptr) const;
    std::optional<QString> ReadPlainText(const CDateKey& key) const;
    std::optional<QString> ReadPlainTextAt(std::uint64_t position) const;
    // The start of the plain text at `position`: only the blocks it needs are read and
    // deciphered, and inflating stops as soon as `enough`, shown the text so far (up to its
    // first NUL), returns true, or the text ends. Fails as ReadPlainTextAt does
    // (StrId::DecompressFailed shown) when the sizes do not fit the record or the part
    // inflated is damaged; damage past that part goes unseen.
    using TextEnough = std::function<bool(QStringView start)>;
    std::optional<QString> ReadPlainTextStartAt(std::uint64_t position,
                                                const TextEnough& enough) const;
    std::optional<QByteArray> ReadRichText(const CDateKey& key) const;
    std::optional<QByteArray> ReadRichTextAt(std::uint64_t position) const;
    std::uint64_t FindRichText(const CDateKey& key) const;
    // Saves an entry: new records first, the old ones freed after all writes succeeded.
    // An empty entry deletes the day's entry records. On failure the old entry is intact.
    [[nodiscard]] bool SaveEntry(const CDateKey& key, const SEntryContent& content);
    // Changes only the title colours (writes a new empty entry when the date has none).
    [[nodiscard]] bool SetEntryColours(const CDateKey& key, const STitleColours& colours);
    // The plain-text record image of `text`, without a message: 0, or the message that
    // BuildPlainTextRecord would show (StrId::BodyTooLarge, StrId::CompressFailed).
    [[nodiscard]] static int PlainTextImage(const CDateKey& key, const QString& text,
                                            QByteArray& image);
    [[nodiscard]] static int RichTextImage(const CDateKey& key, const QByteArray& rtf,
                                           QByteArray& image);
    // Record images of the bodies; false when compression fails (StrId::CompressFailed shown).
    [[nodiscard]] bool BuildPlainTextRecord(const CDateKey& key, const QString& text,
                                            QByteArray& image);
    [[nodiscard]] bool BuildRichTextRecord(const CDateKey& key, const QByteArray& rtf,
                                           QByteArray& image);

    // ---- Bulk writes (diarystore_bulk.cpp) -------------------------------------------------
    // Saving entries and attaching files in steps, so that a bulk pass (import) compresses
    // and enciphers on all cores what it then writes in order: Pack* needs no store (any
    // thread; `cipher` holds the store's key), the write steps are those of SaveEntry and
    // AddAttachment with the same messages, shown only when the write happens.
    struct SPackedEntry {
        int message = 0;   // what the save shows and fails with, when not 0
        bool empty = false;  // an empty entry: the save deletes the day's entry records
        std::vector<std::pair<QByteArray, StoreFormat::SRecordHeader>> records;  // enciphered
    };
    // `plainTextMode`: the store's GetPlainTextMode(), which drops the rich text.
    static SPackedEntry PackEntry(const CDateKey& key, const SEntryContent& content,
                                  bool plainTextMode, const CBlowfishCipher& cipher);
    // SaveEntry with the records packed: on failure the old entry is intact.
    [[nodiscard]] bool SavePackedEntry(const CDateKey& key, const SPackedEntry& packed);

    // A file read for attaching: what AddAttachment reads before it stores anything.
    struct SAttachSource {
        QString path;
        int message = 0;  // the first failure, shown by AddPackedAttachment
        QList<QVariant> args;
        bool picture = false;  // left to AddAttachment: the picture support prepares it
        CAttachmentHeader header;  // kind, size, times, attributes, name; compressed flag
        QByteArray image;  // kDataOffset bytes of room, then the data (enciphered once packed)
    };
    // Reads `sourcePath` (calling thread: the store's file system) as AddAttachment would.
    SAttachSource ReadAttachSource(const QString& sourcePath);
    // Compresses (unless an archive) and enciphers the data of `source` (any thread).
    static void PackAttachSource(SAttachSource& source, const CBlowfishCipher& cipher);
    // Stores a packed source as attachment `number` of `key`; a picture, or a source that
    // never read, goes through AddAttachment (whose messages it shows).
    [[nodiscard]] bool AddPackedAttachment(SAttachSource&& source, const CDateKey& key,
                                           std::uint32_t number);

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
    [[nodiscard]] bool AddAttachment(const QString& sourcePath, const CDateKey& key,
                                     std::uint32_t number, SAttachmentInfo* info = nullptr,
                                     bool copy = true);
    [[nodiscard]] bool AddThumbnail(const QString& bitmapPath, const QString& attachmentName,
                                    const CDateKey& key, std::uint32_t number);
    // Stores thumbnail bytes directly (the bitmap made in memory).
    [[nodiscard]] bool AddThumbnailData(const QByteArray& bitmap, const QString& attachmentName,
                                        const CDateKey& key, std::uint32_t number);
    // Number 0 finds the first attachment of the key.
    std::uint64_t FindAttachment(const CDateKey& key, std::uint32_t number,
                                 CAttachmentHeader* header = nullptr, bool withName = false) const;
    std::uint64_t FindThumbnail(const CDateKey& key, std::uint32_t number,
                                CAttachmentHeader* header = nullptr) const;
    // The fixed part of the attachment or thumbnail record at `position` with its name: what
    // CAttachmentHeader::Decode makes of the record's first CAttachmentHeader::kFixedBlocks
    // blocks. The name area is deciphered only up to the block where the name ends. False
    // when they cannot be read or are no such record.
    [[nodiscard]] bool ReadAttachmentHead(std::uint64_t position, CAttachmentHeader& header) const;
    std::optional<QByteArray> ReadAttachmentData(std::uint64_t position) const;
    std::optional<QByteArray> ReadThumbnailData(std::uint64_t position) const;
    // Consumes what an attachment or thumbnail record's data unpacks to, in pieces of at
    // most CStreamCodec::kChunk bytes, so that memory stays bounded whatever the record
    // declares. False when the data cannot be read whole (StrId::DecompressFailed shown),
    // or when `sink` returns false (nothing shown).
    using DataSink = std::function<bool(const char* data, std::size_t size)>;
    [[nodiscard]] bool StreamAttachmentData(std::uint64_t position, const DataSink& sink) const;
    // Whether every compressed or stored body, attachment and thumbnail of the store reads
    // back whole; the positions of those that do not go to `damaged` (in file order).
    [[nodiscard]] bool VerifyAllData(std::vector<std::uint64_t>* damaged = nullptr) const;
    [[nodiscard]] bool DeleteAttachment(const CDateKey& key, std::uint32_t number);
    [[nodiscard]] bool SetRecordNumber(std::uint64_t position, std::uint32_t number);
    [[nodiscard]] bool SetThumbnailNumber(const CDateKey& key, std::uint32_t oldNumber,
                                          std::uint32_t newNumber);
    [[nodiscard]] bool SetAttachmentRotation(const CDateKey& key, std::uint32_t number,
                                             std::uint8_t quarterTurns);
    [[nodiscard]] bool RenameAttachment(const CDateKey& key, std::uint32_t number,
                                        const QString& newName);
    // What a write cut short by a crash or a power cut leaves in and beside a sound store
    // opened for writing: the stale temporaries (RemoveStaleTemporaries) and the second
    // record of a renamed attachment whose old record was not yet freed. Such a pair holds
    // the same attachment number of the same day and the same bytes but for the name; the
    // first in file order (the one every reader shows) stays, the other is freed. Returns
    // how many files and records were removed.
    int ClearInterruptedWork();
    bool FindAttachmentByName(const CDateKey& key, const QString& name) const;
    // The attachments of one key in file order (headers with names).
    std::vector<CAttachmentHeader> ListAttachments(const CDateKey& key) const;
    // Every attachment of the store in file order (headers with names).
    std::vector<CAttachmentHeader> ListAllAttachments() const;
    [[nodiscard]] bool SaveAttachmentToFile(const CDateKey& key, std::uint32_t number,
                                            const QString& target, bool isFullPath,
                                            QString* writtenPath = nullptr);
    // SaveAttachmentToFile to the full path `path` for an attachment whose record was read
    // and decoded already (a bulk pass): the same checks, messages and durable write.
    [[nodiscard]] bool SaveAttachmentContentToFile(const CDateKey& key,
                                                   const RecordContent::SAttachment& content,
                                                   const QString& path);
    // Whether `name` can be a file name on Windows and here: no \ / : * ? " < > |, no
    // control characters, not empty.
    static bool IsValidFileName(const QString& name);
    // A name from a store made safe to use as a file name in a folder.
    static QString SafeFileName(const QString& storedName);

private:
    // The body of a plain-text or rich-text record from `dataOffset` on, inflated when
    // packed; nothing (StrId::DecompressFailed shown) when the lengths do not fit the record.
    std::optional<QByteArray> UnpackBody(const QByteArray& record, std::uint64_t dataOffset,
                                         std::uint64_t unpacked, bool packed,
                                         std::uint64_t stored) const;
    // Writes what `stream` gives to `path` through a short temporary name beside it, synced
    // and renamed over it; a failure removes the temporary file (StrId::DiskFull or
    // StrId::FileWriteFailed shown for the file, the stream's own message for the data).
    bool WriteAttachmentFile(const QString& path,
                             const std::function<bool(const DataSink&)>& stream);
    std::unique_ptr<CFileHandle> OpenFileForAttach(const QString& path, SFileStatus& status,
                                                   bool limits);
    std::optional<QByteArray> ReadFileForAttach(const QString& path, SFileStatus& status,
                                                bool limits);
    bool WriteAttachmentRecord(CAttachmentHeader header, QByteArray&& image);
    // Whether the attachment records at `a` and `b` hold the same bytes outside their name
    // areas (the enciphered bytes compared: equal text enciphers equally at equal offsets).
    bool SameAttachmentButName(std::uint64_t a, std::uint64_t b) const;
    std::optional<QByteArray> ReadAttachmentRecordData(std::uint64_t position,
                                                       std::uint8_t kind) const;

    CPictureSupport* m_pictures = nullptr;
};
