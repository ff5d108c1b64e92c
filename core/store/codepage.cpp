#include "core/store/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

QByteArray CCodePage::ToAnsi(const QString& text) {
    // Encode one character at a time only when the fast path reports a failure, so that
    // every unmappable character becomes exactly one '?'.
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    QByteArray out = enc.encode(text);
    if (!enc.hasError()) return out;
    out.clear();
    // An encoder serves the characters after it until one fails: a failed one is not
    // used again (clearing its state does not make it usable), but opening a converter
    // costs far more than encoding a character, so not one per character.
    std::optional<QStringEncoder> one;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        if (!one) one.emplace("CP932", QStringConverter::Flag::Stateless);
        QByteArray b = one->encode(QStringView(text).mid(i, len));
        if (one->hasError() || b.isEmpty()) {
            out += '?';
            one.reset();
        } else {
            out += b;
        }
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
