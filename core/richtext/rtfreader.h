// CRtfReader: reads an RTF document into a CRichText.
//
// It reads what Windows rich edit controls and word processors write: the font table with
// character sets, the colour table, \plain, \b, \i, underlines, \strike, \fs, \cf, \pard
// with its alignment, \par, \line, \tab, \uN with its fallback (\ucN), the named special
// characters, and text bytes (\'hh, or raw) decoded by the code page of the font's character
// set (CP932 double-byte pairs for \fcharset128), else of the document's \ansicpg. Groups
// starting with \* and destinations that hold no body text (pictures, objects, style sheet,
// information, headers, footnotes, field instructions and others) are skipped; hidden text
// (\v) is left out.
//
// RTF is untrusted input. The reader is a loop over the bytes with its own group stack; it
// never recurses, never reads past the data and keeps within SRtfLimits. It fails (returns
// nothing) when the data does not start as an RTF document, when the document group is never
// closed, or when a limit is passed; the caller then falls back to the plain text.
#pragma once

#include <QByteArray>
#include <optional>

#include "core/richtext/richtext.h"

struct SRtfLimits {
    qsizetype maxInputBytes = 64 * 1024 * 1024;
    int maxGroupDepth = 512;                   // groups read (skipped groups may nest deeper)
    qsizetype maxTextUnits = 8 * 1024 * 1024;  // UTF-16 units of body text
    qsizetype maxRuns = 200'000;
    qsizetype maxParagraphs = 200'000;
    int maxFonts = 1024;
    int maxColours = 1024;
};

class CRtfReader {
public:
    [[nodiscard]] static std::optional<CRichText> Read(const QByteArray& rtf,
                                                       SRtfLimits limits = {});
};
