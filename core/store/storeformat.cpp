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

}  // namespace StoreFormat
