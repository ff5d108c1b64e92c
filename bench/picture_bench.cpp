// lumivane-picture-bench: the picture work, each figure beside a baseline measured in the
// same run on the same files.
//
//   lumivane-picture-bench [--photos N] [--runs R]
//
// 1. Opening an entry with 20 pictures: its attachments read from a store and each made
//    into the pane's picture as the pane does it (PanePictures::Load: each attachment read
//    once, decoded at reduced size into its upright size and thumbnail, decoding on worker
//    threads while the next attachment is read), against the same 20 JPEGs decoded with
//    QImageReader's scaled decoding in a bare loop on one thread. The same load on one
//    thread and the reading alone are printed beside.
// 2. Attaching N photographs of 4000 x 3000 (default 100) with scaling on (maximum 1280):
//    CDiaryStore::AddAttachment with the program's picture work (decode, scale, encode at
//    quality 80, metadata copied, thumbnail record), the files scaled ahead on worker
//    threads as the document does when several files are attached, against QImageReader
//    scaled decoding and a quality-80 JPEG write of the same files in a bare loop.
// Every figure is the median of R runs (default 3). Files live in a temporary folder.
#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/attachmentmaker.h"
#include "bench/benchrandom.h"
#include "bench/benchstats.h"
#include "bench/benchuiport.h"
#include "core/pictures/dibimage.h"
#include "core/pictures/panepictures.h"
#include "core/pictures/picturefiles.h"
#include "core/pictures/qtpicturesupport.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 4000 x 3000 photograph as a phone writes it (about 3.5 MB at quality 85).
QByteArray BigPhoto(CBenchRandom& rng, const QDate& date) {
    return CAttachmentMaker::Picture(rng, date, qsizetype(4000.0 * 3000 * 0.35));
}

void Print(const char* what, double ms, const char* baselineWhat, double baselineMs) {
    std::printf("%-58s %9.1f ms\n%-58s %9.1f ms\n%-58s %9.2fx\n", what, ms, baselineWhat, baselineMs, "  ratio",
                baselineMs > 0 ? ms / baselineMs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int photos = 100;
    int runs = 3;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--photos") && i + 1 < args.size()) photos = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
        else {
            std::fprintf(stderr, "usage: lumivane-picture-bench [--photos N] [--runs R]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    CBenchRandom rng(20240401);
    CBenchUiPort ui(CUiPort::EAnswer::No);
    const QDate day(2024, 4, 1);
    const CDateKey key = CDateKey::Day(2024, 4, 1);

    // ---- 1. An entry with 20 pictures ----------------------------------------------------
    {
        const QString storePath = dir.filePath(QStringLiteral("entry.dat"));
        CDiaryStore store(&ui);
        store.SetStoreKey(CStoreKey::Application());
        if (!store.CreateStore(storePath) || store.OpenStore(storePath) != CDiaryStore::kOpened) return 1;
        (void)store.SetShrinkPictures(false);
        CQtPictureSupport pictures(&ui, dir.path());
        store.SetPictureSupport(&pictures);
        std::vector<QByteArray> jpegs;
        for (int i = 0; i < 20; ++i) {
            // Phone pictures of 1 to 3 MB.
            jpegs.push_back(CAttachmentMaker::Picture(rng, day, qsizetype(1e6 + rng.Real() * 2e6)));
            const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1));
            if (!WriteFile(path, jpegs.back()) || !store.AddAttachment(path, key, std::uint32_t(i + 1))) return 1;
        }
        std::vector<double> pane, serial, bare, read;
        const std::vector<CAttachmentHeader> headers = store.ListAttachments(key);
        auto loadPane = [&](unsigned threads) {
            for (const PanePictures::SPanePicture& p : PanePictures::Load(store, key, headers, PictureFiles::kPaneBox, threads))
                if (!p.picture) std::abort();
        };
        for (int r = 0; r < runs; ++r) {
            read.push_back(CBenchStats::TimeMs([&] {
                for (const CAttachmentHeader& h : store.ListAttachments(key))
                    if (!store.ReadAttachmentData(store.FindAttachment(key, h.number))) std::abort();
            }));
            pane.push_back(CBenchStats::TimeMs([&] { loadPane(0); }));
            serial.push_back(CBenchStats::TimeMs([&] { loadPane(1); }));
            bare.push_back(CBenchStats::TimeMs([&] {
                for (const QByteArray& bytes : jpegs) {
                    QBuffer buffer;
                    buffer.setData(bytes);
                    buffer.open(QIODevice::ReadOnly);
                    QImageReader reader(&buffer);
                    const QSize size = reader.size();
                    const double s = std::max(64.0 / size.width(), 46.0 / size.height());
                    reader.setScaledSize(QSize(int(size.width() * s) + 1, int(size.height() * s) + 1));
                    if (reader.read().isNull()) std::abort();
                }
            }));
        }
        std::printf("entry with 20 pictures (%d runs, medians)\n", runs);
        Print("  pane pictures from the store (PanePictures::Load)", CBenchStats::Median(pane),
              "  baseline: QImageReader scaled decode, bare loop", CBenchStats::Median(bare));
        std::printf("%-58s %9.1f ms\n", "  the same load on one thread", CBenchStats::Median(serial));
        std::printf("%-58s %9.1f ms\n", "  of which reading the 20 attachments from the store", CBenchStats::Median(read));
        store.CloseStore();
    }

    // ---- 2. Attaching N photographs of 4000 x 3000 with scaling ---------------------------
    {
        std::printf("making %d photographs of 4000 x 3000...\n", photos);
        std::fflush(stdout);
        QStringList files;
        for (int i = 0; i < photos; ++i) {
            const QString path = dir.filePath(QStringLiteral("DSC_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
            if (!WriteFile(path, BigPhoto(rng, day))) return 1;
            files << path;
        }
        std::vector<double> attach, bare;
        for (int r = 0; r < runs; ++r) {
            const QString storePath = dir.filePath(QStringLiteral("attach%1.dat").arg(r));
            CDiaryStore store(&ui);
            store.SetStoreKey(CStoreKey::Application());
            if (!store.CreateStore(storePath) || store.OpenStore(storePath) != CDiaryStore::kOpened) return 1;
            (void)store.SetShrinkPictures(true);
            (void)store.SetMaxPictureSide(1280);
            QDir().mkpath(dir.filePath(QStringLiteral("work")));
            CQtPictureSupport pictures(&ui, dir.filePath(QStringLiteral("work")));
            store.SetPictureSupport(&pictures);
            attach.push_back(CBenchStats::TimeMs([&] {
                // As the document attaches several files: scaled ahead on the other cores.
                pictures.PrepareAhead(files, true, 1280, true);
                std::uint32_t n = 0;
                for (const QString& f : files)
                    if (!store.AddAttachment(f, CDateKey::Day(2024, 5, 1 + int(n / 50)), n % 50 + 1)) std::abort();
                    else ++n;
                pictures.DropPreparedAhead();
            }));
            store.CloseStore();
            QFile::remove(storePath);
            const QString out = dir.filePath(QStringLiteral("scaled.jpg"));
            bare.push_back(CBenchStats::TimeMs([&] {
                for (const QString& f : files) {
                    QImageReader reader(f);
                    reader.setScaledSize(PictureFiles::ScaledDownSize(reader.size(), 1280));
                    const QImage image = reader.read();
                    QImageWriter writer(out, "jpeg");
                    writer.setQuality(80);
                    if (image.isNull() || !writer.write(image)) std::abort();
                }
            }));
        }
        std::printf("attaching %d photographs of 4000 x 3000, scaled to 1280 (%d runs, medians)\n", photos, runs);
        Print("  AddAttachment with the picture work", CBenchStats::Median(attach),
              "  baseline: QImageReader scaled decode + JPEG q80 write", CBenchStats::Median(bare));
    }
    return 0;
}
