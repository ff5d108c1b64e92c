// lumivane-bench: measures a generated store and prints one line per figure, each the
// median over several runs next to a baseline measured in the same run.
//
//   lumivane-bench STORE [--runs N] [--year Y] [--saves N] [--cold] [--figure WHAT | --only WHAT]
//
//   a. open + validate, against reading the whole file and against cp of the file
//   b. one year walked and decoded as the sidebar needs it
//   c. every plain-text body read, against a bare read + decipher + inflate loop
//   d. saving one entry, on a fresh copy and on a fragmented copy of the store, against
//      the same saves without the syncs that order them against a power cut
//   e. attaching and reading back a file of 19,999,999 bytes, against a bare
//      compress + encipher + decipher + inflate loop
//
// The input store is only ever opened read-only; d and e work on copies made in a
// temporary folder beside it, removed at the end. --cold adds figure a with the file
// evicted from the page cache before each run. --figure open|year|bodies|save|attach
// measures one figure; --only runs that one path once without its baselines (for
// tracing it with strace, see syscalls.sh).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/attachmentmaker.h"
#include "bench/benchrandom.h"
#include "bench/benchstats.h"
#include "bench/diarytextpool.h"
#include "bench/rtfbuilder.h"
#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/store/storeformat.h"
#include "core/store/storekey.h"

using namespace StoreFormat;

namespace {

// The parsed command line. runs, year and saves have defaults, and store is made absolute during
// parsing.
struct SOptions {
    QString store;
    int runs = 5;
    int year = 2020;
    int saves = 200;
    bool cold = false;
    QString only;    // one path, once, without baselines
    QString figure;  // one figure with its baselines
    // Whether a figure should run: --only takes precedence over --figure, and with neither set
    // every figure is wanted. ParseArgs never lets both be set.
    bool Wants(const char* what) const {
        const QString& one = only.isEmpty() ? figure : only;
        return one.isEmpty() || one == QLatin1String(what);
    }
    // Baselines and repeated runs are measured unless --only was given.
    bool Baselines() const { return only.isEmpty(); }
};

int Usage() {
    std::fprintf(stderr,
                 "usage: lumivane-bench STORE [--runs N] [--year Y] [--saves N] [--cold] "
                 "[--figure open|year|bodies|save|attach] [--only open|year|bodies|save|attach]\n");
    return 2;
}

bool ParseArgs(int argc, char** argv, SOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value, or null when none follows, which makes
        // parsing fail.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--runs" || a == "--year" || a == "--saves" || a == "--only" || a == "--figure") {
            const char* v = next();
            if (!v) return false;
            if (a == "--runs") o.runs = std::atoi(v);
            else if (a == "--year") o.year = std::atoi(v);
            else if (a == "--saves") o.saves = std::atoi(v);
            else if (a == "--only") o.only = QString::fromLocal8Bit(v);
            else o.figure = QString::fromLocal8Bit(v);
        } else if (a == "--cold") {
            o.cold = true;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (o.store.isEmpty()) {
            o.store = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        } else {
            return false;
        }
    }
    // The empty string in the list accepts an absent --only or --figure; any other value must name
    // a figure.
    static const QStringList kOnly = {QString(), "open", "year", "bodies", "save", "attach"};
    // Runs and saves must be at least 1. --year accepts any number, because ChooseYear falls back
    // when the year has no records.
    return !o.store.isEmpty() && o.runs >= 1 && o.saves >= 1 && kOnly.contains(o.only) && kOnly.contains(o.figure) &&
           (o.only.isEmpty() || o.figure.isEmpty());
}

double Mb(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Wraps the path in single quotes for the shell. Each quote inside closes the quoting, is escaped,
// and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const QString& s) {
    std::string out = "'";
    for (char c : QFile::encodeName(s).toStdString()) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Copies the store and syncs the copy, so that the first sync of a timed save does not
// write the whole copy to the disk.
bool CopyFile(const QString& from, const QString& to) {
    // A copy error is reported, but the sync is still tried. The result is false if either step
    // failed.
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "copying %s failed: %s\n", qPrintable(from), ec.message().c_str());
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return !ec && synced;
}

// Reads the whole file front to back in 1 MiB read() calls; false on error.
bool ReadWholeFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Kept for the whole run: freeing a 1 MiB block would raise the C library's mmap
    // threshold and so change how the store's own allocations behave after it.
    static std::vector<char> buffer(1 << 20);
    ssize_t n = 0;
    // Every chunk goes into the same buffer and is thrown away; only reaching the end of the file
    // counts.
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
    }
    ::close(fd);
    // n is 0 at the end of the file and -1 on a read error.
    return n == 0;
}

// Drops the file's pages from the page cache (written back first), so the next read
// comes from the disk.
bool EvictFromCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    (void)::fdatasync(fd);
    // Offset 0 with length 0 covers the whole file. Only the advice call decides the result; a
    // failed sync is ignored.
    const int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return rc == 0;
}

// Frees a 4 MiB block: glibc then raises its mmap threshold to 4 MiB and its trim
// threshold to 8 MiB, so blocks of a few hundred KB come from the heap and stay mapped.
// Figures measured after it show what the store costs without fresh pages per call.
void WarmAllocator() {
    void* p = std::malloc(4u << 20);
    if (p) std::memset(p, 1, 4u << 20);
    // The empty asm takes p as input and declares that it touches memory. That makes the compiler
    // keep the allocation and the memset instead of removing an unused block.
    asm volatile("" ::"r"(p) : "memory");
    std::free(p);
}

// Sets the key, opens the store and validates it. Any failure is reported and the result is false.
bool OpenStore(CDiaryStore& store, const QString& path, bool readOnly) {
    store.SetStoreKey(CStoreKey::Application());
    if (store.OpenStore(path, readOnly) != CDiaryStore::kOpened || !store.ValidateStore()) {
        std::fprintf(stderr, "cannot open %s as a valid store\n", qPrintable(path));
        return false;
    }
    return true;
}

// Day keys with an entry, in key order.
std::vector<CDateKey> EntryDays(const CDiaryStore& store) {
    std::vector<CDateKey> days;
    // Each index record of kind entry with a day key adds its key. Sorting and unique then leave
    // one key per day, even when several records share a day.
    for (const auto& [pos, e] : store.Index().Records())
        if (e.kind == kEntry && e.key.kind() == CDateKey::EKind::Day) days.push_back(e.key);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

// Averages the difference of two counter snapshots over the runs.
void PrintIo(const char* what, const CBenchStats::SIoCounters& a, const CBenchStats::SIoCounters& b, int runs) {
    std::printf("    (%s: %.1f read calls, %.2f MB read per run)\n", what,
                double(b.readCalls - a.readCalls) / runs, Mb(b.readBytes - a.readBytes) / runs);
}

// ---- a. open + validate ---------------------------------------------------------------

void FigureOpen(const SOptions& opt, const QString& work, bool cold) {
    std::vector<double> open, read, cp;
    std::uint64_t records = 0;
    CBenchStats::SIoCounters ioBefore{}, ioAfter{};
    std::uint64_t ioCalls = 0, ioBytes = 0;
    const QString copy = QDir(work).filePath(QStringLiteral("cp-copy.dat"));
    // With --only the open runs once and no baseline is measured.
    const int runs = opt.Baselines() ? opt.runs : 1;
    for (int r = 0; r < runs; ++r) {
        if (opt.Baselines()) {
            // In a cold run the file is evicted before the read baseline and again before the
            // open, so neither finds the previous step's pages in the cache.
            if (cold) EvictFromCache(opt.store);
            read.push_back(CBenchStats::TimeMs([&] {
                if (!ReadWholeFile(opt.store)) std::fprintf(stderr, "reading the store failed\n");
            }));
            if (!cold) {
                // cp runs through the shell, so its time includes starting the shell and cp. The
                // copy is removed after each run.
                const std::string cmd = "cp -- " + ShellQuote(opt.store) + " " + ShellQuote(copy);
                cp.push_back(CBenchStats::TimeMs([&] {
                    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
                }));
                QFile::remove(copy);
            }
        }
        if (cold) EvictFromCache(opt.store);
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        bool ok = false;
        // The counter snapshots bracket only the open and the validation. The sums are divided by
        // runs when printed.
        ioBefore = CBenchStats::Io();
        open.push_back(CBenchStats::TimeMs([&] {
            ok = store.OpenStore(opt.store, true) == CDiaryStore::kOpened && store.ValidateStore();
        }));
        ioAfter = CBenchStats::Io();
        ioCalls += ioAfter.readCalls - ioBefore.readCalls;
        ioBytes += ioAfter.readBytes - ioBefore.readBytes;
        if (!ok) std::fprintf(stderr, "open + validate failed\n");
        // records holds the count from the last run.
        records = store.Index().Records().size();
    }
    const double o = CBenchStats::Median(open);
    const char* label = cold ? "open+validate (cold cache)" : "open+validate";
    if (!opt.Baselines()) {
        std::printf("%s: %.1f ms (%llu records)\n", label, o, static_cast<unsigned long long>(records));
        return;
    }
    const double rd = CBenchStats::Median(read);
    // The ratio is the open over the plain read: 30 ms against 200 ms prints 0.150. When cold, the
    // cp baseline is empty and its ratio is not printed.
    std::printf("%s: median %.1f ms; read whole file: median %.1f ms; ratio %.3f (target < 0.2)", label, o, rd,
                o / rd);
    if (!cp.empty()) {
        const double c = CBenchStats::Median(cp);
        std::printf("; cp of the file: median %.1f ms; ratio to cp %.3f", c, o / c);
    }
    std::printf("\n    (%llu records; the open read %.0f times, %.1f MB per run, of a %.1f MB file)\n",
                static_cast<unsigned long long>(records), double(ioCalls) / runs, Mb(ioBytes) / runs,
                Mb(std::uint64_t(QFileInfo(opt.store).size())));
}

// ---- b. one year for the sidebar -------------------------------------------------------

int ChooseYear(const CDiaryStore& store, int wanted) {
    // Keeps the wanted year when the index has any record for it. Otherwise it takes the year of
    // the middle entry day, so the figure still measures a typical year. With no days at all, the
    // wanted year is returned unchanged.
    if (!store.Index().RecordsOfYear(wanted).empty()) return wanted;
    const std::vector<CDateKey> days = EntryDays(store);
    return days.empty() ? wanted : days[days.size() / 2].year();
}

void FigureYear(const SOptions& opt, const CDiaryStore& store, const char* note = "") {
    const int year = ChooseYear(store, opt.year);
    std::vector<double> times;
    std::size_t keys = 0, attachments = 0;
    std::uint64_t check = 0;
    // The counters span all runs; PrintIo divides by runs.
    const auto io0 = CBenchStats::Io();
    const int runs = opt.Baselines() ? opt.runs : 1;
    for (int r = 0; r < runs; ++r) {
        times.push_back(CBenchStats::TimeMs([&] {
            // Counts are reset in each run, so the printed counts come from the last run.
            keys = attachments = 0;
            const auto& index = store.Index();
            for (std::uint64_t pos : index.RecordsOfYear(year)) {
                const SIndexEntry* e = index.At(pos);
                // Only entry records are walked; other records of the year, and positions the
                // index no longer holds, are skipped.
                if (!e || e->kind != kEntry) continue;
                CEntryRecord entry;
                if (store.ReadEntry(e->key, &entry) == 0) continue;
                const std::optional<QString> text = store.ReadPlainText(e->key);
                // The first line is the text up to the first newline. With no newline, indexOf
                // gives -1 and left(-1) returns the whole text.
                const QString firstLine = text ? text->left(text->indexOf(u'\n')) : QString();
                const std::vector<CAttachmentHeader> list = store.ListAttachments(e->key);
                // check sums the sizes read, so a year with nothing in it is reported below.
                check += std::uint64_t(entry.title.size() + entry.weather.size() + firstLine.size()) + list.size();
                ++keys;
                attachments += list.size();
            }
        }));
    }
    const auto io1 = CBenchStats::Io();
    const double m = CBenchStats::Median(times);
    std::printf("year %d for the sidebar%s (entry, first body line, attachment headers of %zu keys, %zu attachments): "
                "median %.2f ms; %.1f us per key (target < 20 ms)\n",
                year, note, keys, attachments, m, keys ? m * 1000.0 / double(keys) : 0.0);
    PrintIo("store reads", io0, io1, runs);
    if (check == 0) std::fprintf(stderr, "year %d has no entries\n", year);
}

// ---- c. every plain-text body -------------------------------------------------------------

struct SBareBody {
    // Where a plain-text record lies in the file and how long it is, as the index gives them.
    std::uint64_t position;
    std::uint32_t length;
};

// The same work as reading a plain-text body, written out with no layer in between.
std::optional<QString> BareReadPlainText(const CDiaryStore& store, const CBlowfishCipher& cipher,
                                         const SBareBody& r, QByteArray& raw, QByteArray& text) {
    // The raw blocks are deciphered in place. The caller's raw and text buffers are reused from
    // record to record, so the loop does not allocate for each body.
    if (!store.ReadRawBlocks(r.position, r.length, raw)) return std::nullopt;
    auto* b = reinterpret_cast<std::uint8_t*>(raw.data());
    cipher.Decipher(b, std::size_t(raw.size()));
    // The fields at 24 and 32 give the inflated and stored lengths, and byte 28 must be 1. The
    // compressed data starts at 44 and must fit within what was read.
    const std::uint32_t unpacked = Get32(b + 24);
    const std::uint32_t stored = Get32(b + 32);
    if (b[28] != 1 || std::uint64_t(stored) + 44 > std::uint64_t(raw.size())) return std::nullopt;
    text.resize(qsizetype(unpacked));
    uLongf outLen = unpacked;
    // Inflates straight into a buffer sized from the recorded length; any zlib error drops the
    // record.
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &outLen, b + 44, stored) != Z_OK) return std::nullopt;
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype len = 0;
    const qsizetype n = qsizetype(outLen / 2);
    while (len < n && units[len] != 0) ++len;
    return QString::fromUtf16(units, len);
}

void FigureBodies(const SOptions& opt, const CDiaryStore& store, const char* note = "") {
    std::vector<std::pair<CDateKey, SBareBody>> bodies;
    for (const auto& [pos, e] : store.Index().Records())
        if (e.kind == kPlainText) bodies.push_back({e.key, SBareBody{pos, e.length}});
    CBlowfishCipher cipher;
    cipher.SetKey(CStoreKey::Application());
    std::vector<double> viaStore, bare;
    std::uint64_t unitsStore = 0, unitsBare = 0;
    const int runs = opt.Baselines() ? opt.runs : 1;
    const auto io0 = CBenchStats::Io();
    for (int r = 0; r < runs; ++r) {
        viaStore.push_back(CBenchStats::TimeMs([&] {
            unitsStore = 0;
            for (const auto& [key, body] : bodies)
                if (auto text = store.ReadPlainText(key)) unitsStore += std::uint64_t(text->size());
        }));
        // With --only, the bare loop is skipped after the single store pass.
        if (!opt.Baselines()) break;
        bare.push_back(CBenchStats::TimeMs([&] {
            unitsBare = 0;
            QByteArray raw, text;
            for (const auto& [key, body] : bodies)
                if (auto s = BareReadPlainText(store, cipher, body, raw, text)) unitsBare += std::uint64_t(s->size());
        }));
    }
    const auto io1 = CBenchStats::Io();
    const double s = CBenchStats::Median(viaStore);
    if (!opt.Baselines()) {
        std::printf("every plain-text body (%zu records, %.1f M characters): %.1f ms\n", bodies.size(),
                    double(unitsStore) / 1e6, s);
        return;
    }
    const double b = CBenchStats::Median(bare);
    std::printf("every plain-text body%s (%zu records, %.1f M characters): ReadPlainText median %.1f ms "
                "(%.1f us each); bare read+decipher+inflate median %.1f ms (%.1f us each); ratio %.2f (target < 1.5)\n",
                note, bodies.size(), double(unitsStore) / 1e6, s, s * 1000.0 / double(bodies.size()), b,
                b * 1000.0 / double(bodies.size()), s / b);
    // Both loops should give the same character count; a difference means they decoded some record
    // differently.
    if (unitsStore != unitsBare)
        std::fprintf(stderr, "warning: the store read %llu characters, the bare loop %llu\n",
                     static_cast<unsigned long long>(unitsStore), static_cast<unsigned long long>(unitsBare));
    PrintIo("both loops", io0, io1, runs);
}

// ---- d. saving one entry ---------------------------------------------------------------------

struct SSaveResult {
    std::vector<double> ms;
    std::uint64_t blocksBefore = 0;
    std::uint64_t blocksAfter = 0;
    std::size_t freeBefore = 0;
    std::size_t freeAfter = 0;
    int failures = 0;
};

// Each target keeps the entry fields read from the store where possible and gets a new body. The
// rng comes from seed, so every copy receives the same bodies in the same order.
SSaveResult TimeSaves(CDiaryStore& store, const std::vector<CDateKey>& days, std::uint64_t seed) {
    SSaveResult r;
    // Contents first, so that only the save is timed.
    CBenchRandom rng(seed);
    std::vector<SEntryContent> contents;
    for (const CDateKey& key : days) {
        SEntryContent c;
        (void)store.ReadEntry(key, &c.entry);
        // 1,950 units per body, matching the ~2,000 characters in the printout.
        const SDiaryBody body = CDiaryTextPool::Body(rng, 1950);
        c.plainText = body.PlainText();
        c.richText = CRtfBuilder::FromBody(body);
        contents.push_back(std::move(c));
    }
    // Block and free-record counts taken before and after show how much the saves grew the store
    // and how many free records they used.
    r.blocksBefore = store.BlockCount();
    r.freeBefore = store.Index().FreeRecords().size();
    for (std::size_t i = 0; i < days.size(); ++i) {
        bool ok = false;
        // Only the save is inside the timer. A failed save is still timed, and also counted.
        r.ms.push_back(CBenchStats::TimeMs([&] { ok = store.SaveEntry(days[i], contents[i]); }));
        if (!ok) ++r.failures;
    }
    r.blocksAfter = store.BlockCount();
    r.freeAfter = store.Index().FreeRecords().size();
    return r;
}

void PrintSaves(const char* label, const SSaveResult& r) {
    std::printf("save entry, %s (%zu saves of ~2,000 characters): p50 %.3f ms; p99 %.3f ms; max %.3f ms "
                "(target p99 < 5 ms)\n",
                label, r.ms.size(), CBenchStats::Percentile(r.ms, 50), CBenchStats::Percentile(r.ms, 99),
                CBenchStats::Max(r.ms));
    std::printf("    (store grew by %llu blocks; free records %zu before, %zu after%s)\n",
                static_cast<unsigned long long>(r.blocksAfter - r.blocksBefore), r.freeBefore, r.freeAfter,
                r.failures ? "; SOME SAVES FAILED" : "");
}

void FigureSave(const SOptions& opt, const QString& work) {
    const QString fresh = QDir(work).filePath(QStringLiteral("save-fresh.dat"));
    const QString fragmented = QDir(work).filePath(QStringLiteral("save-fragmented.dat"));
    std::vector<CDateKey> all;
    {
        // The probe is closed at the end of this scope, before any copy is made.
        CDiaryStore probe;
        if (!OpenStore(probe, opt.store, true)) return;
        all = EntryDays(probe);
    }
    // Every third day is deleted in the fragmented copy; the saves go to days that stay,
    // spread evenly over the years, the same days in both copies.
    std::vector<CDateKey> kept, doomed;
    // Days at index 0, 3, 6 and so on are deleted in the fragmented copy; the rest are kept.
    for (std::size_t i = 0; i < all.size(); ++i) (i % 3 == 0 ? doomed : kept).push_back(all[i]);
    std::vector<CDateKey> targets;
    const std::size_t n = std::min<std::size_t>(std::size_t(opt.saves), kept.size());
    // Targets are evenly spaced: with 3,000 kept days and 200 saves, every fifteenth day, indices
    // 0, 15, ..., 2,985. With fewer kept days than saves, each kept day is saved once.
    for (std::size_t i = 0; i < n; ++i) targets.push_back(kept[i * kept.size() / n]);

    SSaveResult freshResult;
    {
        if (!CopyFile(opt.store, fresh)) return;
        CDiaryStore store;
        if (!OpenStore(store, fresh, false)) return;
        // The same seed in every copy gives identical bodies, so the copies differ only in the
        // state of the store.
        freshResult = TimeSaves(store, targets, 2025);
        if (!store.IndexMatchesFile()) std::fprintf(stderr, "warning: index and file disagree after the saves\n");
    }
    QFile::remove(fresh);
    PrintSaves("fresh store", freshResult);
    // With --only, only the fresh store's saves are measured.
    if (!opt.Baselines()) return;

    // Baseline: the same saves without the syncs that order them against a power cut.
    SSaveResult unorderedResult;
    {
        if (!CopyFile(opt.store, fresh)) return;
        CDiaryStore store;
        if (!OpenStore(store, fresh, false)) return;
        // This copy turns ordered writes off, so the gap to the fresh figure shows what those
        // syncs cost.
        store.SetOrderedWrites(false);
        unorderedResult = TimeSaves(store, targets, 2025);
    }
    QFile::remove(fresh);
    PrintSaves("fresh store, writes not ordered by syncs (baseline)", unorderedResult);

    SSaveResult fragResult;
    std::vector<double> deletes;
    std::size_t freedRecords = 0;
    {
        if (!CopyFile(opt.store, fragmented)) return;
        CDiaryStore store;
        if (!OpenStore(store, fragmented, false)) return;
        const std::size_t freeBefore = store.Index().FreeRecords().size();
        for (const CDateKey& key : doomed) {
            bool ok = false;
            // Deleting every third day frees records throughout the file, so the later saves find
            // free records scattered among live ones.
            deletes.push_back(CBenchStats::TimeMs([&] { ok = store.DeleteDay(key, true, false); }));
            if (!ok) std::fprintf(stderr, "DeleteDay failed\n");
        }
        freedRecords = store.Index().FreeRecords().size() - freeBefore;
        fragResult = TimeSaves(store, targets, 2025);
        if (!store.IndexMatchesFile()) std::fprintf(stderr, "warning: index and file disagree after the saves\n");
    }
    QFile::remove(fragmented);
    PrintSaves("fragmented store", fragResult);
    double total = 0;
    for (double d : deletes) total += d;
    std::printf("    (fragmenting: DeleteDay with attachments on %zu days freed %zu records in %.1f ms; "
                "p50 %.3f ms, p99 %.3f ms per day; p99 fragmented / fresh %.2f)\n",
                doomed.size(), freedRecords, total, CBenchStats::Percentile(deletes, 50),
                CBenchStats::Percentile(deletes, 99),
                CBenchStats::Percentile(fragResult.ms, 99) / CBenchStats::Percentile(freshResult.ms, 99));
    std::fflush(stdout);

    // The same saves once more on a new fresh copy, after the allocator was warmed.
    WarmAllocator();
    SSaveResult warmResult;
    {
        if (!CopyFile(opt.store, fresh)) return;
        CDiaryStore store;
        if (!OpenStore(store, fresh, false)) return;
        warmResult = TimeSaves(store, targets, 2025);
    }
    QFile::remove(fresh);
    PrintSaves("fresh store, allocator warmed", warmResult);
}

// ---- e. a 20 MB attachment ---------------------------------------------------------------------

void FigureAttach(const SOptions& opt, const QString& work) {
    constexpr qsizetype kSize = 19'999'999;
    // A fixed seed gives the same data in every run and every process.
    CBenchRandom rng(20);
    const QByteArray data = CAttachmentMaker::SemiCompressible(rng, kSize);
    const QString source = QDir(work).filePath(QStringLiteral("資料_20MB.bin"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return;
        }
    }
    const QString copy = QDir(work).filePath(QStringLiteral("attach.dat"));
    // The attachment goes into a writable copy; the input store is never written.
    if (!CopyFile(opt.store, copy)) return;
    CDiaryStore store;
    if (!OpenStore(store, copy, false)) return;
    const CDateKey key = CDateKey::Day(2020, 6, 15);
    CBlowfishCipher cipher;
    cipher.SetKey(CStoreKey::Application());

    std::vector<double> add, readBack, total, bare;
    std::vector<double> bareCompress, bareEncipher, bareDecipher, bareInflate;
    std::uint64_t stored = 0, bareStored = 0;
    bool same = true;
    const int runs = opt.Baselines() ? opt.runs : 1;
    for (int r = 0; r < runs; ++r) {
        // Each run uses a new number from 9000 up, and the attachment is deleted at the end of the
        // run, so every run adds to a store in the same state.
        const std::uint32_t number = std::uint32_t(9000 + r);
        SAttachmentInfo info;
        bool ok = false;
        std::optional<QByteArray> back;
        const double a = CBenchStats::TimeMs([&] { ok = store.AddAttachment(source, key, number, &info); });
        const double b = CBenchStats::TimeMs([&] {
            const std::uint64_t pos = store.FindAttachment(key, number);
            back = pos ? store.ReadAttachmentData(pos) : std::nullopt;
        });
        // The read-back must equal the source bytes exactly; any mismatch marks the printout.
        if (!ok || !back || *back != data) {
            same = false;
            std::fprintf(stderr, "attaching or reading back failed\n");
        }
        stored = info.storedSize;
        add.push_back(a);
        readBack.push_back(b);
        total.push_back(a + b);
        if (!store.DeleteAttachment(key, number)) std::fprintf(stderr, "DeleteAttachment failed\n");
        if (!opt.Baselines()) break;

        double phase[4] = {};
        bare.push_back(CBenchStats::TimeMs([&] {
            // compressBound leaves room for the worst case, and the 8 extra bytes cover the
            // padding to a multiple of 8 below.
            QByteArray packed(qsizetype(compressBound(uLong(data.size())) + 8), Qt::Uninitialized);
            auto* p = reinterpret_cast<Bytef*>(packed.data());
            uLongf packedLen = uLongf(packed.size());
            std::size_t padded = 0;
            phase[0] = CBenchStats::TimeMs([&] {
                if (compress2(p, &packedLen, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                              Z_DEFAULT_COMPRESSION) != Z_OK)
                    std::fprintf(stderr, "compress2 failed\n");
                // Rounds up to a multiple of 8 and zeroes the padding: 11,000,003 becomes
                // 11,000,008.
                padded = (packedLen + 7) / 8 * 8;
                std::memset(p + packedLen, 0, padded - packedLen);
            });
            phase[1] = CBenchStats::TimeMs([&] { cipher.Encipher(p, padded); });
            phase[2] = CBenchStats::TimeMs([&] { cipher.Decipher(p, padded); });
            phase[3] = CBenchStats::TimeMs([&] {
                // Inflates into a fresh buffer and checks that all 19,999,999 bytes come back.
                QByteArray out(kSize, Qt::Uninitialized);
                uLongf outLen = uLongf(out.size());
                if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen, p, packedLen) != Z_OK ||
                    outLen != uLongf(kSize))
                    std::fprintf(stderr, "uncompress failed\n");
            });
            // packedLen is the compressed size without padding. After deciphering, the buffer
            // holds the compressed bytes again, so uncompress reads exactly that many.
            bareStored = packedLen;
        }));
        bareCompress.push_back(phase[0]);
        bareEncipher.push_back(phase[1]);
        bareDecipher.push_back(phase[2]);
        bareInflate.push_back(phase[3]);
    }
    store.CloseStore();
    QFile::remove(copy);
    QFile::remove(source);
    const double t = CBenchStats::Median(total);
    std::printf("attach + read back 19,999,999 bytes (stored compressed as %.1f MB): AddAttachment median %.1f ms, "
                "ReadAttachmentData median %.1f ms, together %.1f ms",
                Mb(stored), CBenchStats::Median(add), CBenchStats::Median(readBack), t);
    if (opt.Baselines()) {
        const double b = CBenchStats::Median(bare);
        std::printf("; bare compress+encipher+decipher+inflate median %.1f ms (%.1f MB); ratio %.2f (target < 1.3)", b,
                    Mb(bareStored), t / b);
    }
    std::printf("%s\n", same ? "" : " [DATA MISMATCH]");
    if (opt.Baselines())
        std::printf("    (bare phases: compress %.1f ms, encipher %.1f ms, decipher %.1f ms, inflate %.1f ms)\n",
                    CBenchStats::Median(bareCompress), CBenchStats::Median(bareEncipher),
                    CBenchStats::Median(bareDecipher), CBenchStats::Median(bareInflate));
}

}  // namespace

// Runs `figure` in a process of its own, so that what one figure leaves behind in the
// heap (the C library's mmap threshold moves with the largest block freed so far) never
// flatters or burdens the next.
int RunFigureProcess(int argc, char** argv, const char* figure) {
    // The child gets the original arguments plus --figure and the name. With --figure set, the
    // child's main measures just that one figure instead of starting children again.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(const_cast<char*>("--figure"));
    args.push_back(const_cast<char*>(figure));
    args.push_back(nullptr);
    // Flushing first keeps the parent's buffered lines ahead of the child's in the shared output.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execv("/proc/self/exe", args.data());
        std::_Exit(127);
    }
    int status = 0;
    // Waits for the child, retrying when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Returns the child's exit code, or -1 when fork failed or the child did not exit normally,
    // for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int main(int argc, char** argv) {
    SOptions opt;
    if (!ParseArgs(argc, argv, opt)) return Usage();
    // Without --only or --figure, this process only checks the store and runs each figure in a
    // child. A failing figure makes the result 1, but the other figures still run.
    if (opt.only.isEmpty() && opt.figure.isEmpty()) {
        if (!QFileInfo(opt.store).isFile()) {
            std::fprintf(stderr, "no store at %s\n", qPrintable(opt.store));
            return 1;
        }
        std::printf("lumivane-bench: %s (%.1f MB), %d runs per figure, medians; each figure in a process of its own\n",
                    qPrintable(opt.store), Mb(std::uint64_t(QFileInfo(opt.store).size())), opt.runs);
        int failed = 0;
        for (const char* figure : {"open", "year", "bodies", "save", "attach"})
            if (RunFigureProcess(argc, argv, figure) != 0) ++failed;
        return failed ? 1 : 0;
    }
    if (!QFileInfo(opt.store).isFile()) {
        std::fprintf(stderr, "no store at %s\n", qPrintable(opt.store));
        return 1;
    }
    // Copies live beside the store (same file system, same disk), in a folder removed at the end.
    QTemporaryDir work(QFileInfo(opt.store).absolutePath() + QStringLiteral("/lumivane-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder beside the store\n");
        return 1;
    }

    if (opt.Wants("open")) {
        FigureOpen(opt, work.path(), false);
        // --cold adds the cold-cache figure after the warm one.
        if (opt.cold) FigureOpen(opt, work.path(), true);
        std::fflush(stdout);
    }
    if (opt.Wants("year") || opt.Wants("bodies")) {
        // One read-only store serves both figures.
        CDiaryStore store;
        if (!OpenStore(store, opt.store, true)) return 1;
        const char* warmed = ", allocator warmed";
        if (opt.Wants("year")) {
            FigureYear(opt, store);
            // The warmed repeat runs only when --figure names this figure, as in each child of a
            // full run; it is left out with --only.
            if (opt.Baselines() && opt.figure == QLatin1String("year")) {
                WarmAllocator();
                FigureYear(opt, store, warmed);
            }
        }
        std::fflush(stdout);
        if (opt.Wants("bodies")) {
            FigureBodies(opt, store);
            if (opt.Baselines() && opt.figure == QLatin1String("bodies")) {
                WarmAllocator();
                FigureBodies(opt, store, warmed);
            }
        }
        std::fflush(stdout);
    }
    if (opt.Wants("save")) {
        FigureSave(opt, work.path());
        std::fflush(stdout);
    }
    if (opt.Wants("attach")) {
        FigureAttach(opt, work.path());
        std::fflush(stdout);
    }
    return 0;
}
