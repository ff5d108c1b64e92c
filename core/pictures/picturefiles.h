// PictureFiles: which attachments are pictures, and the picture work done on files and bytes
// when they are attached, shown and turned: bounded decoding upright, the pane and sidebar
// thumbnails, scaling a large JPEG or PNG down, converting WebP, and writing a picture from
// the clipboard as a file.
//
// Every picture is decoded upright: the file's own orientation tag first, then the stored
// rotation (quarter turns clockwise). Decoding refuses pictures larger than kMaxPixels, and a
// picture whose width or height reads as 0, as not decodable. Nothing here shows a message:
// each function reports failure as an empty result or false, and the caller tells the user.
// Files written here go only to the folder the caller names; the user's files are never
// changed.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

class QMimeData;

namespace PictureFiles {

// The most pixels a picture may have to be decoded (a 100-megapixel photograph).
inline constexpr std::int64_t kMaxPixels = 100'000'000;
// Pane and sidebar thumbnail boxes at 96 DPI.
inline constexpr QSize kPaneBox{64, 46};
inline constexpr QSize kSidebarBox{30, 21};
inline constexpr int kJpegQuality = 80;

// Picture at attachment level (picture flag, thumbnails when attaching, sidebar marks).
bool IsPictureName(const QString& fileName);
// Picture that can be decoded for showing: the name trimmed, compared in lower case.
bool CanShowPicture(const QString& fileName);

// The upright size of encoded picture bytes after `rotation` quarter turns; nothing when the
// bytes are not a picture within the limits.
std::optional<QSize> PictureSize(const QByteArray& bytes, int rotation = 0);

// Decodes upright. With a valid `cover`, the picture is decoded at reduced size (the JPEG
// decoder's own scaling) so that it just covers `cover` in both directions; otherwise at
// full size. A null image when the bytes cannot be decoded within the limits. `uprightSize`,
// when given, receives the picture's full upright size (invalid on failure).
QImage DecodePicture(const QByteArray& bytes, int rotation = 0, QSize cover = QSize(),
                     QSize* uprightSize = nullptr);

// The pane thumbnail: the picture scaled to cover `box` (64 x 46 at 96 DPI) in both
// directions; the pane draws it centred and cropped. `uprightSize` as for DecodePicture.
QImage MakePaneThumbnail(const QByteArray& bytes, int rotation, QSize box = kPaneBox,
                         QSize* uprightSize = nullptr);

// The sidebar thumbnail as the bytes of a BMP file: a white `box` (30 x 21 at 96 DPI) covered
// by the picture, centred. Nothing when the picture cannot be decoded.
std::optional<QByteArray> MakeSidebarThumbnail(const QByteArray& bytes, int rotation,
                                               QSize box = kSidebarBox);

// The size a picture of `size` is scaled to so that neither side exceeds `maxSide`; the same
// size when it already fits.
QSize ScaledDownSize(QSize size, std::uint32_t maxSide);

enum class EScaleResult { Unchanged, Scaled, Failed };
// Scales the JPEG or PNG at `source` down to fit `maxSide` and writes it to `target` (which
// may be `source` itself): JPEG at quality 80 or PNG, by the extension of `source`, with the
// source's metadata (Exif, IPTC, XMP) copied and its pixel orientation and tag kept. Other
// names, and pictures that already fit, are Unchanged and nothing is written.
EScaleResult ScaleDown(const QString& source, const QString& target, std::uint32_t maxSide);

// Converts the WebP file `source` into `folder`: writes "<base>$$$.png" and "<base>$$$.jpg",
// keeps the smaller (the JPEG only when strictly smaller) as "<base>.png" or "<base>.jpg",
// deletes the other and returns the kept file's path. Nothing when the file cannot be decoded.
std::optional<QString> ConvertWebP(const QString& source, const QString& folder);

// The name a picture pasted at `localTime` gets, without extension: "2024-01-05_21-07-33".
QString ClipboardPictureName(const QDateTime& localTime);

// Writes the picture `mime` holds into `folder` as "<name>.jpg" and "<name>.png" (name from
// `localTime`), keeps the smaller (the JPEG only when strictly smaller), deletes the other
// and returns the kept file's path. Nothing when the clipboard offers text or no picture, or
// the files cannot be written.
std::optional<QString> SaveClipboardPicture(const QMimeData& mime, const QDateTime& localTime,
                                            const QString& folder);

}  // namespace PictureFiles
