#include "core/store/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray CCodePage::ToAnsi(const QString& text) {
    // Encode one character at a time only when the fast path reports a failure, so that
    // every unmappable character becomes exactly one '?'.
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    QByteArray out = enc.encode(text);
    if (!enc.hasError()) return out;
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringEncoder one("CP932", QStringConverter::Flag::Stateless);
        QByteArray b = one.encode(QStringView(text).mid(i, len));
        if (one.hasError() || b.isEmpty())
            out += '?';
        else
            out += b;
        i += len - 1;
    }
    return out;
}

QString CCodePage::FromAnsi(const QByteArray& bytes) {
    QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

QString CCodePage::FromAnsiZ(const char* bytes, qsizetype maxSize) {
    qsizetype n = 0;
    while (n < maxSize && bytes[n] != 0) ++n;
    return FromAnsi(QByteArray(bytes, n));
}
