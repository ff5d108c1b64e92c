// The picture library on real pictures: names, upright decoding with the file's orientation
// tag and the stored rotation, thumbnails, bounded decoding, scaling with metadata kept,
// WebP conversion and pictures from the clipboard.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <zlib.h>

#include "core/pictures/dibimage.h"
#include "core/pictures/picturefiles.h"
#include "tests/support/picturemaker.h"

using namespace PictureFiles;

namespace {

// Writes the bytes and hands back the same path, so a call can sit inside an argument list. A
// failed open is reported through the gtest expectation, but the path is still returned.
QString Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Gives an empty array when the file cannot be opened, and that also fails the running test.
QByteArray Read(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Whether `c` is near `want` (JPEG moves colours a little).
bool Near(QRgb c, QColor want) {
    // Each channel may differ by at most 39, so a red pixel read back as (220, 30, 25) still
    // passes.
    return std::abs(qRed(c) - want.red()) < 40 && std::abs(qGreen(c) - want.green()) < 40 &&
           std::abs(qBlue(c) - want.blue()) < 40;
}

// Each test gets its own temporary folder, and that folder is removed with the fixture. PathOf
// only joins a name onto it and creates nothing.
class Pictures : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

// IsPictureName is the narrower check, and every name it accepts is also showable. ".jpe" and
// ".gif" can be shown but are not pictures, even with spaces around the name. Only the last
// extension counts, so "a.jpg.txt" is neither, and a bare "jpg" with no dot is neither.
TEST(PictureNames, AttachmentAndShowLevels) {
    const struct {
        const char* name;
        bool picture;
        bool showable;
    } cases[] = {
        {"a.JPG", true, true},     {"a.jpeg", true, true}, {"a.jpe", false, true},
        {"a.webp", true, true},    {"a.Png", true, true},  {"a.tiff", true, true},
        {"a.ico", true, true},     {"a.dib", true, true},  {" a.gif ", false, true},
        {"a.txt", false, false},   {"jpg", false, false},  {"a.jpg.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPictureName(QString::fromUtf8(c.name)), c.picture);
        EXPECT_EQ(CanShowPicture(QString::fromUtf8(c.name)), c.showable);
    }
}

// A 40 x 20 picture, red on the left, blue on the right; its tag and the stored rotation
// turn it; the upright picture must come out the same whether decoded whole or reduced.
TEST_F(Pictures, OrientationTagThenStoredRotation) {
    // The picture is encoded at 400 x 200, so the tag and the rotations have a wide picture to
    // turn.
    const QString path = PathOf(QStringLiteral("p.jpg"));
    Write(path, PictureMaker::Encode(PictureMaker::Bands(400, 200, {Qt::red, Qt::blue}), "jpeg", 95));
    // The tag is written into the file before the bytes are read, so every case below decodes the
    // tagged file.
    ASSERT_TRUE(PictureMaker::WriteExif(path, 6, QStringLiteral("Camera X")));  // turn right to view
    const QByteArray bytes = Read(path);
    const struct {
        int rotation;
        QSize size;
        QColor topLeft, bottomRight;
    } cases[] = {
        // Tag 6: the stored left column becomes the top row.
        {0, {200, 400}, Qt::red, Qt::blue},
        // One more right turn: the top moves to the right.
        {1, {400, 200}, Qt::blue, Qt::red},
        {2, {200, 400}, Qt::blue, Qt::red},
        {3, {400, 200}, Qt::red, Qt::blue},
    };
    // The rotation counts quarter turns to the right, applied after the tag. From red on top after
    // the tag, one turn puts red on the right; two turns give the tag's result upside down; three
    // turns put red on the left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(PictureSize(bytes, c.rotation), std::optional<QSize>(c.size));
        // An invalid size decodes at full resolution. 64 x 46 asks for a reduced picture that
        // still covers that box. Both paths must give the same orientation and colours.
        for (QSize cover : {QSize(), QSize(64, 46)}) {
            const QImage image = DecodePicture(bytes, c.rotation, cover);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width() > image.height(), c.size.width() > c.size.height());
            // A decode for a cover box must be at least as big as the box on both sides, yet have
            // fewer pixels than the full upright picture.
            if (cover.isValid()) {
                EXPECT_GE(image.width(), 64);
                EXPECT_GE(image.height(), 46);
                EXPECT_LT(image.width() * image.height(), c.size.width() * c.size.height());
            }
            // The corner samples stay 2 and 3 pixels in from the edge, so colour smearing at the
            // border does not count.
            EXPECT_TRUE(Near(image.pixel(2, 2), c.topLeft));
            EXPECT_TRUE(Near(image.pixel(image.width() - 3, image.height() - 3), c.bottomRight));
        }
    }
}

// A one-colour 300 x 100 PNG, so only the sizes matter, not where the colours fall.
TEST_F(Pictures, DibImageRotationExchangesSizesAndFourTurnsReturn) {
    const QByteArray bytes = PictureMaker::Encode(PictureMaker::Bands(300, 100, {Qt::green}), "png");
    CDibImage image;
    ASSERT_TRUE(image.SetPicture(bytes, QStringLiteral("x.png")));
    EXPECT_EQ(image.Size(), QSize(300, 100));
    // The thumbnail covers the 46-pixel-high box: 100 scales to 46, a factor of 0.46, so 300
    // becomes 138.
    EXPECT_EQ(image.Thumbnail().size(), QSize(138, 46));
    const QSize sizes[] = {{100, 300}, {300, 100}, {100, 300}, {300, 100}};
    for (int turn = 1; turn <= 4; ++turn) {
        // Each turn goes through the setter, and the reported size and the picture swap width and
        // height. After four turns the rotation wraps back to 0.
        ASSERT_TRUE(image.SetRotation(image.Rotation() + 1));
        EXPECT_EQ(image.Size(), sizes[turn - 1]);
        EXPECT_EQ(image.Picture().size(), sizes[turn - 1]);
    }
    EXPECT_EQ(image.Rotation(), 0);
    CDibImage refused;
    // A picture refuses a name that is not a picture name even when the bytes are valid. Bytes
    // that do not decode are refused as well, and after both refusals the object is still empty.
    EXPECT_FALSE(refused.SetPicture(bytes, QStringLiteral("x.txt")));
    EXPECT_FALSE(refused.SetPicture(QByteArray("not a picture"), QStringLiteral("x.png")));
    EXPECT_TRUE(refused.IsEmpty());
}

// The picture is 3000 x 250 in three equal bands. Scaled to 46 high it is 552 wide, so green runs
// from 184 to 368. A 64-wide window centred at 276 covers 244 to 308, which lies entirely inside
// the green band.
TEST_F(Pictures, PanoramaPaneThumbnailShowsItsMiddle) {
    const QByteArray bytes =
        PictureMaker::Encode(PictureMaker::Bands(3000, 250, {Qt::red, Qt::green, Qt::blue}), "png");
    CDibImage image;
    ASSERT_TRUE(image.SetPicture(bytes, QStringLiteral("pano.png")));
    EXPECT_EQ(image.Thumbnail().height(), 46);
    // ThumbnailSource gives the part of the larger thumbnail that fills the pane box, and here it
    // is exactly the box's size.
    const QRect shown = image.ThumbnailSource(kPaneBox);
    EXPECT_EQ(shown.size(), kPaneBox);
    const QImage cell = image.Thumbnail().copy(shown);
    for (QPoint p : {QPoint(0, 0), QPoint(63, 45), QPoint(32, 23)})
        EXPECT_TRUE(Near(cell.pixel(p), Qt::green)) << p.x() << "," << p.y();
}

// A 100 x 400 blue picture, tried upright and turned once, must both fill the whole sidebar box.
TEST_F(Pictures, SidebarThumbnailIsACoveredBmp) {
    const QByteArray bytes = PictureMaker::Encode(PictureMaker::Bands(100, 400, {Qt::blue}), "png");
    for (int rotation : {0, 1}) {
        // The result is optional BMP bytes. It has no value when decoding fails, as with the
        // "BMjunk" bytes below, which start like a BMP but are not one.
        const auto bmp = MakeSidebarThumbnail(bytes, rotation);
        ASSERT_TRUE(bmp);
        EXPECT_TRUE(bmp->startsWith("BM"));
        const QImage back = QImage::fromData(*bmp, "BMP");
        ASSERT_EQ(back.size(), kSidebarBox);
        // Covered: no white left at the corners.
        EXPECT_TRUE(Near(back.pixel(0, 0), Qt::blue));
        EXPECT_TRUE(Near(back.pixel(29, 20), Qt::blue));
    }
    // The bytes begin with the BMP signature, yet they must still be refused.
    EXPECT_FALSE(MakeSidebarThumbnail(QByteArray("BMjunk"), 0));
}

// A PNG whose header claims 20000 x 20000 pixels (with a correct checksum) is refused
// before anything is allocated.
TEST_F(Pictures, OversizedPictureIsNotDecodable) {
    // PNG keeps the width and height as the first 8 bytes of the IHDR chunk's data. The chunk's
    // CRC covers the 4-byte type plus its 13 data bytes.
    QByteArray png = PictureMaker::Encode(PictureMaker::Bands(4, 4, {Qt::red}), "png");
    const int ihdr = png.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    // Stores v big-endian, most significant byte first, as PNG requires.
    auto put32 = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    // Width is written at type+4 and height at type+8. Each is 20000, which claims 400 million
    // pixels.
    put32(ihdr + 4, 20000);
    put32(ihdr + 8, 20000);
    // The CRC is computed over 17 bytes starting at the type and written right after them. The
    // only thing refused is then the claimed size, not a corrupt chunk.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + ihdr), 17));
    put32(ihdr + 17, crc);
    // Reading the size, decoding, and making a thumbnail all fail on the claimed size alone.
    EXPECT_FALSE(PictureSize(png));
    EXPECT_TRUE(DecodePicture(png).isNull());
    EXPECT_TRUE(MakePaneThumbnail(png, 0).isNull());
}

// The longer side is cut to max and the other side scales with it, rounding down. 3000 x 1000 at
// 100 gives 33 from 33.3, and 1281 x 10 at 1280 gives 9 from 9.99. A side already equal to max is
// left as it is.
TEST(PictureScaling, ScaledDownSizes) {
    const struct {
        QSize in;
        quint32 max;
        QSize out;
    } cases[] = {
        {{4000, 3000}, 1280, {1280, 960}}, {{1280, 1280}, 1280, {1280, 1280}},
        {{600, 3000}, 1280, {256, 1280}},  {{3000, 1000}, 100, {100, 33}},
        {{1281, 10}, 1280, {1280, 9}},
    };
    // The streamed width names the failing case, since the loop has no trace of its own.
    for (const auto& c : cases) EXPECT_EQ(ScaledDownSize(c.in, c.max), c.out) << c.in.width();
}

// 4000 x 3000 stored pixels with tag 6. Scaling keeps the stored pixels unturned and keeps the
// tag, so the picture is still shown upright.
TEST_F(Pictures, ScaleDownKeepsMetadataAndPixelOrientation) {
    const QString source = PathOf(QStringLiteral("big.jpg"));
    Write(source, PictureMaker::Encode(PictureMaker::Bands(4000, 3000, {Qt::red, Qt::blue}), "jpeg", 95));
    ASSERT_TRUE(PictureMaker::WriteExif(source, 6, QStringLiteral("Lumi Camera 7")));
    const QByteArray original = Read(source);
    const QString target = PathOf(QStringLiteral("out/big.jpg"));
    QDir().mkpath(PathOf(QStringLiteral("out")));
    // The target goes into a subfolder, which has to exist before ScaleDown writes there.
    ASSERT_EQ(ScaleDown(source, target, 1280), EScaleResult::Scaled);
    EXPECT_EQ(Read(source), original);  // the user's file stays as it was
    QImageReader raw(target);
    // With automatic transforms off, the reader gives the stored pixel size, 1280 x 960, not the
    // turned 960 x 1280.
    raw.setAutoTransform(false);
    EXPECT_EQ(raw.size(), QSize(1280, 960));
    EXPECT_EQ(raw.format(), "jpeg");
    EXPECT_EQ(PictureMaker::ReadExif(target, "Exif.Image.Model"), QStringLiteral("Lumi Camera 7"));
    // The tag is copied through unchanged, together with the camera model.
    EXPECT_EQ(PictureMaker::ReadExif(target, "Exif.Image.Orientation"), QStringLiteral("6"));
    // Shown the same way as the original: upright 960 x 1280, red on top.
    const QImage upright = DecodePicture(Read(target));
    EXPECT_EQ(upright.size(), QSize(960, 1280));
    EXPECT_TRUE(Near(upright.pixel(480, 5), Qt::red));
    // Quality 80: the same pixels written at 80 give about the same size, at 95 far more.
    const QImage pixels = QImage(target);
    const qint64 at80 = PictureMaker::Encode(pixels, "jpeg", 80).size();
    const qint64 at95 = PictureMaker::Encode(pixels, "jpeg", 95).size();
    const qint64 stored = QFileInfo(target).size();
    // The file must be below the midpoint between an 80 and a 95 encoding of the same pixels, with
    // 4 KiB to spare. That places it near quality 80.
    EXPECT_LT(stored, (at80 + at95) / 2 + 4096);
}

// Only some formats are scaled. A BMP over the limit, a PNG exactly at the limit, and junk bytes
// all leave no target file. Every source file keeps its bytes.
TEST_F(Pictures, ScaleDownLeavesFittingAndOtherPicturesAlone) {
    const struct {
        const char* name;
        QSize size;
        const char* format;
        EScaleResult result;
        QSize after;
    } cases[] = {
        {"square.png", {1280, 1280}, "png", EScaleResult::Unchanged, {1280, 1280}},
        {"tall.png", {600, 3000}, "png", EScaleResult::Scaled, {256, 1280}},
        {"big.bmp", {3000, 2000}, "bmp", EScaleResult::Unchanged, {3000, 2000}},
        {"notpic.png", {0, 0}, nullptr, EScaleResult::Failed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QString::fromUtf8(c.name));
        const QByteArray bytes = c.format ? PictureMaker::Encode(PictureMaker::Bands(
                                                c.size.width(), c.size.height(), {Qt::gray}), c.format)
                                          : QByteArray("junk");
        Write(path, bytes);
        const QString target = PathOf(QStringLiteral("t-") + QString::fromUtf8(c.name));
        // "notpic.png" holds only "junk", so the result is Failed rather than Unchanged.
        EXPECT_EQ(ScaleDown(path, target, 1280), c.result);
        if (c.result == EScaleResult::Scaled) {
            EXPECT_EQ(QImageReader(target).size(), c.after);
            EXPECT_EQ(QImageReader(target).format(), "png");
        } else {
            // Unchanged and Failed both mean no file is written to the target path.
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        EXPECT_EQ(Read(path), bytes);
    }
}

// Writing over the source itself (a pasted picture in the temporary folder) keeps its tags.
TEST_F(Pictures, ScaleDownInPlaceKeepsMetadata) {
    // A 2000 x 1000 photo written at quality 90. The tag value 0 is passed as given.
    const QString path = PathOf(QStringLiteral("paste.jpg"));
    Write(path, PictureMaker::Encode(PictureMaker::Photo(2000, 1000), "jpeg", 90));
    ASSERT_TRUE(PictureMaker::WriteExif(path, 0, QStringLiteral("Phone")));
    // Source and target are the same path: halving the longer side at 500 gives 500 x 250 in the
    // same file.
    ASSERT_EQ(ScaleDown(path, path, 500), EScaleResult::Scaled);
    EXPECT_EQ(QImageReader(path).size(), QSize(500, 250));
    EXPECT_EQ(PictureMaker::ReadExif(path, "Exif.Image.Model"), QStringLiteral("Phone"));
    // The model tag survives, but no pixel-dimension tag is present afterwards.
    EXPECT_EQ(PictureMaker::ReadExif(path, "Exif.Photo.PixelXDimension"), std::nullopt);
    // The only file in the folder is the picture itself, so no work file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("paste.jpg")});
}

// A noisy photo must become JPEG and a flat two-colour drawing PNG. The name keeps the stem and
// changes the extension.
TEST_F(Pictures, WebPBecomesTheSmallerOfJpegAndPng) {
    const struct {
        const char* what;
        QImage image;
        const char* kept;
    } cases[] = {
        {"photograph", PictureMaker::Photo(600, 400), "photo.jpg"},
        {"flat drawing", PictureMaker::Bands(600, 400, {Qt::white, Qt::black}), "photo.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const QString source = Write(PathOf(QStringLiteral("photo.webp")),
                                     PictureMaker::Encode(c.image, "webp", 90));
        // The result is written into a separate work folder, and the optional holds its path.
        const auto kept = ConvertWebP(source, work.path());
        ASSERT_TRUE(kept);
        EXPECT_EQ(QFileInfo(*kept).fileName(), QString::fromUtf8(c.kept));
        // Only the kept encoding is left in the work folder; the losing encoding is not.
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QFileInfo(*kept).fileName()});
        EXPECT_EQ(QImageReader(*kept).size(), c.image.size());
        // The other encoding of the same picture is not smaller.
        const QImage decoded(*kept);
        const bool jpeg = kept->endsWith(QLatin1String(".jpg"));
        const qint64 other = PictureMaker::Encode(decoded, jpeg ? "png" : "jpeg", jpeg ? -1 : 80).size();
        // Encoding the kept picture the other way must not be more than 10% smaller. PNG is tried
        // at the default quality (-1) and JPEG at 80.
        EXPECT_LE(QFileInfo(*kept).size(), other + other / 10);
    }
    QTemporaryDir work;
    // The bytes begin like WebP but do not decode, so nothing is returned.
    EXPECT_FALSE(ConvertWebP(Write(PathOf(QStringLiteral("bad.webp")), "RIFFxxxxWEBPjunk"), work.path()));
}

// The name is the moment as year-month-day, underscore, hours-minutes-seconds, with zero padding.
TEST_F(Pictures, ClipboardPictureGetsItsDatedName) {
    const QDateTime at(QDate(2024, 1, 5), QTime(21, 7, 33));
    EXPECT_EQ(ClipboardPictureName(at), QStringLiteral("2024-01-05_21-07-33"));
    QMimeData picture;
    picture.setImageData(PictureMaker::Photo(300, 200));
    const auto kept = SaveClipboardPicture(picture, at, dir.path());
    ASSERT_TRUE(kept);
    // The extension depends on the encoding chosen, so either ending is accepted, and exactly one
    // file is made.
    EXPECT_TRUE(*kept == PathOf(QStringLiteral("2024-01-05_21-07-33.jpg")) ||
                *kept == PathOf(QStringLiteral("2024-01-05_21-07-33.png")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QImageReader(*kept).size(), QSize(300, 200));
    QMimeData withText;
    withText.setImageData(PictureMaker::Photo(30, 20));
    withText.setText(QStringLiteral("text wins"));
    // An image together with text is refused, and so is empty mime data. Neither call adds a file.
    EXPECT_FALSE(SaveClipboardPicture(withText, at, dir.path()));
    EXPECT_FALSE(SaveClipboardPicture(QMimeData(), at, dir.path()));
}
