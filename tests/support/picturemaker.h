// Real pictures for tests: QImage-encoded JPEG, PNG, BMP and WebP files with chosen colours
// and sizes, and Exif tags (orientation, camera model) written with libexiv2, so decoding,
// orientation and metadata paths run on the formats the program meets.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace PictureMaker {

// A picture of `w` x `h` split into vertical bands of the given colours, left to right.
QImage Bands(int w, int h, std::initializer_list<QColor> colours);
// A photograph-like picture (gradients and noise) that compresses as photographs do.
QImage Photo(int w, int h, unsigned seed = 1);
QByteArray Encode(const QImage& image, const char* format, int quality = -1);
// Writes Exif orientation (0 = none) and camera model (empty = none) into the JPEG or PNG at
// `path`; false when libexiv2 refuses.
bool WriteExif(const QString& path, int orientation, const QString& model);
// The Exif value of `key` in the file at `path` as text; nothing when absent.
std::optional<QString> ReadExif(const QString& path, const char* key);

}  // namespace PictureMaker
