// The sticky-note record (kind 3): three blocks holding one note's font, colours,
// position at the window edge, transparency, blink period and its text (64 UTF-16 units).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/store/datekey.h"

class CStickyNoteRecord {
public:
    static constexpr int kFaceUnits = 16;
    static constexpr int kTextUnits = 64;

    QString fontFace;
    std::uint32_t fontWidth = 0;
    std::uint32_t fontHeight = 0;  // pixels at 96 dpi
    std::uint32_t fontWeight = 0;
    bool italic = false;
    std::uint32_t textColour = 0;
    std::uint32_t backColour = 0;
    std::uint32_t position = 0;  // ten-thousandths of the reference height
    std::uint8_t side = 0;       // 0 left, 1 right
    std::uint8_t transparency = 0;
    std::uint8_t blink = 0;
    bool hasStart = false;
    CDateKey start;
    bool hasEnd = false;
    CDateKey end;
    QString text;

    // Decodes 128 to 384 bytes; missing blocks read as zero. False when not kind 3.
    [[nodiscard]] static bool Decode(const QByteArray& blocks, CStickyNoteRecord& out);
    QByteArray Encode(const CDateKey& key) const;

    friend bool operator==(const CStickyNoteRecord&, const CStickyNoteRecord&) = default;
};
