// CPlainRtfWriter: the RTF document of a plain text, for entries saved without formatting.
//
// The document is the smallest one every RTF reader opens: one Shift-JIS font, the text
// with \, { and } escaped, every non-ASCII UTF-16 unit as \uN? (N the signed 16-bit value,
// '?' the one-byte fallback a reader skips), tabs as \tab and each line break as \par.
// Other control characters have no RTF form and are left out. It cannot fail.
#pragma once

#include <QByteArray>
#include <QString>

class CPlainRtfWriter {
public:
    static QByteArray FromPlainText(const QString& text);
};
