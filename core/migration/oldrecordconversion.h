// COldRecordConversion: the records of older versions' stores turned into the current
// record layouts.
//
// Old stores of every version index (4 to 10 by file name, 5 for the converter's output)
// share the current block format, cipher and key; only the content of their entry,
// plain-text, sticky-note and attachment records differs. Each function takes the
// deciphered image of one old record and the version index and returns the image of the
// record to write: ANSI (CP932) text becomes UTF-16, old title colour numbers go through
// the 16-colour table, plain text is compressed, sticky notes grow to three blocks with
// their positions in ten-thousandths of the main window's height, attachment names move
// to the 512-byte UTF-16 name area. Fields that no conversion names are taken over byte
// for byte. Pure functions on memory; no I/O.
//
// Contract on failure: a record whose lengths do not fit its own image is reported as
// damaged, a body that zlib cannot pack as a compression failure; the output is then
// left empty. Nothing throws.
#pragma once

#include <QByteArray>
#include <cstdint>

class COldRecordConversion {
public:
    enum class EResult { Converted, Damaged, CompressFailed };

    // Highest version index that stores plain text as ANSI text, entries as ANSI titles,
    // one-block sticky notes and attachments with ANSI names.
    static constexpr int kLastAnsiVersion = 7;
    // Highest version index whose title colour is a number into the 16-colour table.
    static constexpr int kLastColourIndexVersion = 5;
    // Highest version index whose sticky notes keep their transparency byte unused.
    static constexpr int kLastNoTransparencyVersion = 5;
    // The version index whose plain text is uncompressed UTF-16.
    static constexpr int kUncompressedTextVersion = 8;
    // Highest version index whose sticky-note positions are pixels.
    static constexpr int kLastPixelPositionVersion = 9;
    // Sticky-note positions are kept between 0 and this many ten-thousandths.
    static constexpr std::uint32_t kMaxPosition = 10000;

    // An entry record (one or two blocks) as a two-block record.
    [[nodiscard]] static EResult ConvertEntry(int version, const QByteArray& record,
                                              QByteArray& out);
    // A plain-text record as a compressed plain-text record of the current layout.
    [[nodiscard]] static EResult ConvertPlainText(int version, const QByteArray& record,
                                                  QByteArray& out);
    // A sticky-note record as a three-block record; `mainWindowHeight` (pixels, above 0)
    // is the height old pixel positions are measured against.
    [[nodiscard]] static EResult ConvertStickyNote(int version, const QByteArray& record,
                                                   int mainWindowHeight, QByteArray& out);
    // An attachment record with its name in the current name area.
    [[nodiscard]] static EResult ConvertAttachment(int version, const QByteArray& record,
                                                   QByteArray& out);

    // The colour of an old title colour number: the 16-colour table, 0xFFFFFF beyond it.
    static std::uint32_t TitleColourOf(std::uint8_t number);
};
