// lumivane-maintenance-bench: measures the whole-store operations on a generated store and
// prints one line per figure, each the median over runs next to baselines measured in the
// same run.
//
//   lumivane-maintenance-bench STORE [--runs N] [--figure compact|merge|rebuild]
//
// Each figure first makes one run that is not counted: the first writes of a fresh
// process into the page cache cost much more on a virtual machine than later ones.
//
//   a. compaction of a fragmented copy (every third day deleted with its attachments) and
//      of an unfragmented copy, against `cp` of the same file, `cp` followed by `sync FILE`
//      (compaction syncs its new file before it replaces the store), a read()/write()
//      copy in 1 MiB pieces with fsync (what a copy through the store's file interface
//      can do at best), and a bare compaction that moves the live records inside the
//      kernel with copy_file_range, syncs and renames (what a copy-range call in the file
//      interface would allow)
//   b. merge of the whole store into an empty store (RunMerge: the ".mtemp" copy, six
//      passes, sync, rename), against the same copies of the source file
//   c. rebuild of a copy in which the attachments of one year are stored uncompressed,
//      against compaction of the same copy plus a bare decipher, zlib compression and
//      encipher of those bytes
//
// STORE is only ever read: every operation works on copies in a temporary folder beside
// the store's folder, removed at the end. Dirty pages are flushed (`sync`) before each
// timed step, so that no step pays for the writes of the one before.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchstats.h"
#include "bench/benchuiport.h"
#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/maintenance/mergestore.h"
#include "core/store/storekey.h"
#include "core/maintenance/storemaintenance.h"
#include "core/store/streamcodec.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

struct SOptions {
    QString store;
    int runs = 5;
    QString figure;
    bool Wants(const char* what) const { return figure.isEmpty() || figure == QLatin1String(what); }
};

double Mb(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

std::string Quote(const QString& s) {
    std::string out = "'";
    for (char c : QFile::encodeName(s).toStdString()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool Shell(const std::string& command) {
    if (std::system(command.c_str()) == 0) return true;
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
}

void SyncAll() { (void)std::system("sync"); }

// Reads `from` and writes `to` in 1 MiB pieces with read() and write(), then fsyncs it.
bool ReadWriteCopy(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    static std::vector<char> buffer(1u << 20);
    bool ok = in >= 0 && out >= 0;
    ssize_t n = 0;
    while (ok && (n = ::read(in, buffer.data(), buffer.size())) > 0)
        ok = ::write(out, buffer.data(), std::size_t(n)) == n;
    ok = ok && n == 0 && ::fsync(out) == 0;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok;
}

// Times of the baselines, in ms.
struct SCopyTimes {
    double cp = 0;
    double cpSync = 0;
    double readWriteSync = 0;
};
SCopyTimes TimeCopies(const QString& from, const QString& to) {
    SCopyTimes t;
    SyncAll();
    t.cp = CBenchStats::TimeMs([&] { Shell("cp -- " + Quote(from) + " " + Quote(to)); });
    QFile::remove(to);
    SyncAll();
    t.cpSync = CBenchStats::TimeMs(
        [&] { Shell("cp -- " + Quote(from) + " " + Quote(to) + " && sync -- " + Quote(to)); });
    QFile::remove(to);
    SyncAll();
    t.readWriteSync = CBenchStats::TimeMs([&] {
        if (!ReadWriteCopy(from, to)) std::fprintf(stderr, "read/write copy failed\n");
    });
    QFile::remove(to);
    return t;
}

struct SCopyMedians {
    std::vector<double> cp, cpSync, readWriteSync;
    void Add(const SCopyTimes& t) {
        cp.push_back(t.cp);
        cpSync.push_back(t.cpSync);
        readWriteSync.push_back(t.readWriteSync);
    }
};

bool CopyFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(from).toStdString(),
                               QFile::encodeName(to).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "copying %s failed: %s\n", qPrintable(from), ec.message().c_str());
    return !ec;
}

bool Open(CDiaryStore& store, const QString& path, bool readOnly = false) {
    store.SetStoreKey(CStoreKey::Application());
    if (store.OpenStore(path, readOnly) != CDiaryStore::kOpened || !store.ValidateStore()) {
        std::fprintf(stderr, "cannot open %s as a valid store\n", qPrintable(path));
        return false;
    }
    return true;
}

std::uint64_t LiveRecords(const CDiaryStore& store) {
    std::uint64_t n = 0;
    for (const auto& [pos, e] : store.Index().Records())
        if (pos != 0 && e.kind != kFree) ++n;
    return n;
}

// Deletes every third day with its attachments, as bench figure d does.
bool Fragment(const QString& path) {
    CDiaryStore store;
    if (!Open(store, path)) return false;
    std::vector<CDateKey> days;
    for (const auto& [pos, e] : store.Index().Records())
        if (e.kind == kEntry && e.key.kind() == CDateKey::EKind::Day) days.push_back(e.key);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    for (std::size_t i = 0; i < days.size(); i += 3)
        if (!store.DeleteDay(days[i], true, false)) return false;
    return store.Sync();
}

// `target` goes beside the ratio to `cp`, `syncTarget` (when given) beside the one to `cp` +
// `sync`.
void PrintRatio(const char* what, double measured, const SCopyMedians& c, const char* target,
                const char* syncTarget = nullptr) {
    const double cp = CBenchStats::Median(c.cp);
    const double cpSync = CBenchStats::Median(c.cpSync);
    const double rw = CBenchStats::Median(c.readWriteSync);
    const std::string sync = syncTarget ? std::string(" (") + syncTarget + ")" : std::string();
    std::printf(
        "%s: median %.0f ms\n    cp of the file: median %.0f ms, ratio %.2f (%s); cp + sync: "
        "median %.0f ms, "
        "ratio %.2f%s; read/write copy + fsync: median %.0f ms, ratio %.2f\n",
        what, measured, cp, measured / cp, target, cpSync, measured / cpSync, sync.c_str(), rw,
        measured / rw);
}

// The compaction done with nothing in between: the live records of the open store moved
// by copy_file_range into a new file behind its header, fsync, rename over the store.
bool BareCompaction(const CDiaryStore& store, const QString& path) {
    const QString temp = QFileInfo(path).absoluteDir().filePath(QStringLiteral("bare.tmp"));
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::uint64_t blocks = 1;
    for (const auto& [pos, e] : store.Index().Records())
        if (pos != 0 && e.kind != kFree) blocks += e.length;
    QByteArray header = store.CachedHeader();
    Put32(reinterpret_cast<std::uint8_t*>(header.data()) + Header::kBlockCount,
          std::uint32_t(blocks));
    CBlowfishCipher cipher;
    cipher.SetKey(store.StoreKey());
    cipher.Encipher(reinterpret_cast<std::uint8_t*>(header.data()), kBlockSize);
    ok = ok && ::pwrite(out, header.constData(), kBlockSize, 0) == ssize_t(kBlockSize);
    loff_t to = kBlockSize;
    auto copy = [&](std::uint64_t from, std::uint64_t bytes) {
        loff_t off = loff_t(from);
        while (ok && bytes > 0) {
            const ssize_t n = ::copy_file_range(in, &off, out, &to, bytes, 0);
            ok = n > 0;
            if (ok) bytes -= std::uint64_t(n);
        }
    };
    std::uint64_t runStart = 0, runBytes = 0;  // consecutive live records are copied in one call
    for (const auto& [pos, e] : store.Index().Records()) {
        if (pos == 0) continue;
        if (e.kind == kFree) {
            if (runBytes) copy(runStart, runBytes);
            runBytes = 0;
            continue;
        }
        if (runBytes == 0) runStart = pos * kBlockSize;
        runBytes += std::uint64_t(e.length) * kBlockSize;
    }
    if (runBytes) copy(runStart, runBytes);
    ok = ok && ::fsync(out) == 0;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    ok = ok &&
         ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    return ok;
}

// ---- a. compaction ----------------------------------------------------------------------

void FigureCompact(const SOptions& opt, const QString& work, bool fragmented) {
    const QString input = QDir(work).filePath(fragmented ? QStringLiteral("fragmented.dat")
                                                         : QStringLiteral("plain.dat"));
    if (!CopyFile(opt.store, input)) return;
    if (fragmented && !Fragment(input)) {
        std::fprintf(stderr, "fragmenting the copy failed\n");
        return;
    }
    const QString folder = QDir(work).filePath(QStringLiteral("compact"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("LumVan42.dat"));
    const QString copy = QDir(work).filePath(QStringLiteral("cp-copy.dat"));
    std::vector<double> compact, bare, live;
    SCopyMedians copies;
    std::uint64_t blocksBefore = 0, blocksAfter = 0, records = 0, pumps = 0;
    bool ok = true;
    for (int r = 0; r <= opt.runs; ++r) {
        const SCopyTimes c = TimeCopies(input, copy);
        double bareMs = 0;
        {
            if (!CopyFile(input, path)) return;
            CDiaryStore store;
            if (!Open(store, path, true)) return;
            SyncAll();
            bareMs = CBenchStats::TimeMs([&] { ok = BareCompaction(store, path) && ok; });
            store.CloseStore();
            QFile::remove(path);
        }
        if (!CopyFile(input, path)) return;
        CBenchUiPort ui;
        CDiaryStore store(&ui);
        if (!Open(store, path)) return;
        blocksBefore = store.BlockCount();
        SyncAll();
        EMaintenanceResult result = EMaintenanceResult::Failed;
        const double ms =
            CBenchStats::TimeMs([&] { result = CStoreMaintenance::CompactStore(store, ui); });
        ok = ok && result == EMaintenanceResult::Done && store.IsOpen() && store.ValidateStore();
        blocksAfter = store.BlockCount();
        records = LiveRecords(store);
        pumps = ui.pumps;
        store.CloseStore();
        // The compacted file holds exactly the live bytes: `cp` + `sync` of it.
        SyncAll();
        const double liveMs = CBenchStats::TimeMs(
            [&] { Shell("cp -- " + Quote(path) + " " + Quote(copy) + " && sync -- " + Quote(copy)); });
        QFile::remove(copy);
        QFile::remove(path);
        if (r == 0) continue;  // the warm-up run
        copies.Add(c);
        bare.push_back(bareMs);
        live.push_back(liveMs);
        compact.push_back(ms);
    }
    QFile::remove(input);
    const double m = CBenchStats::Median(compact);
    const double b = CBenchStats::Median(bare);
    PrintRatio(fragmented ? "compaction, fragmented copy" : "compaction, unfragmented copy", m,
               copies, "target < 2");
    std::printf("    bare copy_file_range compaction: median %.0f ms, ratio %.2f\n", b, m / b);
    const double l = CBenchStats::Median(live);
    std::printf("    cp + sync of the live bytes (the compacted file): median %.0f ms, ratio %.2f "
                "(target <= 1.2)\n", l, m / l);
    std::printf("    (%.1f MB -> %.1f MB, %llu records kept, %llu progress steps%s)\n",
                Mb(blocksBefore * kBlockSize), Mb(blocksAfter * kBlockSize),
                static_cast<unsigned long long>(records), static_cast<unsigned long long>(pumps),
                ok ? "" : "; FAILED");
}

// ---- b. merge into an empty store --------------------------------------------------------

void FigureMerge(const SOptions& opt, const QString& work) {
    const QString sourceFolder = QDir(work).filePath(QStringLiteral("source"));
    QDir().mkpath(sourceFolder);
    const QString source = CMergeStore::SourcePathFor(sourceFolder);
    if (!CopyFile(opt.store, source)) return;
    const QString folder = QDir(work).filePath(QStringLiteral("merge"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("LumVan42.dat"));
    const QString copy = QDir(work).filePath(QStringLiteral("cp-copy.dat"));
    std::vector<double> merge;
    SCopyMedians copies;
    SMergeReport report;
    std::uint64_t blocks = 0;
    bool ok = true;
    for (int r = 0; r <= opt.runs; ++r) {
        const SCopyTimes c = TimeCopies(source, copy);
        CBenchUiPort ui;
        CDiaryStore store(&ui);
        store.SetStoreKey(CStoreKey::Application());
        QFile::remove(path);
        if (!store.CreateStore(path) || !Open(store, path)) return;
        (void)store.LoadWeatherList();
        SyncAll();
        bool merged = false;
        const double ms = CBenchStats::TimeMs([&] {
            merged =
                CMergeStore::RunMerge(store, sourceFolder, false, EMergeMode::Merge, ui, &report);
        });
        ok = ok && merged && store.IsOpen() && store.ValidateStore();
        blocks = store.BlockCount();
        store.CloseStore();
        QFile::remove(path);
        if (r == 0) continue;  // the warm-up run
        copies.Add(c);
        merge.push_back(ms);
    }
    QFile::remove(source);
    const auto& n = report.merged;
    PrintRatio("merge of the whole store into an empty store", CBenchStats::Median(merge), copies,
               "no target", "target <= 1.2");
    std::printf(
        "    (%llu entries, %llu plain texts, %llu rich texts, %llu sticky notes, %llu "
        "attachments, "
        "%llu thumbnails; result %.1f MB%s)\n",
        static_cast<unsigned long long>(n[1]), static_cast<unsigned long long>(n[2]),
        static_cast<unsigned long long>(n[5]), static_cast<unsigned long long>(n[3]),
        static_cast<unsigned long long>(n[4]), static_cast<unsigned long long>(n[7]),
        Mb(blocks * kBlockSize), ok ? "" : "; FAILED");
}

// ---- c. rebuild --------------------------------------------------------------------------

// Rewrites every attachment of `year` as an uncompressed record, as an old store holds
// them; returns the bytes to compress, or -1 on failure.
std::int64_t Decompress(const QString& path, int year, std::vector<QByteArray>& data) {
    CDiaryStore store;
    if (!Open(store, path)) return -1;
    std::vector<std::uint64_t> positions;
    for (const auto& [pos, e] : store.Index().Records())
        if (e.kind == kAttachment && e.key.year() == year) positions.push_back(pos);
    std::int64_t total = 0;
    for (std::uint64_t pos : positions) {
        QByteArray fixed;
        CAttachmentHeader h;
        if (!store.ReadBlocks(pos, CAttachmentHeader::kFixedBlocks, fixed) ||
            !CAttachmentHeader::Decode(fixed, h))
            return -1;
        auto bytes = store.ReadAttachmentData(pos);
        if (!bytes || !h.compressed) continue;
        h.compressed = false;
        h.storedSize = 0;
        h.recordLength = std::uint32_t(CAttachmentHeader::RecordBlocks(h.size));
        QByteArray image = h.EncodeFixedPart() + *bytes;
        image.resize(qsizetype(h.recordLength) * 128, '\0');
        if (!store.FreeRecord(pos) || !store.WriteRecord(std::move(image))) return -1;
        total += bytes->size();
        data.push_back(*bytes);
    }
    return store.Sync() ? total : -1;
}

void FigureRebuild(const SOptions& opt, const QString& work) {
    const QString input = QDir(work).filePath(QStringLiteral("old-style.dat"));
    if (!CopyFile(opt.store, input)) return;
    std::vector<QByteArray> data;
    int year = 2020;
    {
        // 2020 when it has attachments, else the year of the first attachment.
        CDiaryStore probe;
        if (!Open(probe, input, true)) return;
        bool has2020 = false;
        int first = 0;
        for (const auto& [pos, e] : probe.Index().Records()) {
            if (e.kind != kAttachment) continue;
            has2020 = has2020 || e.key.year() == 2020;
            if (first == 0) first = e.key.year();
        }
        if (!has2020 && first != 0) year = first;
    }
    const std::int64_t bytes = Decompress(input, year, data);
    if (bytes < 0) {
        std::fprintf(stderr, "preparing the uncompressed attachments failed\n");
        return;
    }
    const QString folder = QDir(work).filePath(QStringLiteral("rebuild"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("LumVan42.dat"));
    std::vector<double> rebuild, compact, compress;
    CBlowfishCipher cipher;
    cipher.SetKey(CStoreKey::Application());
    bool ok = true;
    for (int r = 0; r <= opt.runs; ++r) {
        for (bool isRebuild : {false, true}) {
            if (!CopyFile(input, path)) return;
            CBenchUiPort ui;
            CDiaryStore store(&ui);
            if (!Open(store, path)) return;
            SyncAll();
            EMaintenanceResult result = EMaintenanceResult::Failed;
            const double t = CBenchStats::TimeMs([&] {
                result = isRebuild ? CStoreMaintenance::RebuildCompressed(store, ui)
                                   : CStoreMaintenance::CompactStore(store, ui);
            });
            if (r > 0) (isRebuild ? rebuild : compact).push_back(t);  // run 0 warms up
            ok = ok && result == EMaintenanceResult::Done && store.ValidateStore();
            if (isRebuild)
                for (const CAttachmentHeader& h : store.ListAllAttachments())
                    ok = ok && (h.compressed || !CStoreMaintenance::ShouldCompress(h.name));
            store.CloseStore();
            QFile::remove(path);
        }
        // The work a rebuild cannot avoid for them: decipher, compress, encipher.
        const double z = CBenchStats::TimeMs([&] {
            for (const QByteArray& d : data) {
                QByteArray plain = d;
                cipher.Decipher(reinterpret_cast<std::uint8_t*>(plain.data()),
                                std::size_t(plain.size()));
                QByteArray out;
                if (!CStreamCodec::Compress(d.constData(), std::size_t(d.size()), out)) ok = false;
                out.resize((out.size() + 127) / 128 * 128, '\0');
                cipher.Encipher(reinterpret_cast<std::uint8_t*>(out.data()),
                                std::size_t(out.size()));
            }
        });
        if (r > 0) compress.push_back(z);
    }
    QFile::remove(input);
    const double rb = CBenchStats::Median(rebuild);
    const double base = CBenchStats::Median(compact) + CBenchStats::Median(compress);
    std::printf(
        "rebuild with the %zu attachments of %d stored uncompressed (%.1f MB): median %.0f ms; "
        "compaction of the same copy + bare decipher, compression and encipher of those bytes: "
        "median %.0f + %.0f ms; ratio %.2f%s\n",
        data.size(), year, Mb(std::uint64_t(bytes)), rb, CBenchStats::Median(compact),
        CBenchStats::Median(compress), rb / base, ok ? "" : " [FAILED]");
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: lumivane-maintenance-bench STORE [--runs N] [--figure compact|merge|rebuild]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SOptions opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--runs" || a == "--figure") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--runs")
                opt.runs = std::atoi(v);
            else
                opt.figure = QString::fromLocal8Bit(v);
        } else if (!a.empty() && a[0] != '-' && opt.store.isEmpty()) {
            opt.store = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        } else {
            return Usage();
        }
    }
    static const QStringList kFigures = {QString(), "compact", "merge", "rebuild"};
    if (opt.store.isEmpty() || opt.runs < 1 || !kFigures.contains(opt.figure)) return Usage();
    if (!QFileInfo(opt.store).isFile()) {
        std::fprintf(stderr, "no store at %s\n", qPrintable(opt.store));
        return 1;
    }
    // Beside the store's folder, on the same file system, never inside it.
    const QString parent = QFileInfo(QFileInfo(opt.store).absolutePath()).absolutePath();
    QTemporaryDir work(parent + QStringLiteral("/lumivane-maintenance-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder in %s\n", qPrintable(parent));
        return 1;
    }
    std::printf(
        "lumivane-maintenance-bench: %s (%.1f MB), %d runs per figure, medians, warm cache\n",
        qPrintable(opt.store), Mb(std::uint64_t(QFileInfo(opt.store).size())), opt.runs);
    std::fflush(stdout);
    if (opt.Wants("compact")) {
        FigureCompact(opt, work.path(), true);
        std::fflush(stdout);
        FigureCompact(opt, work.path(), false);
        std::fflush(stdout);
    }
    if (opt.Wants("merge")) {
        FigureMerge(opt, work.path());
        std::fflush(stdout);
    }
    if (opt.Wants("rebuild")) {
        FigureRebuild(opt, work.path());
        std::fflush(stdout);
    }
    return 0;
}
