// CAttachmentMaker: the files a diary gets attached, made up on the spot.
//
// Pictures are JPEG-like: a real JPEG start (SOI, APP0 "JFIF", APP1 "Exif" with the
// camera's date, a quantisation table) followed by noise, since the entropy-coded data of
// real photographs hardly compresses; they end with EOI. Documents are text, CSV or a
// PDF-like file whose streams are text and compress well. Archives are noise behind a
// ZIP local header; the store keeps them uncompressed. Same random source, same bytes.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class CBenchRandom;

class CAttachmentMaker {
public:
    enum class EKind { Picture, Text, Csv, Pdf, Zip };

    struct SFile {
        EKind kind = EKind::Picture;
        QString name;
        QByteArray bytes;
    };

    // Chooses the kind (mostly pictures) and the size (scaled by `scale`) of the
    // `number`-th attachment of `date`, and makes its bytes.
    static SFile Make(CBenchRandom& rng, const QDate& date, int number, double scale);

    static QByteArray Picture(CBenchRandom& rng, const QDate& date, qsizetype bytes);
    static QByteArray Pdf(CBenchRandom& rng, qsizetype bytes);
    static QByteArray Zip(CBenchRandom& rng, qsizetype bytes);
    // Text blocks and noise blocks mixed about half and half: compresses to about 55%.
    static QByteArray SemiCompressible(CBenchRandom& rng, qsizetype bytes);
};
