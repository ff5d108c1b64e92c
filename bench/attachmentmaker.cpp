#include "bench/attachmentmaker.h"

#include <algorithm>
#include <cmath>

#include "bench/benchrandom.h"
#include "bench/diarytextpool.h"

namespace {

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

qsizetype ScaledSize(double bytes, double scale) { return std::max<qsizetype>(512, qsizetype(bytes * scale)); }

}  // namespace

QByteArray CAttachmentMaker::Picture(CBenchRandom& rng, const QDate& date, qsizetype bytes) {
    QByteArray out;
    out.reserve(bytes);
    out += "\xFF\xD8";                                       // SOI
    out += "\xFF\xE0";                                       // APP0 JFIF
    Put16Be(out, 16);
    out += QByteArray("JFIF\0\x01\x01\x00\x00\x48\x00\x48\x00\x00", 14);
    const QByteArray stamp = date.toString(QStringLiteral("yyyy:MM:dd")).toLatin1() + " " +
                             QByteArray::number(10 + rng.Below(10)) + ":" + QByteArray::number(10 + rng.Below(50)) +
                             ":" + QByteArray::number(10 + rng.Below(50));
    QByteArray exif = QByteArray("Exif\0\0II*\0\x08\0\0\0", 14) + "Lumicam DX-7\0" + stamp + '\0';
    out += "\xFF\xE1";                                       // APP1 Exif
    Put16Be(out, int(exif.size()) + 2);
    out += exif;
    out += "\xFF\xDB";                                       // DQT
    Put16Be(out, 67);
    out += '\0';
    for (int i = 0; i < 64; ++i) out += char(1 + (i * 3) % 50);
    out += "\xFF\xC0";                                       // SOF0, 4032 x 3024, 3 components
    Put16Be(out, 17);
    out += QByteArray("\x08\x0B\xD0\x0F\xC0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 15);
    out += "\xFF\xDA";                                       // SOS
    Put16Be(out, 12);
    out += QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10);
    AppendNoise(rng, out, std::max<qsizetype>(0, bytes - out.size() - 2));
    out += "\xFF\xD9";                                       // EOI
    return out;
}

QByteArray CAttachmentMaker::Pdf(CBenchRandom& rng, qsizetype bytes) {
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    int object = 1;
    while (out.size() < bytes) {
        const QByteArray text = CDiaryTextPool::DocumentText(rng, 2000 + qsizetype(rng.Below(6000)));
        out += QByteArray::number(object++) + " 0 obj\n<< /Length " + QByteArray::number(text.size()) +
               " >>\nstream\nBT /F1 10.5 Tf 72 720 Td\n" + text + "\nET\nendstream\nendobj\n";
    }
    out.truncate(std::max<qsizetype>(0, bytes - 6));
    out += "%%EOF\n";
    return out;
}

QByteArray CAttachmentMaker::Zip(CBenchRandom& rng, qsizetype bytes) {
    QByteArray out("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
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
