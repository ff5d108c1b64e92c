// A readable form of a CRichText for comparing whole bodies in tables of cases.
#pragma once

#include <QString>
#include <QStringList>

#include "core/richtext/richtext.h"

// Paragraphs joined by "¶", each opened by "<c>", "<r>" or "<j>" unless left aligned; each
// run as "[face,charset,half-points,flags,colour]text" with the flags b, i, u, s and the
// colour as #RRGGBB (left out when automatic); tabs as "→" and line breaks as "↵".
inline QString Describe(const CRichText& text) {
    QStringList paragraphs;
    for (const SParagraph& p : text.Paragraphs()) {
        QString out;
        if (p.align == SParagraph::kCentre) out += QStringLiteral("<c>");
        if (p.align == SParagraph::kRight) out += QStringLiteral("<r>");
        if (p.align == SParagraph::kJustify) out += QStringLiteral("<j>");
        for (const STextRun& run : p.runs) {
            const SCharFormat& f = run.format;
            QString flags;
            if (f.bold) flags += u'b';
            if (f.italic) flags += u'i';
            if (f.underline) flags += u'u';
            if (f.strikeOut) flags += u's';
            QString colour;
            if (f.colour) {
                const std::uint32_t c = *f.colour;
                colour = QStringLiteral(",#%1%2%3")
                             .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                             .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                             .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
            }
            QString body = run.text;
            body.replace(u'\t', u'→').replace(QChar(CRichText::kLineBreak), QChar(u'↵'));
            out += QStringLiteral("[%1,%2,%3%4%5]%6")
                       .arg(f.family)
                       .arg(f.charset)
                       .arg(f.halfPoints)
                       .arg(flags.isEmpty() ? QString() : u',' + flags)
                       .arg(colour, body);
        }
        paragraphs << out;
    }
    return paragraphs.join(u'¶');
}
