// CRtfWriter: writes a CRichText as an RTF document that any RTF reader opens.
//
// The document is \rtf1\ansi\ansicpg932 with \uc1, a font table of the faces used (a face
// without a known character set gets \fcharset128 when it is a Japanese face, else
// \fcharset0; Japanese face names are written as CP932 \'hh pairs) and a colour table of the
// colours used. Each paragraph is \pard with its alignment, its runs each in a group with
// \f, \fs, \b, \i, \ul, \strike and \cf, and \par between paragraphs. In the text \, { and }
// are escaped, tabs are \tab, line breaks \line and every non-ASCII UTF-16 unit \uN? (N the
// signed 16-bit value, '?' the fallback byte). Other control characters have no RTF form and
// are left out. Runs without a face name are written without \f (and the document without
// \deff), so that readers use their own default font. Writing cannot fail.
#pragma once

#include <QByteArray>
#include <QStringView>

#include "core/richtext/richtext.h"

class CRtfWriter {
public:
    static QByteArray Write(const CRichText& text);

    // Whether `family` names a Japanese face (MS Gothic, Meiryo, Yu Mincho, a name in
    // Japanese and the like): the character set written for it when the model has none.
    static bool IsJapaneseFace(QStringView family);
};
