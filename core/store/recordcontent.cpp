/*
 * Decodes deciphered body, plain-text and attachment records into their contents. Each declared
 * length is checked against the record's size and the caller's byte limit before anything is
 * copied or inflated. UnpackBody and AttachmentData return copies. PlainTextView returns a view
 * into the record or into a reusable buffer, and PlainText copies that view into a QString.
 * Inflation goes through CStreamCodec with the declared size as its limit, so a stream that runs
 * longer fails.
 */
#include "core/store/recordcontent.h"

#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/store/storeformat.h"
#include "core/store/streamcodec.h"

using namespace StoreFormat;

namespace RecordContent {

std::optional<QByteArray> UnpackBody(const QByteArray& record, std::uint64_t dataOffset,
                                     std::uint64_t unpacked, bool packed, std::uint64_t stored,
                                     std::uint64_t maxBytes) {
    // The data must lie inside the record, and inflate to no more than the record says.
    const std::uint64_t size = std::uint64_t(record.size());
    // Clamping keeps capacity at zero instead of wrapping when the offset passes the record's end:
    // a 100-byte record with offset 128 gives capacity 0.
    const std::uint64_t capacity = size - std::min(dataOffset, size);
    const char* data = record.constData() + std::min(dataOffset, size);
    // Tested before any allocation, so a huge declared size costs nothing.
    if (unpacked > maxBytes) return std::nullopt;
    if (!packed) {
        if (unpacked <= capacity) return QByteArray(data, qsizetype(unpacked));
        return std::nullopt;
    }
    QByteArray out;
    // The stored stream must fit after the offset, and Expand fails if it inflates past
    // `unpacked`.
    if (stored <= capacity && CStreamCodec::Expand(data, std::size_t(stored), out, unpacked))
        return out;
    return std::nullopt;
}

QString Utf16Text(const char* data, std::size_t bytes) {
    // An odd byte count drops its last byte: 7 bytes give 3 units.
    const qsizetype n = qsizetype(bytes / 2);
    QString s(n, Qt::Uninitialized);
    std::memcpy(s.data(), data, std::size_t(n) * 2);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (QChar& c : s) c = QChar(qFromLittleEndian(c.unicode()));
    }
    const qsizetype end = s.indexOf(QChar(0));
    if (end >= 0) s.truncate(end);
    return s;
}

EBody PlainTextView(const QByteArray& record, std::uint64_t maxBytes, QByteArray& buffer,
                    QStringView& text) {
    text = QStringView();
    // A record shorter than one block cannot hold the fields at bytes 24 to 35, so it counts as
    // the wrong kind rather than damaged.
    if (record.size() < qsizetype(kBlockSize)) return EBody::WrongKind;
    const auto* b = reinterpret_cast<const std::uint8_t*>(record.constData());
    if (b[0] != kPlainText) return EBody::WrongKind;
    // The checks of UnpackBody, without its copy.
    const std::uint64_t unpacked = Get32(b + 24);
    const bool packed = b[28] == 1;
    const std::uint64_t stored = Get32(b + 32);
    const std::uint64_t size = std::uint64_t(record.size());
    const std::uint64_t capacity = size - std::min(kPlainTextDataOffset, size);
    const char* data = record.constData() + std::min(kPlainTextDataOffset, size);
    if (unpacked > maxBytes) return EBody::Damaged;
    const char* bytes = data;
    std::size_t length = 0;
    // Unpacked text is viewed in place in the record; packed text is viewed in `buffer` after
    // inflating.
    if (!packed) {
        if (unpacked > capacity) return EBody::Damaged;
        length = std::size_t(unpacked);
    } else {
        if (stored > capacity || !CStreamCodec::ExpandReusing(data, std::size_t(stored), buffer, unpacked))
            return EBody::Damaged;
        bytes = buffer.constData();
        length = std::size_t(buffer.size());
    }
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        // The store's text is little-endian: turned in a copy of our own.
        if (bytes != buffer.constData()) buffer = QByteArray(bytes, qsizetype(length));
        auto* u = reinterpret_cast<char16_t*>(buffer.data());
        for (std::size_t i = 0; i < length / 2; ++i) u[i] = qFromLittleEndian(u[i]);
        bytes = buffer.constData();
    }
    QStringView view(reinterpret_cast<const char16_t*>(bytes), qsizetype(length / 2));
    const qsizetype end = view.indexOf(QChar(0));
    // The view ends at the first NUL, or at the data's end when there is none.
    text = end >= 0 ? view.left(end) : view;
    return EBody::Ok;
}

EBody PlainText(const QByteArray& record, std::uint64_t maxBytes, QString& text) {
    QByteArray buffer;
    QStringView view;
    const EBody verdict = PlainTextView(record, maxBytes, buffer, view);
    // On failure `text` keeps whatever it held.
    if (verdict == EBody::Ok) text = view.toString();
    return verdict;
}

SAttachment AttachmentData(const QByteArray& record, std::uint64_t maxBytes) {
    SAttachment a;
    // A trailing partial block is ignored.
    const std::uint64_t blocks = std::uint64_t(record.size()) / kBlockSize;
    // The header and the name area, as far as the record reaches.
    const QByteArray fixed = QByteArray::fromRawData(
        record.constData(),
        qsizetype(std::min<std::uint64_t>(CAttachmentHeader::kFixedBlocks, blocks) * kBlockSize));
    if (blocks == 0 || !CAttachmentHeader::Decode(fixed, a.header)) {
        a.state = SAttachment::EState::NoHeader;
        return a;
    }
    // The header may decode from fewer blocks, but the data offset then lies beyond the record.
    if (blocks < CAttachmentHeader::kFixedBlocks) {
        a.state = SAttachment::EState::TooShort;
        return a;
    }
    const CAttachmentHeader& h = a.header;
    const std::uint64_t stored = h.DataBytes();
    // This comes after the TooShort test, so the subtraction cannot wrap.
    if (stored > (blocks - CAttachmentHeader::kFixedBlocks) * kBlockSize) {
        a.state = SAttachment::EState::Damaged;
        return a;
    }
    // Checked after Damaged, so a record whose data overruns its blocks reports Damaged even when
    // it is also too large.
    if (h.size > maxBytes) {
        a.state = SAttachment::EState::TooLarge;
        return a;
    }
    const char* data = record.constData() + CAttachmentHeader::kDataOffset;
    if (h.compressed) {
        // Expand rejects output beyond h.size, and the size comparison rejects a stream that ends
        // short of it.
        if (!CStreamCodec::Expand(data, std::size_t(stored), a.data, h.size) ||
            std::uint64_t(a.data.size()) != h.size) {
            a.data.clear();
            a.state = SAttachment::EState::Damaged;
            return a;
        }
    } else {
        a.data = QByteArray(data, qsizetype(h.size));
    }
    a.state = SAttachment::EState::Ok;
    return a;
}

}  // namespace RecordContent
