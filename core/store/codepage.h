// Conversion between UTF-16 and the ANSI code page of Japanese Windows, CP932
// (Windows-31J). Characters without a mapping become the default character '?'. Never
// uses iconv's SHIFT_JIS, whose table differs from CP932 (～, ∥, －, ￢ and others).
#pragma once

#include <QByteArray>
#include <QString>

class CCodePage {
public:
    static QByteArray ToAnsi(const QString& text);
    static QString FromAnsi(const QByteArray& bytes);
    // Decodes bytes up to the first NUL.
    static QString FromAnsiZ(const char* bytes, qsizetype maxSize);
};
