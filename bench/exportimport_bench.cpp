// lumivane-exportimport-bench: measures text export (and import) on a generated store and
// prints medians over runs, each next to baselines measured in the same run.
//
//   lumivane-exportimport-bench STORE [--runs N] [--figure export|bodies|import]
//
//   export  everything (bodies in Shift-JIS and attachments), against
//           - the floor: a bare program that reads the same records, deciphers and
//             inflates them on all cores and writes the same files (fsync per attachment
//             file, as export makes each durable; and without), and OpenSSL's Blowfish
//             deciphering those records on one core beside it,
//           - a plain program writing the same files with the same bytes (open, write,
//             close; the bytes held in memory beforehand),
//           - the same plain program with an fsync per attachment file (an exported
//             attachment is made durable before it is renamed into place),
//           - the store reads alone (entry, plain text, attachment data of every record);
//   bodies  the text files only, in Shift-JIS and in UTF-16, against the plain program
//           writing the same files;
//   import  the folder of one export into an empty store, against a plain program that
//           reads the same files and deflates their bytes (the work no import can skip),
//           on one core and on all cores.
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
#include <atomic>
#include <cstdio>
#include <thread>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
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

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs `job(i)` for i in [0, count) on every core, each thread taking the next index.
template <typename F>
void OnAllCores(std::size_t count, F&& job) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < Cores(); ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) job(i);
        });
    for (std::thread& t : pool) t.join();
}

// A record an export reads: where it is and from which byte its (zlib) data starts.
struct SRecordRef {
    std::uint64_t block = 0;
    std::uint64_t blocks = 0;
    bool attachment = false;
};

// The records an export of everything reads: each entry's own record and plain text, and
// every attachment record whole.
std::vector<SRecordRef> ExportRecords(const CDiaryStore& store) {
    std::vector<SRecordRef> out;
    const CRecordIndex& index = store.Index();
    for (const auto& [pos, e] : index.Records()) {
        if (pos == 0) continue;
        if (e.kind == kEntry && e.key.IsValidDate()) {
            out.push_back({pos, std::min<std::uint64_t>(2, e.length), false});
            if (const std::uint64_t p = index.First(kPlainText, e.key))
                out.push_back({p, index.At(p)->length, false});
        } else if (e.kind == kAttachment) {
            out.push_back({pos, e.length, true});
        }
    }
    return out;
}

bool ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, off_t(offset));
        if (n <= 0) return false;
        buffer += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// Deciphers and inflates one record as a bare loop would; the bytes it gave.
std::uint64_t DecodeBare(const CBlowfishCipher& cipher, QByteArray& raw, const SRecordRef& r,
                         std::vector<char>& out) {
    auto* b = reinterpret_cast<std::uint8_t*>(raw.data());
    cipher.Decipher(b, std::size_t(raw.size()));
    std::uint64_t at = 0, size = 0, stored = 0;
    bool packed = false;
    if (r.attachment) {
        at = 640;
        size = Get64(b + 32);
        packed = b[72] == 1;
        stored = packed ? Get64(b + 80) : size;
    } else if (b[0] == kPlainText) {
        at = 44;
        size = Get32(b + 24);
        packed = b[28] == 1;
        stored = Get32(b + 32);
    } else {
        return std::uint64_t(raw.size());  // an entry record: deciphered is decoded
    }
    if (at + stored > std::uint64_t(raw.size())) return 0;
    if (!packed) return stored;
    out.resize(std::size_t(size));
    uLongf n = uLongf(size);
    return uncompress(reinterpret_cast<Bytef*>(out.data()), &n, b + at, uLong(stored)) == Z_OK ? n : 0;
}

// The export floor: the records read, deciphered and inflated, and the files written, all on
// every core.
std::uint64_t BareParallelExport(const QString& storePath, const QByteArray& key,
                                 const std::vector<SRecordRef>& records, const QString& root,
                                 const std::vector<SFile>& files, bool syncAttachments) {
    const int fd = ::open(QFile::encodeName(storePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    CBlowfishCipher cipher;
    cipher.SetKey(key);
    for (const SFile& f : files)
        (void)::mkdir(QFile::encodeName(QFileInfo(QDir(root).filePath(f.relative)).path()).constData(), 0777);
    std::atomic<std::uint64_t> decoded{0};
    OnAllCores(std::max(records.size(), files.size()), [&](std::size_t i) {
        if (i < records.size()) {
            const SRecordRef& r = records[i];
            QByteArray raw(qsizetype(r.blocks * kBlockSize), Qt::Uninitialized);
            std::vector<char> out;
            if (ReadAt(fd, r.block * kBlockSize, raw.data(), std::size_t(raw.size())))
                decoded += DecodeBare(cipher, raw, r, out);
        }
        if (i < files.size()) {
            const SFile& f = files[i];
            const int w = ::open(QFile::encodeName(QDir(root).filePath(f.relative)).constData(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (w < 0) return;
            (void)!::write(w, f.bytes.constData(), std::size_t(f.bytes.size()));
            if (syncAttachments && f.attachment) (void)::fsync(w);
            ::close(w);
        }
    });
    ::close(fd);
    return decoded.load();
}

// OpenSSL's Blowfish (BF_decrypt, the store's byte order) over the same records, one core,
// the records read first and not timed.
double OpenSslDecipherMs(const QString& storePath, const QByteArray& key,
                         const std::vector<SRecordRef>& records, std::uint64_t* bytes) {
    const int fd = ::open(QFile::encodeName(storePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    BF_KEY bf;
    BF_set_key(&bf, int(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    double ms = 0;
    *bytes = 0;
    QByteArray raw;
    for (const SRecordRef& r : records) {
        raw.resize(qsizetype(r.blocks * kBlockSize));
        if (!ReadAt(fd, r.block * kBlockSize, raw.data(), std::size_t(raw.size()))) continue;
        *bytes += std::uint64_t(raw.size());
        ms += CBenchStats::TimeMs([&] {
            auto* p = reinterpret_cast<std::uint8_t*>(raw.data());
            for (qsizetype i = 0; i + 8 <= raw.size(); i += 8) {
                BF_LONG unit[2] = {Get32(p + i), Get32(p + i + 4)};
                BF_decrypt(unit, &bf);
                Put32(p + i, std::uint32_t(unit[0]));
                Put32(p + i + 4, std::uint32_t(unit[1]));
            }
        });
    }
    ::close(fd);
    return ms;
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

    const std::vector<SRecordRef> records = ExportRecords(store);
    std::vector<double> exportMs, plainMs, plainSyncMs, readMs, floorMs, floorSyncMs, sslMs;
    std::uint64_t cipherBytes = 0;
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

        for (const bool sync : {true, false}) {
            const QString bare = Fresh(work, QStringLiteral("bare"));
            std::uint64_t decoded = 0;
            (sync ? floorSyncMs : floorMs).push_back(CBenchStats::TimeMs([&] {
                decoded = BareParallelExport(opt.store, store.StoreKey(), records, bare, files, sync);
            }));
            if (decoded == 0) std::fprintf(stderr, "the bare program decoded nothing\n");
            Remove(bare);
        }
        sslMs.push_back(OpenSslDecipherMs(opt.store, store.StoreKey(), records, &cipherBytes));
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
    const double fs = CBenchStats::Median(floorSyncMs);
    const double fl = CBenchStats::Median(floorMs);
    const double ssl = CBenchStats::Median(sslMs);
    std::printf("    floor: bare read + decipher + inflate on %u cores, same files written with fsync "
                "per attachment: median %.0f ms; ratio %.2f (target <= 1.3)\n",
                Cores(), fs, e / fs);
    std::printf("    the same floor without fsync: median %.0f ms; ratio %.2f\n", fl, e / fl);
    std::printf("    OpenSSL BF_decrypt of the same records (%.1f MB) on one core: median %.0f ms "
                "(%.0f MB/s); floor with fsync / OpenSSL %.2f\n",
                Mb(cipherBytes), ssl, ssl > 0 ? Mb(cipherBytes) * 1000.0 / ssl : 0.0, fs / ssl);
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
    std::vector<double> importMs, plainMs, parallelMs;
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

        // The same on every core.
        std::atomic<std::uint64_t> packed{0};
        parallelMs.push_back(CBenchStats::TimeMs([&] {
            OnAllCores(listed.size(), [&](std::size_t i) {
                QFile file(QDir(o.folder).filePath(listed[i].relative));
                if (!file.open(QIODevice::ReadOnly)) return;
                const QByteArray bytes = file.readAll();
                uLongf n = compressBound(uLong(bytes.size()));
                std::vector<char> out(n);
                if (compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                              reinterpret_cast<const Bytef*>(bytes.constData()),
                              uLong(bytes.size()), Z_DEFAULT_COMPRESSION) == Z_OK)
                    packed += n;
            });
        }));
        if (packed == 0) std::fprintf(stderr, "the parallel plain program deflated nothing\n");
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
    const double pp = CBenchStats::Median(parallelMs);
    std::printf("    plain read + deflate on %u cores: median %.0f ms; ratio %.2f (target <= 1.3)\n",
                Cores(), pp, i / pp);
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
