// CAttachmentMaker: the files a diary gets attached, made up on the spot.
//
// Pictures are real photographs in shape: a scene (sky, ground, shapes) with sensor grain,
// encoded by QImage as JPEG at quality 85, sized so the file is about as large as asked, with
// an Exif segment (camera, date, and for one in five an orientation tag that turns it
// upright), so that everything showing them decodes real JPEGs. Documents are text, CSV or a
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
    // An APP1 Exif segment: make, model, date and time, orientation (1 upright, 6 turn right).
    static QByteArray ExifSegment(const QDate& date, int hour, int minute, int second, int orientation);
    static QByteArray Pdf(CBenchRandom& rng, qsizetype bytes);
    static QByteArray Zip(CBenchRandom& rng, qsizetype bytes);
    // Text blocks and noise blocks mixed about half and half: compresses to about 55%.
    static QByteArray SemiCompressible(CBenchRandom& rng, qsizetype bytes);
};
