/*
 * Builds test pictures: Bands and Photo paint QImages in memory, Encode turns one into file bytes
 * through QImageWriter, and WriteExif and ReadExif set or read Exif tags of a file already on disk
 * with libexiv2.
 */
#include "tests/support/picturemaker.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <random>

#include <exiv2/exiv2.hpp>

namespace PictureMaker {

QImage Bands(int w, int h, std::initializer_list<QColor> colours) {
    QImage image(w, h, QImage::Format_RGB32);
    const int n = int(colours.size());
    int i = 0;
    QPainter p(&image);
    for (const QColor& c : colours) {
        // Band edges come from integer division, so leftover columns spread across bands: w = 10
        // with three colours gives edges 0, 3, 6, 10, so widths 3, 3, 4.
        const int x0 = w * i / n;
        const int x1 = w * (i + 1) / n;
        p.fillRect(x0, 0, x1 - x0, h, c);
        ++i;
    }
    return image;
}

QImage Photo(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_RGB32);
    // Seeding mt19937 makes each seed give the same picture on every run; the noise of up to ±12
    // is clamped back into 0..255 below.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = 60 + 150 * x / w + noise(rng);
            const int g = 90 + 120 * y / h + noise(rng);
            const int b = 140 + int(80 * ((x + y) % 97) / 97.0) + noise(rng);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's own default in place.
    if (quality >= 0) writer.setQuality(quality);
    writer.write(image);
    return out;
}

bool WriteExif(const QString& path, int orientation, const QString& model) {
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get()) return false;
        // Existing metadata is read first so that writing it back keeps the tags not set here.
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (orientation) exif["Exif.Image.Orientation"] = uint16_t(orientation);
        if (!model.isEmpty()) exif["Exif.Image.Model"] = model.toStdString();
        image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

std::optional<QString> ReadExif(const QString& path, const char* key) {
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get()) return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        auto it = exif.findKey(Exiv2::ExifKey(key));
        // A key absent from the file gives nothing, as does any libexiv2 error caught below.
        if (it == exif.end()) return std::nullopt;
        return QString::fromStdString(it->toString());
    } catch (const Exiv2::AnyError&) {
        return std::nullopt;
    }
}

}  // namespace PictureMaker
