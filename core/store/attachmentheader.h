// The first five blocks of an attachment record (kind 4) or a thumbnail record (kind 7):
// the 128-byte header block (number, sizes, file times and attributes, compression,
// rotation) and the 512-byte name area (256 UTF-16 units). The data follows at byte 640.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/store/datekey.h"

class CAttachmentHeader {
public:
    static constexpr int kNameUnits = 256;
    static constexpr std::uint64_t kDataOffset = 640;
    static constexpr std::uint64_t kFixedBlocks = 5;

    std::uint8_t kind = 4;
    CDateKey key;
    std::uint32_t recordLength = 0;  // blocks
    std::uint32_t number = 0;
    std::uint64_t size = 0;  // uncompressed size of the file
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
    std::uint8_t attributes = 0;
    bool compressed = false;
    std::uint64_t storedSize = 0;  // when compressed; 0 otherwise
    std::uint8_t rotation = 0;     // quarter turns 0-3
    QString name;

    // Bytes of data the record holds: the stored size when compressed, else the size.
    std::uint64_t DataBytes() const { return compressed ? storedSize : size; }

    // Decodes the header block; the name too when `bytes` holds the name area (640 bytes).
    [[nodiscard]] static bool Decode(const QByteArray& bytes, CAttachmentHeader& out);
    // The 640-byte header and name area with a record header of `recordLength` blocks.
    QByteArray EncodeFixedPart() const;
    // Record length for `dataBytes` bytes of data: 5 + ceil(dataBytes / 128).
    static std::uint64_t RecordBlocks(std::uint64_t dataBytes);
};
