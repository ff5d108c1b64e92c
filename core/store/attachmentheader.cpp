/*
 * Converts an attachment or thumbnail record's first 640 bytes between their byte image and the
 * fields of CAttachmentHeader. The shared record header comes first, then fields at fixed offsets
 * 24 to 88 of the first block, then the name area in the blocks after it. Decode and
 * EncodeFixedPart use the same offsets, and RecordBlocks gives the record length in blocks for a
 * given amount of data.
 */
#include "core/store/attachmentheader.h"

#include "core/store/storeformat.h"

using namespace StoreFormat;

bool CAttachmentHeader::Decode(const QByteArray& bytes, CAttachmentHeader& out) {
    // Anything shorter than one block, or of another kind, returns false before any field of `out`
    // is touched.
    if (bytes.size() < qsizetype(kBlockSize)) return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (b[0] != kAttachment && b[0] != kThumbnail) return false;
    const SRecordHeader h = SRecordHeader::Decode(b);
    out.kind = h.kind;
    out.key = h.key;
    out.recordLength = h.length;
    out.number = Get32(b + 24);
    out.size = Get64(b + 32);
    out.created = static_cast<std::int64_t>(Get64(b + 40));
    out.modified = static_cast<std::int64_t>(Get64(b + 48));
    out.accessed = static_cast<std::int64_t>(Get64(b + 56));
    out.attributes = b[64];
    out.compressed = b[72] == 1;
    out.storedSize = Get64(b + 80);
    out.rotation = b[88];
    out.name.clear();
    // With only the first block given, the name stays empty rather than keeping an earlier value,
    // because it was cleared above.
    if (bytes.size() >= qsizetype(kDataOffset)) out.name = GetText16(b + kBlockSize, kNameUnits);
    return true;
}

QByteArray CAttachmentHeader::EncodeFixedPart() const {
    // The image starts zeroed, so the gaps between the fields are written as zero bytes.
    QByteArray image(kDataOffset, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(image.data());
    SRecordHeader h;
    h.kind = kind;
    h.key = key;
    h.length = recordLength;
    h.Encode(b);
    Put32(b + 24, number);
    Put64(b + 32, size);
    Put64(b + 40, static_cast<std::uint64_t>(created));
    Put64(b + 48, static_cast<std::uint64_t>(modified));
    Put64(b + 56, static_cast<std::uint64_t>(accessed));
    b[64] = attributes;
    b[72] = compressed ? 1 : 0;
    // The stored size is written only when compressed, so an uncompressed header carries 0 there
    // whatever storedSize holds.
    Put64(b + 80, compressed ? storedSize : 0);
    b[88] = rotation;
    PutText16(b + kBlockSize, kNameUnits, name);
    return image;
}

// Example: 1000 data bytes need ceil(1000 / 128) = 8 blocks beyond the 5 fixed ones, 13 in all.
std::uint64_t CAttachmentHeader::RecordBlocks(std::uint64_t dataBytes) {
    return kFixedBlocks + BlocksFor(dataBytes);
}
