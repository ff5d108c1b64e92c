/*
 * Converts a sticky note between its fields and a three-block image. The first block holds the
 * record header and the font, colour and placement fields, the second the blink and the start and
 * end dates, and the third the text. Decode pads short input with zeros, so a one-block note reads
 * with blank later fields. Encode always writes three blocks under a header of length 3.
 */
#include "core/store/stickynoterecord.h"

#include "core/store/storeformat.h"

using namespace StoreFormat;

bool CStickyNoteRecord::Decode(const QByteArray& blocks, CStickyNoteRecord& out) {
    if (blocks.size() < qsizetype(kBlockSize)) return false;
    QByteArray all = blocks.left(3 * kBlockSize);
    // A 128-byte input gains 256 zero bytes: both date flags read 0 and the text reads empty.
    if (all.size() < qsizetype(3 * kBlockSize)) all.append(3 * kBlockSize - all.size(), '\0');
    const auto* b = reinterpret_cast<const std::uint8_t*>(all.constData());
    if (b[0] != kStickyNote) return false;
    out.fontFace = GetText16(b + 64, kFaceUnits);
    out.fontWidth = Get32(b + 96);
    out.fontHeight = Get32(b + 100);
    out.fontWeight = Get32(b + 104);
    out.italic = b[108] == 1;
    out.textColour = Get32(b + 112);
    out.backColour = Get32(b + 116);
    out.position = Get32(b + 120);
    out.side = b[124];
    out.transparency = b[125];
    const std::uint8_t* b2 = b + kBlockSize;
    out.blink = b2[0];
    out.hasStart = b2[1] == 1;
    // The year is stored as 16 bits and cast to signed, matching how Encode writes it.
    out.start = CDateKey(static_cast<std::int16_t>(Get16(b2 + 2)), b2[4], b2[5]);
    out.hasEnd = b2[6] == 1;
    out.end = CDateKey(static_cast<std::int16_t>(Get16(b2 + 8)), b2[10], b2[11]);
    out.text = GetText16(b + 2 * kBlockSize, kTextUnits);
    return true;
}

QByteArray CStickyNoteRecord::Encode(const CDateKey& key) const {
    QByteArray image(3 * kBlockSize, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(image.data());
    SRecordHeader h;
    h.kind = kStickyNote;
    h.key = key;
    h.length = 3;
    h.Encode(b);
    // PutText16 keeps at most 16 units and writes no terminator when the field is full.
    PutText16(b + 64, kFaceUnits, fontFace);
    Put32(b + 96, fontWidth);
    Put32(b + 100, fontHeight);
    Put32(b + 104, fontWeight);
    b[108] = italic ? 1 : 0;
    Put32(b + 112, textColour);
    Put32(b + 116, backColour);
    Put32(b + 120, position);
    b[124] = side;
    b[125] = transparency;
    std::uint8_t* b2 = b + kBlockSize;
    b2[0] = blink;
    b2[1] = hasStart ? 1 : 0;
    Put16(b2 + 2, static_cast<std::uint16_t>(start.year()));
    b2[4] = start.month();
    b2[5] = start.day();
    b2[6] = hasEnd ? 1 : 0;
    Put16(b2 + 8, static_cast<std::uint16_t>(end.year()));
    b2[10] = end.month();
    b2[11] = end.day();
    PutText16(b + 2 * kBlockSize, kTextUnits, text);
    return image;
}
