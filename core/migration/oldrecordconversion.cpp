#include "core/migration/oldrecordconversion.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "core/settings/appsettings.h"
#include "core/store/codepage.h"
#include "core/store/storeformat.h"
#include "core/store/streamcodec.h"

using namespace StoreFormat;

namespace {

// Entry record (block 1).
constexpr int kEntryColourNumber = 64;  // the title colour number of old versions
constexpr int kEntryWeather = 65;
constexpr int kEntryWeatherBytes = 20;
constexpr int kEntryWeatherUnits = 10;
constexpr int kEntryTextColour = 88;
constexpr int kEntryHasBackground = 92;
constexpr int kEntryBackground = 96;
constexpr int kEntryBlink = 100;
constexpr int kEntryOwnColours = 102;
constexpr int kEntryOldTitle = 24;  // the title of a one-block record, bytes 24-63
constexpr int kEntryOldTitleBytes = 40;
constexpr int kTitleUnits = 64;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Plain-text record.
constexpr int kPlainLength = 24;
constexpr int kPlainPacked = 28;
constexpr int kPlainStored = 32;
constexpr int kPlainData = 44;
constexpr std::uint64_t kPlainFirstData = kBlockSize - kPlainData;  // 84

// Sticky-note record (block 1 unless said otherwise).
constexpr int kNoteOldText = 24;  // ANSI text of old versions, bytes 24-63
constexpr int kNoteOldTextBytes = 40;
constexpr int kNoteFace = 64;
constexpr int kNoteFaceBytes = 32;
constexpr int kNoteFaceUnits = 16;
constexpr int kNotePosition = 120;
constexpr int kNoteTransparency = 125;
constexpr int kNoteTextUnits = 64;
constexpr std::uint64_t kNoteBlocks = 3;

// Attachment record of old versions: ANSI name at 128, data from 384.
constexpr int kOldNameOffset = 128;
constexpr int kOldNameBytes = 256;
constexpr qsizetype kOldDataOffset = 384;
constexpr int kNameUnits = 256;

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }
const std::uint8_t* Bytes(const QByteArray& a) {
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

// ANSI text of a fixed field, up to its first NUL, as at most `units` UTF-16 units.
QString AnsiField(const std::uint8_t* p, int bytes, int units) {
    return CCodePage::FromAnsiZ(reinterpret_cast<const char*>(p), bytes).left(units);
}

bool IsWholeRecord(const QByteArray& record) {
    return record.size() >= qsizetype(kBlockSize) && record.size() % qsizetype(kBlockSize) == 0;
}

// A plain-text record of the current layout for `text`, keeping the 24-byte record
// header of the old record apart from its length: UTF-16LE with its terminating NUL,
// compressed.
COldRecordConversion::EResult PlainTextRecord(const QByteArray& oldRecord, QString text,
                                              QByteArray& out) {
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
    QByteArray raw(qsizetype((text.size() + 1) * 2), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) Put16(Bytes(raw) + 2 * i, text[i].unicode());
    QByteArray packed;
    if (!CStreamCodec::Compress(raw.constData(), std::size_t(raw.size()), packed))
        return COldRecordConversion::EResult::CompressFailed;
    const std::uint64_t stored = std::uint64_t(packed.size());
    const std::uint64_t length =
        stored <= kPlainFirstData ? 1 : 2 + (stored - kPlainFirstData) / kBlockSize;
    out = QByteArray(qsizetype(length * kBlockSize), '\0');
    auto* b = Bytes(out);
    std::memcpy(b, oldRecord.constData(), kRecordHeaderSize);
    Put32(b + 8, std::uint32_t(length));
    Put32(b + kPlainLength, std::uint32_t(raw.size()));
    b[kPlainPacked] = 1;
    Put32(b + kPlainStored, std::uint32_t(stored));
    std::memcpy(b + kPlainData, packed.constData(), std::size_t(packed.size()));
    return COldRecordConversion::EResult::Converted;
}

}  // namespace

std::uint32_t COldRecordConversion::TitleColourOf(std::uint8_t number) {
    if (number >= CAppSettings::kBasicColors.size()) return kWhite;
    return std::uint32_t(CAppSettings::kBasicColors[number]);
}

COldRecordConversion::EResult COldRecordConversion::ConvertEntry(int version,
                                                                 const QByteArray& record,
                                                                 QByteArray& out) {
    out.clear();
    if (!IsWholeRecord(record)) return EResult::Damaged;
    const bool twoBlocks =
        Get32(Bytes(record) + 8) >= 2 && record.size() >= qsizetype(2 * kBlockSize);
    QByteArray image(qsizetype(2 * kBlockSize), '\0');
    auto* b = Bytes(image);
    auto* title = b + kBlockSize;
    std::memcpy(b, record.constData(), kBlockSize);
    if (twoBlocks)
        std::memcpy(title, record.constData() + kBlockSize, kBlockSize);
    else
        std::memcpy(title, record.constData() + kEntryOldTitle, kEntryOldTitleBytes);
    Put32(b + 8, 2);

    if (version <= kLastColourIndexVersion) {
        Put32(b + kEntryTextColour, TitleColourOf(b[kEntryColourNumber]));
        b[kEntryHasBackground] = 0;
        Put32(b + kEntryBackground, kWhite);
        b[kEntryBlink] = 0;
    }
    const bool own =
        Get32(b + kEntryTextColour) != 0 || b[kEntryHasBackground] != 0 || b[kEntryBlink] != 0;
    b[kEntryOwnColours] = own ? 1 : 0;

    if (version <= kLastAnsiVersion) {
        const QString titleText = AnsiField(title, int(kBlockSize), kTitleUnits);
        PutText16(title, kTitleUnits, titleText);
        const QString weather =
            AnsiField(b + kEntryWeather, kEntryWeatherBytes, kEntryWeatherUnits);
        PutText16(b + kEntryWeather, kEntryWeatherUnits, weather);
    }
    out = image;
    return EResult::Converted;
}

COldRecordConversion::EResult COldRecordConversion::ConvertPlainText(int version,
                                                                     const QByteArray& record,
                                                                     QByteArray& out) {
    out.clear();
    if (!IsWholeRecord(record)) return EResult::Damaged;
    if (version > kUncompressedTextVersion) {
        out = record;
        return EResult::Converted;
    }
    const auto* b = Bytes(record);
    const std::uint64_t length = Get32(b + kPlainLength);
    if (length > std::uint64_t(record.size() - kPlainData)) return EResult::Damaged;
    const char* data = record.constData() + kPlainData;
    QString text;
    if (version <= kLastAnsiVersion) {
        text = CCodePage::FromAnsiZ(data, qsizetype(length));
    } else {
        text.resize(qsizetype(length / 2));
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(Get16(reinterpret_cast<const std::uint8_t*>(data) + 2 * i));
    }
    return PlainTextRecord(record, text, out);
}

COldRecordConversion::EResult COldRecordConversion::ConvertStickyNote(int version,
                                                                      const QByteArray& record,
                                                                      int mainWindowHeight,
                                                                      QByteArray& out) {
    out.clear();
    if (!IsWholeRecord(record)) return EResult::Damaged;
    if (version > kLastPixelPositionVersion) {
        out = record;
        return EResult::Converted;
    }
    QByteArray image(qsizetype(kNoteBlocks * kBlockSize), '\0');
    auto* b = Bytes(image);
    if (version <= kLastAnsiVersion) {
        // One block of old; the blink settings of block 2 start all zero.
        std::memcpy(b, record.constData(), kBlockSize);
        const QString text = AnsiField(b + kNoteOldText, kNoteOldTextBytes, kNoteTextUnits);
        PutText16(b + 2 * kBlockSize, kNoteTextUnits, text);
        const QString face = AnsiField(b + kNoteFace, kNoteFaceBytes, kNoteFaceUnits);
        PutText16(b + kNoteFace, kNoteFaceUnits, face);
        if (version <= kLastNoTransparencyVersion) b[kNoteTransparency] = 0;
    } else {
        std::memcpy(b, record.constData(),
                    std::size_t(std::min<qsizetype>(record.size(), image.size())));
    }
    Put32(b + 8, std::uint32_t(kNoteBlocks));
    const int height = mainWindowHeight > 0 ? mainWindowHeight : 1;
    const std::uint64_t position =
        std::uint64_t(Get32(b + kNotePosition)) * kMaxPosition / std::uint64_t(height);
    Put32(b + kNotePosition, std::uint32_t(std::min<std::uint64_t>(position, kMaxPosition)));
    out = image;
    return EResult::Converted;
}

COldRecordConversion::EResult COldRecordConversion::ConvertAttachment(int version,
                                                                      const QByteArray& record,
                                                                      QByteArray& out) {
    out.clear();
    if (!IsWholeRecord(record)) return EResult::Damaged;
    if (version > kLastAnsiVersion) {
        out = record;
        return EResult::Converted;
    }
    if (record.size() < kOldDataOffset) return EResult::Damaged;
    // Header block, then the name grown from two blocks of ANSI to four of UTF-16, then
    // the data blocks as they are.
    const QString name = AnsiField(Bytes(record) + kOldNameOffset, kOldNameBytes, kNameUnits);
    QByteArray image = record.left(qsizetype(kBlockSize));
    QByteArray area(qsizetype(4 * kBlockSize), '\0');
    PutText16(Bytes(area), kNameUnits, name);
    image.append(area);
    image.append(record.constData() + kOldDataOffset, record.size() - kOldDataOffset);
    Put32(Bytes(image) + 8, std::uint32_t(image.size() / qsizetype(kBlockSize)));
    out = image;
    return EResult::Converted;
}
