// CTextEntryFile: the text file of one diary entry, as export writes it and import reads it.
//
// It turns an entry into the bytes of its file and back, and knows the names: the date
// stem an entry's file and attachment folder are named after, and which file and folder
// names import takes for a date. A day entry's file starts with the lines "TITLE:" title
// and "WEATHER:" weather and an empty line, each ended by CR LF; month and year notes hold
// their body alone. Files are CP932 (the multibyte code page of Japanese Windows) without
// terminator, or UTF-16LE without byte-order mark whose body keeps its terminating NUL. An
// object owns one CP932 converter for all the files of a run (making a converter costs more
// than converting a diary entry); the static forms make one per call.
//
// Contract on failure: nothing here fails. Characters CP932 cannot represent are written
// as '?'; bytes that are not valid in the chosen encoding are read as U+FFFD (CP932) or
// kept as the code units they are (UTF-16, an odd last byte dropped), so that a damaged
// file imports what can be decoded. A name that is not a valid date name is refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <optional>

#include "core/store/datekey.h"

class CTextEntryFile {
public:
    // The text formats of the export and import dialogs. The values are those of the
    // setting IMPORT/TEXT_KIND.
    enum class EEncoding { MultiByte = 0, Utf16 = 1 };

    // What import takes from a file.
    struct SContent {
        QString title;
        QString weather;
        QString body;
        bool hasTitle = false;    // line 1 began with "TITLE:"
        bool hasWeather = false;  // line 2 began with "WEATHER:" or "WEATHER："

        friend bool operator==(const SContent&, const SContent&) = default;
    };

    explicit CTextEntryFile(EEncoding encoding);

    // The file of the entry of `key`: for a day entry the header lines, then `body` when the
    // entry has a plain text (in UTF-16 with its terminating NUL); notes hold `body` alone.
    QByteArray Encode(const CDateKey& key, const QString& title, const QString& weather,
                      const std::optional<QString>& body);
    // The text of a file: UTF-16LE or CP932, each up to the first NUL.
    QString DecodeText(const QByteArray& bytes);
    SContent Decode(const QByteArray& bytes) { return Parse(DecodeText(bytes)); }

    static QByteArray Encode(const CDateKey& key, const QString& title, const QString& weather,
                             const std::optional<QString>& body, EEncoding encoding) {
        return CTextEntryFile(encoding).Encode(key, title, weather, body);
    }
    static QString DecodeText(const QByteArray& bytes, EEncoding encoding) {
        return CTextEntryFile(encoding).DecodeText(bytes);
    }
    static SContent Decode(const QByteArray& bytes, EEncoding encoding) {
        return CTextEntryFile(encoding).Decode(bytes);
    }

    // Title, weather and body of a decoded text. Lines end at LF; line 1 and line 2 are read
    // without their CRs. When both header lines are found the body is everything after the
    // third LF, unchanged; otherwise the body is the whole text.
    static SContent Parse(const QString& text);

    // The file name of an entry's text: its date stem and ".txt".
    static QString FileName(const CDateKey& key) { return key.Stem() + QStringLiteral(".txt"); }
    // Whether `name` (a text file's name without ".txt", or a folder name) is a date name
    // of a real date: "YYYY-MM" (a month note) or "YYYY-MM?DD" (a day, the eighth character
    // not checked), year 1900 or later, month 1-12, day 0 or a day of that month. "YYYY"
    // alone names a year note and is never taken.
    [[nodiscard]] static bool ParseDateName(QStringView name, CDateKey& key);
    // Whether `fileName` ends in ".txt" (in any case, as the system's file names compare).
    static bool IsTextFileName(QStringView fileName);

private:
    // CP932 as CCodePage converts it: characters without a mapping become '?'.
    QByteArray ToCodePage(const QString& text);

    EEncoding m_encoding;
    std::optional<QStringEncoder> m_encoder;  // for MultiByte only
    std::optional<QStringDecoder> m_decoder;
};
