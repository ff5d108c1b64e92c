/*
 * Converts entry records between their byte image and CEntryRecord. Encode always builds the
 * two-block form with header, weather, colours and title. Decode checks the kind byte and reads
 * weather and colours from block 1. It takes the title from block 2 only when two blocks are
 * present and the 32-bit value at byte 8 is at least 2; otherwise it uses the one-block title
 * field. PutColours and GetColours share the offsets below.
 */
#include "core/store/entryrecord.h"

#include "core/store/storeformat.h"

using namespace StoreFormat;

namespace {
constexpr int kWeatherOffset = 65;
constexpr int kTextColour = 88;
constexpr int kHasBackground = 92;
constexpr int kBackground = 96;
constexpr int kBlink = 100;
constexpr int kOwnColours = 102;
// The legacy title takes 20 units, which is 40 bytes, from byte 24 to 63, just before the weather
// at 65.
constexpr int kLegacyTitleOffset = 24;
}  // namespace

void CEntryRecord::PutColours(std::uint8_t* b, const STitleColours& c) {
    Put32(b + kTextColour, c.text);
    b[kHasBackground] = c.hasBackground ? 1 : 0;
    Put32(b + kBackground, c.background);
    b[kBlink] = c.blink;
    b[kOwnColours] = c.own ? 1 : 0;
}

STitleColours CEntryRecord::GetColours(const std::uint8_t* b) {
    STitleColours c;
    c.text = Get32(b + kTextColour);
    // Only a byte of exactly 1 reads as true.
    c.hasBackground = b[kHasBackground] == 1;
    c.background = Get32(b + kBackground);
    c.blink = b[kBlink];
    c.own = b[kOwnColours] == 1;
    return c;
}

bool CEntryRecord::Decode(const QByteArray& blocks, CEntryRecord& out) {
    if (blocks.size() < qsizetype(kBlockSize)) return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(blocks.constData());
    if (b[0] != kEntry) return false;
    out.weather = GetText16(b + kWeatherOffset, kWeatherUnits);
    out.colours = GetColours(b);
    // A 256-byte buffer is not enough on its own. A record whose value at byte 8 is below 2 still
    // takes its title from block 1.
    if (blocks.size() >= qsizetype(2 * kBlockSize) && Get32(b + 8) >= 2) {
        out.title = GetText16(b + kBlockSize, kTitleUnits);
    } else {
        out.title = GetText16(b + kLegacyTitleOffset, kLegacyTitleUnits);
    }
    return true;
}

QByteArray CEntryRecord::Encode(const CDateKey& key) const {
    QByteArray image(2 * kBlockSize, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(image.data());
    SRecordHeader h;
    h.kind = kEntry;
    h.key = key;
    h.length = 2;
    h.Encode(b);
    PutText16(b + kWeatherOffset, kWeatherUnits, weather);
    // The colours start at 88, after the weather field, which runs 20 bytes from 65 to 84, so the
    // two do not overlap.
    PutColours(b, colours);
    PutText16(b + kBlockSize, kTitleUnits, title);
    return image;
}
