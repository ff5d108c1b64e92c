/*
 * Turns a CRichText into RTF bytes in two passes over its paragraphs. The first pass collects each
 * distinct font (face name plus character set) and each distinct 24-bit colour in order of first
 * use. The second writes the header, the font and colour tables, then every paragraph and run.
 * Both passes find indices through the same linear-search lambdas, so a run's \f and \cf numbers
 * always match the table positions. AppendText escapes all body text, and AppendFaceName writes
 * font-table names.
 */
#include "core/richtext/rtfwriter.h"

#include <QStringEncoder>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Escapes and encodes one text for the body: see the header.
void AppendText(QByteArray& rtf, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        switch (u) {
            case u'\\':
            case u'{':
            case u'}':
                rtf += '\\';
                rtf += char(u);
                break;
            case u'\t':
                rtf += "\\tab ";
                break;
            case CRichText::kLineBreak:
            case u'\n':
            case u'\v':
                rtf += "\\line ";
                break;
            case u'\r':
                // Skipping the '\n' after '\r' makes a Windows line end one \line, not two.
                if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;  // "\r\n" is one break
                rtf += "\\line ";
                break;
            default:
                // Other C0 controls and DEL are dropped, so they never reach the output.
                if (u < 0x20 || u == 0x7F) break;
                if (u < 0x80) {
                    rtf += char(u);
                } else {
                    rtf += "\\u";
                    rtf += QByteArray::number(int(std::int16_t(u)));
                    rtf += '?';
                }
                break;
        }
    }
}

void AppendHexByte(QByteArray& rtf, unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    rtf += "\\'";
    // The high nibble comes first, so byte 0x82 becomes \'82.
    rtf += kHex[b >> 4];
    rtf += kHex[b & 0x0F];
}

// A face name in the font table: in a Shift-JIS font, characters CP932 has are written as
// their \'hh bytes, as rich edit writes them, so that readers without \u read them too.
void AppendFaceName(QByteArray& rtf, QStringView name, int charset) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // ASCII, faces outside Shift-JIS and lone surrogate halves go through the ordinary body
        // escaping.
        if (u < 0x80 || charset != SCharFormat::kShiftJisCharset || QChar::isSurrogate(u)) {
            if (u != u';') AppendText(rtf, name.mid(i, 1));  // ';' would end the name
            continue;
        }
        // A new stateless encoder for each unit keeps one failed character from affecting the
        // next.
        QStringEncoder encoder("CP932", QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(name.mid(i, 1));
        if (encoder.hasError() || bytes.isEmpty()) {
            AppendText(rtf, name.mid(i, 1));
        } else {
            for (const char b : bytes) AppendHexByte(rtf, static_cast<unsigned char>(b));
        }
    }
}

struct SFontEntry {
    QString family;
    int charset;
};

// A charset set in the model wins; otherwise Japanese faces get Shift-JIS and every other face
// gets 0.
int CharsetFor(const SCharFormat& f) {
    if (f.charset != SCharFormat::kUnknownCharset) return f.charset;
    return CRtfWriter::IsJapaneseFace(f.family) ? SCharFormat::kShiftJisCharset : 0;
}

}  // namespace

bool CRtfWriter::IsJapaneseFace(QStringView family) {
    for (const QChar c : family) {
        // Kana, CJK ideographs and full-width forms: a face named in Japanese.
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    static const char* const kPrefixes[] = {
        "MS Gothic",
        "MS PGothic",
        "MS UI Gothic",
        "MS Mincho",
        "MS PMincho",
        "Meiryo",
        "Yu Gothic",
        "Yu Mincho",
        "YuGothic",
        "YuMincho",
        "BIZ UD",
        "UD Digi Kyokasho",
        "HG",
        "IPA",
        "Takao",
        "VL Gothic",
        "VL PGothic",
        "Hiragino",
        "Osaka",
        "Noto Sans JP",
        "Noto Serif JP",
        "Source Han Sans JP",
        "Source Han Serif JP",
    };
    for (const char* prefix : kPrefixes) {
        if (family.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    }
    return family.endsWith(QLatin1String(" JP"), Qt::CaseInsensitive);  // Noto Sans CJK JP
}

QByteArray CRtfWriter::Write(const CRichText& text) {
    // The fonts and colours used, in the order they first appear.
    std::vector<SFontEntry> fonts;
    std::vector<std::uint32_t> colours;
    bool anyWithoutFace = false;
    const auto fontIndex = [&](const SCharFormat& f) -> int {
        const int charset = CharsetFor(f);
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            // A face is keyed by family and charset, so one family used with two charsets gets two
            // table entries.
            if (fonts[i].family == f.family && fonts[i].charset == charset) return int(i);
        }
        return -1;
    };
    const auto colourIndex = [&](std::uint32_t c) -> int {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // Indices start at 1 because the table opens with an empty entry. A return of 0
            // therefore means "not yet collected".
            if (colours[i] == c) return int(i) + 1;  // entry 0 is the automatic colour
        }
        return 0;
    };
    for (const SParagraph& p : text.Paragraphs()) {
        for (const STextRun& run : p.runs) {
            const SCharFormat& f = run.format;
            // Faceless runs take no table entry; they only stop \deff0 from being written.
            if (f.family.isEmpty())
                anyWithoutFace = true;
            else if (fontIndex(f) < 0)
                fonts.push_back({f.family, CharsetFor(f)});
            // Colours are masked to 24 bits before lookup, so values that differ only above bit 23
            // share one entry.
            if (f.colour && colourIndex(*f.colour & 0xFFFFFF) == 0)
                colours.push_back(*f.colour & 0xFFFFFF);
        }
    }

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932";
    // \deff0 is written only when every run names a face, so faceless runs are never forced into
    // font 0.
    if (!anyWithoutFace && !fonts.empty()) rtf += "\\deff0";
    rtf += "\\uc1";
    if (!fonts.empty()) {
        rtf += "{\\fonttbl";
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            // \fnil leaves the font family unstated; only the name and \fcharset identify it.
            rtf += "{\\f" + QByteArray::number(qulonglong(i)) + "\\fnil\\fcharset" +
                   QByteArray::number(fonts[i].charset) + ' ';
            AppendFaceName(rtf, fonts[i].family, fonts[i].charset);
            rtf += ";}";
        }
        rtf += '}';
    }
    if (!colours.empty()) {
        rtf += "{\\colortbl;";
        for (const std::uint32_t c : colours) {
            // Red sits in the low byte, green in bits 8–15 and blue in 16–23, e.g. 0x0000FF gives
            // \red255\green0\blue0.
            rtf += "\\red" + QByteArray::number(c & 0xFF) + "\\green" +
                   QByteArray::number((c >> 8) & 0xFF) + "\\blue" +
                   QByteArray::number((c >> 16) & 0xFF) + ';';
        }
        rtf += '}';
    }
    rtf += '\n';

    const std::vector<SParagraph>& paragraphs = text.Paragraphs();
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const SParagraph& p = paragraphs[i];
        // \pard resets paragraph properties, so an alignment never carries over into the next
        // paragraph.
        rtf += "\\pard";
        switch (p.align) {
            case SParagraph::kLeft:
                break;
            case SParagraph::kCentre:
                rtf += "\\qc";
                break;
            case SParagraph::kRight:
                rtf += "\\qr";
                break;
            case SParagraph::kJustify:
                rtf += "\\qj";
                break;
        }
        for (const STextRun& run : p.runs) {
            const SCharFormat& f = run.format;
            // Putting each run in its own group ends its formatting at the '}', so the next run
            // starts clean without \plain.
            rtf += '{';
            // The lookup always succeeds here, because the first pass added every faced run's
            // family and charset.
            if (!f.family.isEmpty()) rtf += "\\f" + QByteArray::number(fontIndex(f));
            // Size is always written in half points, e.g. 24 for 12 pt.
            rtf += "\\fs" + QByteArray::number(f.halfPoints);
            if (f.bold) rtf += "\\b";
            if (f.italic) rtf += "\\i";
            if (f.underline) rtf += "\\ul";
            if (f.strikeOut) rtf += "\\strike";
            if (f.colour) rtf += "\\cf" + QByteArray::number(colourIndex(*f.colour & 0xFFFFFF));
            rtf += ' ';
            AppendText(rtf, run.text);
            rtf += '}';
        }
        // The line end of the file ends the control word and is not text.
        if (i + 1 < paragraphs.size()) rtf += "\\par\n";
    }
    rtf += '}';
    return rtf;
}
