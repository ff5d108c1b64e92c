/*
 * Produces attachment bytes from one CBenchRandom. Make draws the kind and size, then hands off to
 * Picture, Pdf, Zip or the text pool. Picture encodes its scene with QImageWriter and splices in
 * the segment that ExifSegment returns. SemiCompressible is a separate generator that mixes text
 * blocks and noise blocks. All randomness comes from the one rng, so the output depends on the
 * order of calls as well as the seed.
 */
#include "bench/attachmentmaker.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "bench/benchrandom.h"
#include "bench/diarytextpool.h"

namespace {

// Writes the low 16 bits of v high byte first, the way JPEG segment lengths are stored.
void Put16Be(QByteArray& out, int v) {
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

// Appends `bytes` of noise.
void AppendNoise(CBenchRandom& rng, QByteArray& out, qsizetype bytes) {
    const qsizetype at = out.size();
    out.resize(at + bytes);
    rng.Fill(out.data() + at, std::size_t(bytes));
}

// Applies the benchmark scale and never returns less than 512: 5,000 bytes at scale 0.01 gives 50,
// which is raised to 512.
qsizetype ScaledSize(double bytes, double scale) { return std::max<qsizetype>(512, qsizetype(bytes * scale)); }

}  // namespace

QByteArray CAttachmentMaker::ExifSegment(const QDate& date, int hour, int minute, int second, int orientation) {
    // A little-endian TIFF with one directory: Make, Model, Orientation, DateTime.
    const QByteArray make("Lumicam\0", 8);
    const QByteArray model("Lumicam DX-7\0", 13);
    const QByteArray stamp = (date.toString(QStringLiteral("yyyy:MM:dd")) +
                              QString::asprintf(" %02d:%02d:%02d", hour, minute, second)).toLatin1() + '\0';
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto put16 = [&tiff](int v) { tiff += char(v & 0xFF); tiff += char((v >> 8) & 0xFF); };
    auto put32 = [&tiff](quint32 v) { for (int i = 0; i < 4; ++i) tiff += char((v >> (8 * i)) & 0xFF); };
    const int entries = 4;
    // The strings start after the header (8), the entry count (2), four 12-byte entries and the
    // 4-byte next-directory offset: 8 + 2 + 48 + 4 = 62.
    const quint32 dataAt = 8 + 2 + 12 * entries + 4;
    put16(entries);
    // String entries store a length and an offset into the data area after the directory. Make,
    // model and stamp are appended there in this same order, so each offset is 62 plus the sizes
    // of the strings before it.
    put16(0x010F); put16(2); put32(quint32(make.size())); put32(dataAt);
    put16(0x0110); put16(2); put32(quint32(model.size())); put32(dataAt + quint32(make.size()));
    // This value fits in the 4-byte value field, so it is written inline and padded with two zero
    // bytes instead of pointing into the data area.
    put16(0x0112); put16(3); put32(1); put16(orientation); put16(0);
    put16(0x0132); put16(2); put32(quint32(stamp.size())); put32(dataAt + quint32(make.size() + model.size()));
    put32(0);
    tiff += make + model + stamp;
    QByteArray segment("\xFF\xE1", 2);
    // The length field counts itself (2), the Exif identifier (6) and the TIFF body, but not the
    // marker.
    Put16Be(segment, int(tiff.size()) + 6 + 2);
    segment += QByteArray("Exif\0\0", 6) + tiff;
    return segment;
}

QByteArray CAttachmentMaker::Picture(CBenchRandom& rng, const QDate& date, qsizetype bytes) {
    // The size follows the wanted byte count: about 0.35 bytes a pixel at quality 85.
    const double pixels = std::clamp(double(bytes) / 0.35, 640.0 * 480, 4032.0 * 3024);
    // Width comes from a 4:3 area, rounded down to an even number. For 1,000,000 bytes: 2,857,143
    // pixels, times 4/3 gives 3,809,524, whose root 1,951 becomes 1,950, and the height is 1,462.
    const int w = int(std::sqrt(pixels * 4 / 3)) & ~1;
    const int h = w * 3 / 4;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A sky, a horizon, hills, a sun or lamp, some objects in front: a photograph's shapes.
    const int hue = int(rng.Below(360));
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 60, 250));
    p.fillRect(0, 0, w, h, sky);
    QLinearGradient ground(0, h * 0.55, 0, h);
    ground.setColorAt(0, QColor::fromHsv((hue + 120) % 360, 140, 150));
    ground.setColorAt(1, QColor::fromHsv((hue + 150) % 360, 160, 70));
    p.fillRect(QRectF(0, h * 0.55, w, h * 0.45), ground);
    for (int i = 0; i < 6; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(int(rng.Below(360)), 80 + int(rng.Below(150)), 60 + int(rng.Below(190))));
        const double cx = rng.Real() * w, cy = h * (0.45 + rng.Real() * 0.5);
        const double rx = w * (0.05 + rng.Real() * 0.3), ry = h * (0.04 + rng.Real() * 0.2);
        p.drawEllipse(QPointF(cx, cy), rx, ry);
    }
    p.end();
    // Grain, as a sensor gives it: what makes photographs large after compression.
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::uint64_t bits = 0;
        for (int x = 0; x < w; ++x) {
            // One 64-bit draw serves eight pixels, 8 bits each. n uses the low 5 bits of each
            // byte, giving -16 to 15, which is added to all three channels and clamped.
            if ((x & 7) == 0) bits = rng.Next();
            const int n = int(bits & 0x1F) - 16;
            bits >>= 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    // One in five was taken upright and carries the turn in its orientation tag.
    const bool upright = rng.Chance(0.2);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        writer.write(image);
    }
    const QByteArray exif = ExifSegment(date, 10 + int(rng.Below(10)), 10 + int(rng.Below(50)),
                                        10 + int(rng.Below(50)), upright ? 6 : 1);
    // After SOI and the JFIF segment.
    int at = 2;
    // When the encoder wrote an APP0 segment right after SOI, its big-endian length at offset 4
    // (which counts its own two bytes) gives the insertion point: a length of 16 puts Exif at 20.
    // Otherwise Exif goes straight after SOI.
    if (jpeg.size() > 6 && quint8(jpeg[2]) == 0xFF && quint8(jpeg[3]) == 0xE0)
        at = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    jpeg.insert(at, exif);
    return jpeg;
}

QByteArray CAttachmentMaker::Pdf(CBenchRandom& rng, qsizetype bytes) {
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    int object = 1;
    while (out.size() < bytes) {
        const QByteArray text = CDiaryTextPool::DocumentText(rng, 2000 + qsizetype(rng.Below(6000)));
        out += QByteArray::number(object++) + " 0 obj\n<< /Length " + QByteArray::number(text.size()) +
               " >>\nstream\nBT /F1 10.5 Tf 72 720 Td\n" + text + "\nET\nendstream\nendobj\n";
    }
    // The objects run past the wanted size. Cutting six bytes short and adding the six-byte
    // trailer makes the result exactly `bytes` long whenever bytes is at least 6.
    out.truncate(std::max<qsizetype>(0, bytes - 6));
    out += "%%EOF\n";
    return out;
}

QByteArray CAttachmentMaker::Zip(CBenchRandom& rng, qsizetype bytes) {
    QByteArray out("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
    // The result is exactly `bytes` long, or only the 10-byte header when fewer bytes are asked
    // for.
    AppendNoise(rng, out, std::max<qsizetype>(0, bytes - out.size()));
    return out;
}

QByteArray CAttachmentMaker::SemiCompressible(CBenchRandom& rng, qsizetype bytes) {
    constexpr qsizetype kBlock = 16 * 1024;
    QByteArray out;
    out.reserve(bytes);
    const QByteArray text = CDiaryTextPool::DocumentText(rng, 256 * 1024);
    while (out.size() < bytes) {
        const qsizetype n = std::min(kBlock, bytes - out.size());
        if (rng.Chance(0.5)) {
            // The bound of the draw leaves one block of room at the end of the text, so each
            // copied piece can be the full n bytes.
            const qsizetype from = qsizetype(rng.Below(std::uint64_t(text.size() - kBlock)));
            out += text.mid(from, n);
        } else {
            AppendNoise(rng, out, n);
        }
    }
    return out;
}

CAttachmentMaker::SFile CAttachmentMaker::Make(CBenchRandom& rng, const QDate& date, int number, double scale) {
    SFile f;
    const double r = rng.Real();
    const QString ymd = date.toString(QStringLiteral("yyyyMMdd"));
    // One draw chooses the kind: below 0.86 a picture (86%), up to 0.97 a document (11%), and the
    // remaining 3% an archive.
    if (r < 0.86) {
        // 100 KB to 3 MB, most of them nearer the small end (phone pictures, some scans).
        const double u = std::pow(rng.Real(), 1.8);
        f.kind = EKind::Picture;
        f.name = QStringLiteral("IMG_%1_%2.jpg").arg(ymd).arg(number);
        f.bytes = Picture(rng, date, ScaledSize(100e3 + u * 2.9e6, scale));
        return f;
    }
    if (r < 0.97) {
        // 5 KB to 500 KB, evenly over the orders of magnitude.
        const qsizetype size = ScaledSize(5e3 * std::pow(100.0, rng.Real()), scale);
        const int which = int(rng.Below(3));
        if (which == 0) {
            f.kind = EKind::Text;
            f.name = QStringLiteral("メモ_%1_%2.txt").arg(ymd).arg(number);
            f.bytes = CDiaryTextPool::DocumentText(rng, size);
        } else if (which == 1) {
            f.kind = EKind::Csv;
            f.name = QStringLiteral("家計簿_%1_%2.csv").arg(ymd).arg(number);
            f.bytes = CDiaryTextPool::CsvText(rng, size, date.year(), date.month());
        } else {
            f.kind = EKind::Pdf;
            f.name = QStringLiteral("資料_%1_%2.pdf").arg(ymd).arg(number);
            f.bytes = Pdf(rng, size);
        }
        return f;
    }
    f.kind = EKind::Zip;
    f.name = QStringLiteral("写真まとめ_%1_%2.zip").arg(ymd).arg(number);
    f.bytes = Zip(rng, ScaledSize(100e3 + rng.Real() * 1.9e6, scale));
    return f;
}
