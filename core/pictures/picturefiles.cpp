/*
 * Decodes picture bytes and picture files upright within a pixel bound, makes the pane and sidebar
 * thumbnails, scales JPEG and PNG files down, converts WebP and writes clipboard pictures as
 * files. Each decode asks the QImageReader for the size first, refuses it through WithinLimits,
 * lets the reader apply the file's orientation tag, and then turns the result by the stored
 * quarter turns in Rotated. When a cover box is given, CoverSize picks the reduced size the reader
 * decodes at. The writers produce candidate files and keep one through KeepSmaller, or write
 * beside the target and rename. Every failure comes back as an empty value, nullopt or Failed.
 */
#include "core/pictures/picturefiles.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QTime>
#include <QTransform>
#include <array>
#include <cmath>

#include "core/pictures/metadatacopy.h"
#include "core/store/picturenames.h"

namespace PictureFiles {

namespace {

// Enough for a picture of kMaxPixels at four bytes a pixel, in megabytes.
constexpr int kAllocationLimitMb = int(kMaxPixels * 4 / (1024 * 1024)) + 1;

void Bound(QImageReader& reader) {
    reader.setAllocationLimit(kAllocationLimitMb);
}

// The product is taken in 64 bits because two int sides can overflow int. A side of 0 or less is
// refused, so later divisions by a side never see zero.
bool WithinLimits(QSize size) {
    return size.width() > 0 && size.height() > 0 &&
           std::int64_t(size.width()) * size.height() <= kMaxPixels;
}

// Qt sets the Rotate90 bit for every orientation that turns by 90 or 270 degrees, mirrored or not.
// Those are exactly the cases where width and height trade places.
bool SwapsSides(QImageIOHandler::Transformations t) {
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

QImage Rotated(const QImage& image, int rotation) {
    // The modulo is normalised for negative input, so -1 becomes 3 turns and 5 becomes 1 turn.
    const int turns = ((rotation % 4) + 4) % 4;
    if (turns == 0 || image.isNull()) return image;
    return image.transformed(QTransform().rotate(90.0 * turns));
}

// The smallest size of `size`'s shape that covers `box` in both directions.
QSize CoverSize(QSize size, QSize box) {
    // The larger ratio makes both sides reach the box. For example, 4000x3000 into 64x46 gives
    // ratios 0.016 and 0.0153, so s = 0.016 and the result is 64x48.
    const double s = std::max(double(box.width()) / size.width(),
                              double(box.height()) / size.height());
    // The 1e-9 keeps a product such as 64.0000000001, which comes from rounding, from ceiling up
    // to 65.
    return QSize(std::max(1, int(std::ceil(size.width() * s - 1e-9))),
                 std::max(1, int(std::ceil(size.height() * s - 1e-9))));
}

bool HasExtension(const QString& name, std::initializer_list<QLatin1StringView> extensions) {
    for (QLatin1StringView e : extensions)
        if (name.endsWith(e, Qt::CaseInsensitive)) return true;
    return false;
}

bool WriteImage(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    // Only JPEG takes a quality setting; PNG is written with the writer's defaults.
    if (qstrcmp(format, "jpeg") == 0) writer.setQuality(kJpegQuality);
    return writer.write(image);
}

// A picture with transparency made opaque on white, for a JPEG.
QImage OnWhite(const QImage& image) {
    // JPEG has no alpha. A picture without transparency is only converted, while one with
    // transparency is painted over white so its clear areas come out white rather than black.
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

// Keeps the smaller of `png` and `jpg` (the JPEG only when strictly smaller) under
// `stem` + ".png" / ".jpg", deleting the other; returns the kept path.
std::optional<QString> KeepSmaller(const QString& png, const QString& jpg, const QString& stem) {
    const bool pngOk = QFileInfo::exists(png);
    const bool jpgOk = QFileInfo::exists(jpg);
    if (!pngOk && !jpgOk) return std::nullopt;
    // When both files are the same size the PNG is kept.
    const bool takeJpeg = jpgOk && (!pngOk || FileSize(jpg) < FileSize(png));
    const QString kept = takeJpeg ? jpg : png;
    const QString dropped = takeJpeg ? png : jpg;
    const QString final = stem + (takeJpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
    QFile::remove(dropped);
    if (kept == final) return final;
    // QFile::rename does not replace an existing file, so the final name is cleared first. If the
    // rename still fails, neither file is left.
    QFile::remove(final);
    if (!QFile::rename(kept, final)) {
        QFile::remove(kept);
        return std::nullopt;
    }
    return final;
}

}  // namespace

bool IsPictureName(const QString& fileName) {
    return PictureNames::IsAttachmentPicture(fileName);
}

bool CanShowPicture(const QString& fileName) {
    static constexpr std::array<QLatin1StringView, 11> kExtensions = {
        QLatin1StringView(".jpg"), QLatin1StringView(".jpeg"), QLatin1StringView(".jpe"),
        QLatin1StringView(".bmp"), QLatin1StringView(".dib"),  QLatin1StringView(".png"),
        QLatin1StringView(".gif"), QLatin1StringView(".tif"),  QLatin1StringView(".tiff"),
        QLatin1StringView(".webp"), QLatin1StringView(".ico")};
    // Matching is on the trimmed, lower-cased name, so " Photo.JPG " counts as a picture.
    const QString name = fileName.trimmed().toLower();
    for (QLatin1StringView e : kExtensions)
        if (name.endsWith(e)) return true;
    return false;
}

std::optional<QSize> PictureSize(const QByteArray& bytes, int rotation) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (!WithinLimits(raw)) return std::nullopt;
    // The sides swap when exactly one of the tag and the stored rotation turns by a quarter. A
    // 90-degree tag plus rotation 1 makes a half turn, so the raw size stands.
    const bool swap = SwapsSides(reader.transformation()) != bool(rotation % 2);
    return swap ? raw.transposed() : raw;
}

QImage DecodePicture(const QByteArray& bytes, int rotation, QSize cover, QSize* uprightSize) {
    if (uprightSize) *uprightSize = QSize();
    // Read in place: the buffer shares the bytes instead of copying them.
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    Bound(reader);
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    // A format that cannot tell its size before decoding is decoded and checked after.
    if (raw.isValid() && !WithinLimits(raw)) return QImage();
    QSize upright;
    if (raw.isValid()) {
        const bool swap = SwapsSides(reader.transformation()) != bool(rotation % 2);
        upright = swap ? raw.transposed() : raw;
        if (cover.isValid() && !cover.isEmpty()) {
            const QSize wanted = CoverSize(upright, cover);
            // The reader's scaled size is given in the stored orientation, so it is transposed
            // back when the sides swap. The reader is only asked to scale when that shrinks the
            // picture.
            if (wanted.width() < upright.width())
                reader.setScaledSize(swap ? wanted.transposed() : wanted);
        }
    }
    QImage image = reader.read();
    // The size is checked again after reading, which catches formats whose size was unknown before
    // decoding.
    if (image.isNull() || !WithinLimits(image.size())) return QImage();
    image = Rotated(image, rotation);
    // The reported size is the full upright size, not the reduced decode. The decoded image's size
    // is used only when the reader could not tell the size beforehand.
    if (uprightSize) *uprightSize = upright.isValid() ? upright : image.size();
    return image;
}

QImage MakePaneThumbnail(const QByteArray& bytes, int rotation, QSize box, QSize* uprightSize) {
    const QImage picture = DecodePicture(bytes, rotation, box, uprightSize);
    if (picture.isNull()) return QImage();
    // The decode may already be the cover size; otherwise it is scaled exactly to it, with its
    // shape kept by CoverSize.
    const QSize size = CoverSize(picture.size(), box);
    if (size == picture.size()) return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QByteArray> MakeSidebarThumbnail(const QByteArray& bytes, int rotation, QSize box) {
    const QImage picture = DecodePicture(bytes, rotation, box);
    if (picture.isNull()) return std::nullopt;
    QImage bitmap(box, QImage::Format_ARGB32);
    bitmap.fill(Qt::white);
    {
        // The covering picture is centred with negative offsets where it overflows, and the
        // painter clips it to the box. For example, a 30x23 cover in a 30x21 box starts at y = -1.
        const QSize size = CoverSize(picture.size(), box);
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((box.width() - size.width()) / 2,
                                 (box.height() - size.height()) / 2),
                          size),
                    picture);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "BMP")) return std::nullopt;
    return out;
}

QSize ScaledDownSize(QSize size, std::uint32_t maxSide) {
    const double max = maxSide;
    // The wider side is fitted first. For example, 4000x3000 with a limit of 1600 gives 1600x1200.
    // For 3000x4000 the first height, 2133, is too big, so it becomes 1200x1600. Fractions are
    // truncated.
    if (size.width() <= max && size.height() <= max) return size;
    int w = int(max);
    int h = int(max * size.height() / size.width());
    if (h > max) {
        h = int(max);
        w = int(max * size.width() / size.height());
    }
    return QSize(std::max(1, w), std::max(1, h));
}

EScaleResult ScaleDown(const QString& source, const QString& target, std::uint32_t maxSide) {
    const bool jpeg = HasExtension(source, {QLatin1StringView(".jpg"), QLatin1StringView(".jpeg")});
    const bool png = HasExtension(source, {QLatin1StringView(".png")});
    // Only the extension decides; other formats are never touched.
    if (!jpeg && !png) return EScaleResult::Unchanged;
    QImageReader reader(source);
    Bound(reader);
    // The pixels keep their orientation; the copied tag turns them as before.
    reader.setAutoTransform(false);
    const QSize raw = reader.size();
    if (!WithinLimits(raw)) return EScaleResult::Failed;
    const QSize size = ScaledDownSize(raw, maxSide);
    if (size == raw) return EScaleResult::Unchanged;
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) return EScaleResult::Failed;
    // Some readers ignore the scaled size, so the image is resized to the exact computed size.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Written beside the target first: the source may be the target, and its metadata is
    // read after the scaled picture is written.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!WriteImage(jpeg ? OnWhite(image) : image, part, jpeg ? "jpeg" : "png")) {
        QFile::remove(part);
        return EScaleResult::Failed;
    }
    (void)MetadataCopy::CopyPictureMetadata(source, part, size);
    // Removing first is needed because rename does not overwrite an existing target.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        return EScaleResult::Failed;
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return EScaleResult::Failed;
    }
    return EScaleResult::Scaled;
}

std::optional<QString> ConvertWebP(const QString& source, const QString& folder) {
    QImageReader reader(source, "webp");
    Bound(reader);
    const QSize raw = reader.size();
    if (raw.isValid() && !WithinLimits(raw)) return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull() || !WithinLimits(image.size())) return std::nullopt;
    QString base = QFileInfo(source).fileName();
    base.chop(5);  // ".webp"
    const QString stem = folder + u'/' + base;
    // The "$$$" names keep the candidates apart from the final "<base>.png" or "<base>.jpg", which
    // KeepSmaller clears and renames into.
    const QString png = stem + QStringLiteral("$$$.png");
    const QString jpg = stem + QStringLiteral("$$$.jpg");
    if (!WriteImage(image, png, "png")) {
        QFile::remove(png);
        return std::nullopt;
    }
    // A failed PNG ends the conversion, while a failed JPEG only drops that candidate.
    if (!WriteImage(OnWhite(image), jpg, "jpeg")) QFile::remove(jpg);
    return KeepSmaller(png, jpg, stem);
}

QString ClipboardPictureName(const QDateTime& localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QString::asprintf("%04d-%02d-%02d_%02d-%02d-%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

std::optional<QString> SaveClipboardPicture(const QMimeData& mime, const QDateTime& localTime,
                                            const QString& folder) {
    // A clipboard that also offers text is refused even when it holds an image.
    if (mime.hasText() || !mime.hasImage()) return std::nullopt;
    const QImage image = qvariant_cast<QImage>(mime.imageData());
    if (image.isNull()) return std::nullopt;
    const QString stem = folder + u'/' + ClipboardPictureName(localTime);
    const QString jpg = stem + QStringLiteral(".jpg");
    const QString png = stem + QStringLiteral(".png");
    // Either write may fail. KeepSmaller returns nothing only when neither file exists.
    if (!WriteImage(OnWhite(image), jpg, "jpeg")) QFile::remove(jpg);
    if (!WriteImage(image, png, "png")) QFile::remove(png);
    return KeepSmaller(png, jpg, stem);
}

}  // namespace PictureFiles
