// Byte layout of the store file: 128-byte blocks, record kinds, the 24-byte record header
// and the fields of the store header in block 0. Little-endian helpers for the
// kind-specific layouts. Pure data; no I/O.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

#include "core/store/datekey.h"

namespace StoreFormat {

inline constexpr std::uint64_t kBlockSize = 128;
inline constexpr std::uint64_t kRecordHeaderSize = 24;
// A store file may not grow beyond this many bytes.
inline constexpr std::uint64_t kMaxStoreBytes = 99'000'000'000ull;

enum ERecordKind : std::uint8_t {
    kFree = 0,
    kEntry = 1,
    kPlainText = 2,
    kStickyNote = 3,
    kAttachment = 4,
    kRichText = 5,
    kWeatherList = 6,
    kThumbnail = 7,
    kStoreHeader = 255,
};

inline bool IsKnownKind(std::uint8_t kind) { return kind <= 7 || kind == kStoreHeader; }

// Store header field offsets (block 0).
namespace Header {
inline constexpr int kBlockCount = 24;       // uint32
inline constexpr int kPassword = 28;         // 11 bytes, CP932, NUL-padded
inline constexpr int kPasswordSize = 11;
inline constexpr int kStamp1 = 39;
inline constexpr int kStamp2 = 40;
inline constexpr int kMagic = 41;            // "LumVane"
inline constexpr int kFormatFlag = 48;
inline constexpr int kPlainTextMode = 49;    // 0 never chosen, 1 on, 2 off
inline constexpr int kPasswordNoEnter = 50;
inline constexpr int kShrinkPictures = 51;
inline constexpr int kMaxPictureSide = 52;   // uint32
inline constexpr char kMagicText[] = "LumVane";
}  // namespace Header

inline std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t Get64(const std::uint8_t* p) { return Get32(p) | (std::uint64_t(Get32(p + 4)) << 32); }
inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void Put64(std::uint8_t* p, std::uint64_t v) {
    Put32(p, std::uint32_t(v));
    Put32(p + 4, std::uint32_t(v >> 32));
}

// Fixed-width UTF-16LE text field: up to `units` code units, NUL-padded, no terminator
// when full. Reading stops at the first NUL or at the field's end.
QString GetText16(const std::uint8_t* p, int units);
void PutText16(std::uint8_t* p, int units, const QString& text);

// The 24-byte header at the start of every record.
struct SRecordHeader {
    std::uint8_t kind = 0;
    CDateKey key;
    std::uint32_t length = 0;  // in blocks
    std::uint8_t extra[12] = {};  // kind-specific bytes 12..23

    static SRecordHeader Decode(const std::uint8_t* p);
    void Encode(std::uint8_t* p) const;
};

// Blocks needed for `bytes` bytes, rounded up.
inline std::uint64_t BlocksFor(std::uint64_t bytes) {
    return bytes / kBlockSize + (bytes % kBlockSize != 0 ? 1 : 0);
}

// Where the data of a plain-text record starts in its first block.
inline constexpr std::uint64_t kPlainTextDataOffset = 44;

// How many deciphered bytes of a record's first block RecordLengthFits reads for `kind`.
std::size_t KindFieldBytes(std::uint8_t kind);

// Blocks before the data of an attachment or thumbnail record: the header block and the
// name area of 256 UTF-16 units.
inline constexpr std::uint64_t kAttachmentFixedBlocks = 5;
// The same in stores of the oldest versions that share the block format, whose
// attachment names were 256 bytes of ANSI text (data from byte 384).
inline constexpr std::uint64_t kAnsiAttachmentFixedBlocks = 3;

// Which attachment layout a store's records have: the current one, or that of the old
// versions whose names were ANSI text (read only by the old-version migration).
enum class ERecordLayout { Current, AnsiAttachmentNames };

// Whether the record whose first block starts with `head` (deciphered up to
// KindFieldBytes of its kind) may stand at `block` with the length its header gives: the
// store header only at block 0 and one block long; an entry 1 or 2 blocks and a sticky
// note 1 to 3 (older versions wrote one block of each); the weather list 5; texts what
// their data needs or one block more (the writers' formulas); attachments and thumbnails
// exactly their fixed blocks and data blocks. Free records may have any length but 0.
bool RecordLengthFits(std::uint64_t block, const std::uint8_t* head,
                      ERecordLayout layout = ERecordLayout::Current);

}  // namespace StoreFormat
