// The entry record (kind 1): title, weather and title colours of a day entry, month note
// or year note. Two blocks: block 1 holds the weather (offset 65, 10 UTF-16 units) and the
// colours (88-102); block 2 the title (64 units). Older stores hold a one-block form whose
// title is bytes 24-63 of block 1 (20 units); it is read, never written.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/store/datekey.h"

struct STitleColours {
    std::uint32_t text = 0;        // 0x00BBGGRR
    bool hasBackground = false;
    std::uint32_t background = 0;  // 0x00BBGGRR
    std::uint8_t blink = 0;        // 0 none, 1 text, 2 text and background
    bool own = false;              // chosen for this entry, not the default

    friend bool operator==(const STitleColours&, const STitleColours&) = default;
};

class CEntryRecord {
public:
    static constexpr int kTitleUnits = 64;
    static constexpr int kLegacyTitleUnits = 20;
    static constexpr int kWeatherUnits = 10;

    QString title;
    QString weather;
    STitleColours colours;

    // Decodes a record from its first block and, for the two-block form, its title block
    // (`blocks` is 128 or 256 bytes). False when the bytes are not an entry record.
    [[nodiscard]] static bool Decode(const QByteArray& blocks, CEntryRecord& out);
    // The two-block image with its record header; title and weather are cut to their fields.
    QByteArray Encode(const CDateKey& key) const;

    // Writes the colour fields into an existing first block (offsets 88-102).
    static void PutColours(std::uint8_t* block1, const STitleColours& colours);
    static STitleColours GetColours(const std::uint8_t* block1);
};
