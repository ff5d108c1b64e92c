#include "core/store/storeformat.h"

namespace StoreFormat {

QString GetText16(const std::uint8_t* p, int units) {
    QString s;
    s.reserve(units);
    for (int i = 0; i < units; ++i) {
        const char16_t c = Get16(p + 2 * i);
        if (c == 0) break;
        s += QChar(c);
    }
    return s;
}

void PutText16(std::uint8_t* p, int units, const QString& text) {
    std::memset(p, 0, std::size_t(units) * 2);
    const int n = std::min<int>(units, int(text.size()));
    for (int i = 0; i < n; ++i) Put16(p + 2 * i, text[i].unicode());
}

SRecordHeader SRecordHeader::Decode(const std::uint8_t* p) {
    SRecordHeader h;
    h.kind = p[0];
    h.key = CDateKey(static_cast<std::int16_t>(Get16(p + 2)), p[4], p[5]);
    h.length = Get32(p + 8);
    std::memcpy(h.extra, p + 12, 12);
    return h;
}

void SRecordHeader::Encode(std::uint8_t* p) const {
    std::memset(p, 0, kRecordHeaderSize);
    p[0] = kind;
    Put16(p + 2, static_cast<std::uint16_t>(key.year()));
    p[4] = key.month();
    p[5] = key.day();
    Put32(p + 8, length);
    std::memcpy(p + 12, extra, 12);
}

std::size_t KindFieldBytes(std::uint8_t kind) {
    switch (kind) {
        case kPlainText:
        case kRichText:
            return 40;  // packed flag at 28, stored length at 32
        case kAttachment:
        case kThumbnail:
            return 88;  // size at 32, packed flag at 72, stored size at 80
        default:
            return kRecordHeaderSize + 8;  // the attachment number's unit, for the index
    }
}

namespace {
// Whether `length` blocks are what `needed` blocks of data take. The text writers' length
// formulas give one block more than needed when the data ends on a block boundary (the
// readers go by the stored size), so texts may have that one block to spare; anything
// longer would swallow the records after it.
bool TextFits(std::uint64_t length, std::uint64_t needed) {
    return length >= needed && length - needed <= 1;
}
}  // namespace

bool RecordLengthFits(std::uint64_t block, const std::uint8_t* head, ERecordLayout layout) {
    const std::uint8_t kind = head[0];
    const std::uint64_t length = Get32(head + 8);
    if (length == 0) return false;
    switch (kind) {
        case kFree:
            return true;
        case kStoreHeader:
            return block == 0 && length == 1;
        case kEntry:
            // One block in stores of older versions, two since.
            return length <= 2;
        case kStickyNote:
            // One block in stores of older versions, three since.
            return length <= 3;
        case kWeatherList:
            return length == 5;
        case kPlainText: {
            const bool packed = head[28] == 1;
            const std::uint64_t bytes = packed ? Get32(head + 32) : Get32(head + 24);
            const std::uint64_t inFirst = kBlockSize - kPlainTextDataOffset;
            const std::uint64_t needed = bytes <= inFirst ? 1 : 1 + BlocksFor(bytes - inFirst);
            return TextFits(length, needed);
        }
        case kRichText: {
            const bool packed = head[28] == 1;
            const std::uint64_t bytes = packed ? Get64(head + 32) : Get32(head + 24);
            return TextFits(length, 1 + BlocksFor(bytes));
        }
        case kAttachment:
        case kThumbnail: {
            // The header block and the name area, then the data: the stored size when it
            // is a zlib stream, else the file's size.
            const bool packed = head[72] == 1;
            const std::uint64_t bytes = packed ? Get64(head + 80) : Get64(head + 32);
            const std::uint64_t fixed = layout == ERecordLayout::AnsiAttachmentNames
                                            ? kAnsiAttachmentFixedBlocks
                                            : kAttachmentFixedBlocks;
            return length == fixed + BlocksFor(bytes);
        }
        default:
            return false;
    }
}

}  // namespace StoreFormat
