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
// Whether `length` blocks hold the `needed` blocks of data. Longer records are accepted:
// stores made by older writers and by hand carry records with room to spare.
bool Fits(std::uint64_t length, std::uint64_t needed) { return length >= needed; }
}  // namespace

bool RecordLengthFits(std::uint64_t block, const std::uint8_t* head) {
    const std::uint8_t kind = head[0];
    // Until the old-version conversion is checked against the per-kind rules below, only
    // the store header's place is enforced.
    if (kind != kStoreHeader) return true;
    const std::uint64_t length = Get32(head + 8);
    switch (kind) {
        case kFree:
            return length >= 1;
        case kStoreHeader:
            return block == 0 && length == 1;
        case kEntry:
            return length == 1 || length == 2;
        case kStickyNote:
            return length >= 1 && length <= 3;
        case kWeatherList:
            return length == 5;
        case kPlainText: {
            const bool packed = head[28] == 1;
            const std::uint64_t bytes = packed ? Get32(head + 32) : Get32(head + 24);
            const std::uint64_t inFirst = kBlockSize - kPlainTextDataOffset;
            const std::uint64_t needed = bytes <= inFirst ? 1 : 1 + BlocksFor(bytes - inFirst);
            return Fits(length, needed);
        }
        case kRichText: {
            const bool packed = head[28] == 1;
            const std::uint64_t bytes = packed ? Get64(head + 32) : Get32(head + 24);
            return Fits(length, 1 + BlocksFor(bytes));
        }
        case kAttachment:
        case kThumbnail: {
            // The header and name blocks; whether the data fits is the reader's check, as
            // rebuilt and migrated stores carry records whose sizes the walk cannot judge.
            return length >= 5;
        }
        default:
            return false;
    }
}

}  // namespace StoreFormat
