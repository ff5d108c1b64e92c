/*
 * Appends each UTF-16 unit of the text in its RTF form after a fixed header, and closes the
 * document group with one brace at the end.
 */
#include "tools/plainrtfwriter.h"

#include <cstdint>

QByteArray CPlainRtfWriter::FromPlainText(const QString& text) {
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset128 MS UI Gothic;}}\n"
        "\\pard\\f0 ";
    rtf.reserve(rtf.size() + text.size() * 2 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        switch (u) {
            case u'\\':
            case u'{':
            case u'}':
                rtf += '\\';
                rtf += char(u);
                break;
            case u'\r':
                // "\r\n" is one line break, as is a lone "\r".
                if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
                [[fallthrough]];
            case u'\n':
                rtf += "\\par\n";  // the line end ends the control word and is not text
                break;
            case u'\t':
                rtf += "\\tab ";
                break;
            default:
                // Control characters other than tab, CR and LF are dropped without trace.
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
    rtf += "}";
    return rtf;
}
