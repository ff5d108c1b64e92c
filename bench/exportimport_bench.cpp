// lumivane-exportimport-bench: measures text export (and import) on a generated store and
// prints medians over runs, each next to baselines measured in the same run.
//
//   lumivane-exportimport-bench STORE [--runs N] [--figure export|bodies|import]
//
//   export  everything (bodies in Shift-JIS and attachments), against
//           - a plain program writing the same files with the same bytes (open, write,
//             close; the bytes held in memory beforehand),
//           - the same plain program with an fsync per attachment file (an exported
//             attachment is made durable before it is renamed into place),
//           - the store reads alone (entry, plain text, attachment data of every record);
//   bodies  the text files only, in Shift-JIS and in UTF-16, against the plain program
//           writing the same files;
//   import  the folder of one export into an empty store, against a plain program that
//           reads the same files and deflates their bytes (the work no import can skip).
//
// The input store is only ever opened read-only. Everything written lies in a temporary
// folder under the system's temporary folder, removed at the end; the page cache is
// flushed (sync) before each timed step, so that no step pays for the previous one's
// writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchstats.h"
#include "core/store/diarystore.h"
#include "core/maintenance/exportdiary.h"
#include "core/maintenance/importdiary.h"
#include "core/store/storekey.h"

using namespace StoreFormat;

namespace {

struct SOptions {
    QString store;
    int runs = 3;
    QString figure;  // empty: all
    bool Wants(const char* what) const { return figure.isEmpty() || figure == QLatin1String(what); }
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: lumivane-exportimport-bench STORE [--runs N] [--figure export|bodies|import]\n");
    return 2;
}

bool ParseArgs(int argc, char** argv, SOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--runs" || a == "--figure") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--runs")
                o.runs = std::atoi(v);
            else
                o.figure = QString::fromLocal8Bit(v);
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (o.store.isEmpty()) {
            o.store = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        } else {
            return false;
        }
    }
    static const QStringList kFigures = {QString(), "export", "bodies", "import"};
    return !o.store.isEmpty() && o.runs >= 1 && kFigures.contains(o.figure);
}

double Mb(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// One exported file: its path below the export folder and its bytes.
struct SFile {
    QString relative;
    QByteArray bytes;
    bool attachment = false;
};

std::vector<SFile> ReadTree(const QString& root) {
    std::vector<SFile> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString rel = QDir(root).relativeFilePath(path);
        files.push_back({rel, f.readAll(), rel.contains(u'/')});
    }
    return files;
}

std::uint64_t TotalBytes(const std::vector<SFile>& files) {
    std::uint64_t n = 0;
    for (const SFile& f : files) n += std::uint64_t(f.bytes.size());
    return n;
}

// The plain program: the same folders and files, written with open / write / close.
bool PlainWrite(const QString& root, const std::vector<SFile>& files, bool syncAttachments) {
    bool ok = true;
    QString lastDir;
    for (const SFile& f : files) {
        const QString path = QDir(root).filePath(f.relative);
        const QString dir = QFileInfo(path).path();
        if (dir != lastDir) {
            (void)::mkdir(QFile::encodeName(dir).constData(), 0777);
            lastDir = dir;
        }
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            ok = false;
            continue;
        }
        const char* p = f.bytes.constData();
        std::size_t left = std::size_t(f.bytes.size());
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            left -= std::size_t(n);
        }
        if (syncAttachments && f.attachment) (void)::fsync(fd);
        ::close(fd);
    }
    return ok;
}

void Remove(const QString& path) {
    QDir(path).removeRecursively();
    ::sync();
}

QString Fresh(const QString& work, const QString& name) {
    const QString path = QDir(work).filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    ::sync();
    return path;
}

bool OpenReadOnly(CDiaryStore& store, const QString& path) {
    store.SetStoreKey(CStoreKey::Application());
    if (store.OpenStore(path, true) != CDiaryStore::kOpened || !store.ValidateStore()) {
        std::fprintf(stderr, "cannot open %s as a valid store\n", qPrintable(path));
        return false;
    }
    return true;
}

// The store's part of an export without any writing: every entry, body and attachment read.
std::uint64_t ReadEverything(const CDiaryStore& store) {
    std::uint64_t bytes = 0;
    for (const auto& [pos, e] : store.Index().Records()) {
        if (pos == 0) continue;
        if (e.kind == kEntry) {
            CEntryRecord entry;
            (void)store.ReadEntry(e.key, &entry);
            if (auto text = store.ReadPlainText(e.key)) bytes += std::uint64_t(text->size()) * 2;
        } else if (e.kind == kAttachment) {
            if (auto data = store.ReadAttachmentData(pos)) bytes += std::uint64_t(data->size());
        }
    }
    return bytes;
}

const char* ResultText(EExportImportResult r) {
    switch (r) {
        case EExportImportResult::Done:
            return "done";
        case EExportImportResult::Cancelled:
            return "cancelled";
        case EExportImportResult::Failed:
            break;
    }
    return "FAILED";
}

// ---- export of everything ---------------------------------------------------------------

void FigureExport(const SOptions& opt, CDiaryStore& store, const QString& work) {
    SExportOptions o;
    o.encoding = CTextEntryFile::EEncoding::MultiByte;
    // One export first, untimed: its files are what the plain program writes.
    o.folder = Fresh(work, QStringLiteral("reference"));
    SExportStats stats;
    if (CExportDiary::ExportDiary(store, o, &stats) != EExportImportResult::Done) {
        std::fprintf(stderr, "the reference export failed\n");
        return;
    }
    const std::vector<SFile> files = ReadTree(o.folder);
    Remove(o.folder);
    const std::uint64_t total = TotalBytes(files);

    std::vector<double> exportMs, plainMs, plainSyncMs, readMs;
    for (int r = 0; r < opt.runs; ++r) {
        o.folder = Fresh(work, QStringLiteral("export"));
        EExportImportResult result = EExportImportResult::Failed;
        const auto io0 = CBenchStats::Io();
        exportMs.push_back(
            CBenchStats::TimeMs([&] { result = CExportDiary::ExportDiary(store, o); }));
        const auto io1 = CBenchStats::Io();
        if (result != EExportImportResult::Done)
            std::fprintf(stderr, "export %s\n", ResultText(result));
        if (r == 0)
            std::printf("    (export read %.0f times, %.1f MB)\n",
                        double(io1.readCalls - io0.readCalls), Mb(io1.readBytes - io0.readBytes));
        Remove(o.folder);

        const QString plain = Fresh(work, QStringLiteral("plain"));
        bool ok = true;
        plainMs.push_back(CBenchStats::TimeMs([&] { ok = PlainWrite(plain, files, false); }));
        if (!ok) std::fprintf(stderr, "the plain write failed\n");
        Remove(plain);

        const QString synced = Fresh(work, QStringLiteral("plain-sync"));
        plainSyncMs.push_back(CBenchStats::TimeMs([&] { ok = PlainWrite(synced, files, true); }));
        Remove(synced);

        std::uint64_t read = 0;
        readMs.push_back(CBenchStats::TimeMs([&] { read = ReadEverything(store); }));
        if (read == 0) std::fprintf(stderr, "the store reads found nothing\n");
    }
    const double e = CBenchStats::Median(exportMs);
    const double p = CBenchStats::Median(plainMs);
    const double ps = CBenchStats::Median(plainSyncMs);
    const double rd = CBenchStats::Median(readMs);
    std::printf(
        "export of everything, Shift-JIS (%llu text files, %llu attachments, %zu files, %.1f MB): "
        "median %.0f ms\n",
        static_cast<unsigned long long>(stats.texts),
        static_cast<unsigned long long>(stats.attachments), files.size(), Mb(total), e);
    std::printf("    plain program writing the same files: median %.0f ms; ratio %.2f\n", p, e / p);
    std::printf("    plain program with fsync per attachment file: median %.0f ms; ratio %.2f\n",
                ps, e / ps);
    std::printf("    store reads alone (entries, bodies, attachment data): median %.0f ms\n", rd);
    std::printf("    export / (store reads + plain write with fsync): %.2f\n", e / (rd + ps));
}

// ---- the text files only -------------------------------------------------------------------

void FigureBodies(const SOptions& opt, CDiaryStore& store, const QString& work) {
    for (auto encoding : {CTextEntryFile::EEncoding::MultiByte, CTextEntryFile::EEncoding::Utf16}) {
        const char* name = encoding == CTextEntryFile::EEncoding::Utf16 ? "UTF-16" : "Shift-JIS";
        SExportOptions o;
        o.withAttachments = false;
        o.encoding = encoding;
        o.folder = Fresh(work, QStringLiteral("reference"));
        if (CExportDiary::ExportDiary(store, o) != EExportImportResult::Done) {
            std::fprintf(stderr, "the reference export failed\n");
            return;
        }
        const std::vector<SFile> files = ReadTree(o.folder);
        Remove(o.folder);
        std::vector<double> exportMs, plainMs;
        for (int r = 0; r < opt.runs; ++r) {
            o.folder = Fresh(work, QStringLiteral("export"));
            exportMs.push_back(
                CBenchStats::TimeMs([&] { (void)CExportDiary::ExportDiary(store, o); }));
            Remove(o.folder);
            const QString plain = Fresh(work, QStringLiteral("plain"));
            plainMs.push_back(CBenchStats::TimeMs([&] { (void)PlainWrite(plain, files, false); }));
            Remove(plain);
        }
        const double e = CBenchStats::Median(exportMs);
        const double p = CBenchStats::Median(plainMs);
        std::printf(
            "export of the text files only, %s (%zu files, %.1f MB): median %.0f ms (%.1f us per "
            "file); "
            "plain program writing the same files: median %.0f ms; ratio %.2f\n",
            name, files.size(), Mb(TotalBytes(files)), e, e * 1000.0 / double(files.size()), p,
            e / p);
    }
}

// ---- import of an exported folder ------------------------------------------------------------

void FigureImport(const SOptions& opt, CDiaryStore& store, const QString& work) {
    SExportOptions o;
    o.folder = Fresh(work, QStringLiteral("to-import"));
    if (CExportDiary::ExportDiary(store, o) != EExportImportResult::Done) {
        std::fprintf(stderr, "the export to import failed\n");
        return;
    }
    const std::vector<SFile> listed = ReadTree(o.folder);
    const std::uint64_t total = TotalBytes(listed);
    std::vector<double> importMs, plainMs;
    SImportStats stats;
    for (int r = 0; r < opt.runs; ++r) {
        const QString path = QDir(work).filePath(QStringLiteral("imported.dat"));
        QFile::remove(path);
        CDiaryStore target;
        target.SetStoreKey(CStoreKey::Application());
        if (!target.CreateStore(path) || target.OpenStore(path) != CDiaryStore::kOpened) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            return;
        }
        SImportOptions in;
        in.folder = o.folder;
        ::sync();
        EExportImportResult result = EExportImportResult::Failed;
        importMs.push_back(
            CBenchStats::TimeMs([&] { result = CImportDiary::ImportDiary(target, in, &stats); }));
        if (result != EExportImportResult::Done)
            std::fprintf(stderr, "import %s\n", ResultText(result));
        target.CloseStore();
        QFile::remove(path);
        ::sync();

        // The plain program: read every file and deflate its bytes (as the store does for
        // bodies and for attachments other than archives), keeping nothing.
        std::uint64_t deflated = 0;
        plainMs.push_back(CBenchStats::TimeMs([&] {
            std::vector<char> out;
            for (const SFile& f : listed) {
                QFile file(QDir(o.folder).filePath(f.relative));
                if (!file.open(QIODevice::ReadOnly)) continue;
                const QByteArray bytes = file.readAll();
                uLongf n = compressBound(uLong(bytes.size()));
                out.resize(n);
                if (compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                              reinterpret_cast<const Bytef*>(bytes.constData()),
                              uLong(bytes.size()), Z_DEFAULT_COMPRESSION) == Z_OK)
                    deflated += n;
            }
        }));
        if (deflated == 0) std::fprintf(stderr, "the plain program deflated nothing\n");
    }
    Remove(o.folder);
    const double i = CBenchStats::Median(importMs);
    const double p = CBenchStats::Median(plainMs);
    std::printf(
        "import of an exported folder into an empty store (%llu entries, %llu attachments, %.1f MB "
        "of files): "
        "median %.0f ms; plain read + deflate of the same files: median %.0f ms; ratio %.2f\n",
        static_cast<unsigned long long>(stats.entries),
        static_cast<unsigned long long>(stats.attachments), Mb(total), i, p, i / p);
}

}  // namespace

int main(int argc, char** argv) {
    SOptions opt;
    if (!ParseArgs(argc, argv, opt)) return Usage();
    QTemporaryDir work(
        QDir(QDir::tempPath()).filePath(QStringLiteral("lumivane-exportimport-bench-XXXXXX")));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    CSilentUiPort silent;
    CDiaryStore store(&silent);
    if (!OpenReadOnly(store, opt.store)) return 1;
    std::printf("lumivane-exportimport-bench: %s (%.1f MB), %d runs per figure, medians\n",
                qPrintable(opt.store), Mb(std::uint64_t(QFileInfo(opt.store).size())), opt.runs);
    std::fflush(stdout);
    if (opt.Wants("bodies")) FigureBodies(opt, store, work.path());
    std::fflush(stdout);
    if (opt.Wants("export")) FigureExport(opt, store, work.path());
    std::fflush(stdout);
    if (opt.Wants("import")) FigureImport(opt, store, work.path());
    return 0;
}
