// lumivane-bench-gen: writes a realistic diary store of several years through the store
// itself, for the benchmarks.
//
//   lumivane-bench-gen OUT.dat [--seed N] [--years 10] [--scale 1.0]
//
// A day entry on about 85% of the days of the years ending 2025-12-31 (title, weather,
// own title colours on about 5%, Japanese body as plain text and RTF), a month note on
// about half the months, a year note per year, about twenty sticky notes and about 1,500
// attachments (--scale multiplies their number and sizes; 1.0 gives a store of about
// 1.5 GB). Everything follows from the seed; only the file times the operating system
// sets itself (the birth time of the attached files) differ between runs.
//
// The store is written to OUT.dat.partial and renamed to OUT.dat when it is complete, so
// an interrupted run never leaves a store that looks finished.
#include <fcntl.h>
#include <sys/stat.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/attachmentmaker.h"
#include "bench/benchrandom.h"
#include "bench/diarytextpool.h"
#include "bench/rtfbuilder.h"
#include "core/pictures/qtpicturesupport.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"

namespace {

// Defaults apply when an option is left out. out has no default, and ParseArgs fails without it.
struct SOptions {
    QString out;
    std::uint64_t seed = 42;
    int years = 10;
    double scale = 1.0;
};

int Usage() {
    std::fprintf(stderr, "usage: lumivane-bench-gen OUT.dat [--seed N] [--years 10] [--scale 1.0]\n");
    return 2;
}

// Options may come before or after the output path. A second path or an unknown dash argument
// fails. Numbers are read with atoi, atof and strtoull, so text that is not a number reads as 0:
// --years abc then fails the range check, while --seed abc quietly gives seed 0.
bool ParseArgs(int argc, char** argv, SOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as the option's value, or reports the option and yields null
        // when nothing follows it.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return false;
            o.seed = std::strtoull(v, nullptr, 10);
        } else if (a == "--years") {
            const char* v = value("--years");
            if (!v) return false;
            o.years = std::atoi(v);
        } else if (a == "--scale") {
            const char* v = value("--scale");
            if (!v) return false;
            o.scale = std::atof(v);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return false;
        } else if (o.out.isEmpty()) {
            o.out = QString::fromLocal8Bit(argv[i]);
        } else {
            return false;
        }
    }
    return !o.out.isEmpty() && o.years >= 1 && o.years <= 100 && o.scale > 0.0 && o.scale <= 100.0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Megabytes(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

CDateKey KeyOf(const QDate& d) { return CDateKey::Day(d.year(), d.month(), d.day()); }

// A colour 0x00BBGGRR.
std::uint32_t Colour(CBenchRandom& rng) { return std::uint32_t(rng.Next() & 0xFFFFFF); }

SEntryContent MakeEntry(CBenchRandom& rng, const QStringList& weathers, const QString& title, int minBody,
                        int maxBody) {
    SEntryContent c;
    c.entry.title = title;
    // Mostly fine or cloudy; about one entry in eight leaves the weather empty.
    const double w = rng.Real();
    // Thresholds on one draw: 40% take the list's first weather, 25% the second, 18% the third, 5%
    // the fourth, and the remaining 12% none. value() gives an empty string when the store's list
    // is shorter.
    if (w < 0.40) c.entry.weather = weathers.value(0);
    else if (w < 0.65) c.entry.weather = weathers.value(1);
    else if (w < 0.83) c.entry.weather = weathers.value(2);
    else if (w < 0.88) c.entry.weather = weathers.value(3);
    if (rng.Chance(0.05)) {
        c.entry.colours.own = true;
        c.entry.colours.text = Colour(rng);
        c.entry.colours.hasBackground = rng.Chance(0.5);
        c.entry.colours.background = c.entry.colours.hasBackground ? Colour(rng) : 0;
        // Blink stays 0 in 80% of the coloured entries; the others get 1 plus a draw below 2.
        c.entry.colours.blink = rng.Chance(0.2) ? std::uint8_t(1 + rng.Below(2)) : 0;
    }
    // A few hundred to a few thousand characters, evenly over the orders of magnitude.
    const int units = int(minBody * std::pow(double(maxBody) / minBody, rng.Real()));
    const SDiaryBody body = CDiaryTextPool::Body(rng, units);
    c.plainText = body.PlainText();
    // Both forms come from the same body, so an entry's plain text and rich text agree.
    c.richText = CRtfBuilder::FromBody(body);
    return c;
}

CStickyNoteRecord MakeStickyNote(CBenchRandom& rng, const QDate& date) {
    static const std::array<std::uint32_t, 5> kBacks = {0x00A0FFFF, 0x00D0FFD0, 0x00FFE0C0, 0x00E0C0FF, 0x00C0F0FF};
    CStickyNoteRecord n;
    n.fontFace = QStringLiteral("MS UI Gothic");
    n.fontHeight = std::uint32_t(rng.Range(12, 18));
    n.fontWeight = rng.Chance(0.2) ? 700 : 400;
    n.italic = rng.Chance(0.05);
    n.textColour = rng.Chance(0.7) ? 0 : Colour(rng);
    n.backColour = rng.Pick(kBacks);
    n.position = std::uint32_t(rng.Below(10000));
    n.side = std::uint8_t(rng.Below(2));
    n.transparency = std::uint8_t(rng.Chance(0.3) ? rng.Range(10, 60) : 0);
    n.blink = std::uint8_t(rng.Chance(0.1) ? 1 : 0);
    // Half the notes get a start day, which is the entry's own day. Of those, 60% also get an end
    // 1 to 30 days later.
    if (rng.Chance(0.5)) {
        n.hasStart = true;
        n.start = KeyOf(date);
        n.hasEnd = rng.Chance(0.6);
        if (n.hasEnd) n.end = KeyOf(date.addDays(rng.Range(1, 30)));
    }
    n.text = CDiaryTextPool::StickyText(rng);
    return n;
}

// Gives the file the day's date as its modification and access time, so the times the
// store records follow from the seed.
void SetFileTimes(const QString& path, const QDate& date, CBenchRandom& rng) {
    // The time is 08:00 UTC on the day plus a draw below 12 hours. The same value goes into both
    // slots, access time then modification time, as utimensat takes them. A failure is ignored.
    const qint64 t = QDateTime(date, QTime(8, 0), QTimeZone::utc()).toSecsSinceEpoch() + qint64(rng.Below(12 * 3600));
    struct timespec times[2];
    times[0].tv_sec = time_t(t);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    (void)::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}  // namespace

int main(int argc, char** argv) {
    SOptions opt;
    if (!ParseArgs(argc, argv, opt)) return Usage();
    const auto started = std::chrono::steady_clock::now();
    CBenchRandom rng(opt.seed);

    const QDate last(2025, 12, 31);
    // With --years 10 the range is 2016-01-01 to 2025-12-31.
    const QDate first(last.year() - opt.years + 1, 1, 1);

    // The plan first: which days have an entry, which carry attachments and sticky notes.
    std::vector<QDate> entryDays;
    // Dates are visited in order, so entryDays is sorted; the writing loop below depends on that.
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (rng.Chance(0.85)) entryDays.push_back(d);
    std::map<QDate, int> attachmentsOf;
    // 1,500 attachments per ten years at scale 1: scale 0.2 over 5 years gives 150.
    const int attachmentTotal = int(std::lround(1500.0 * opt.scale * opt.years / 10.0));
    // The empty check stops Pick from being called with no days. Bursts are capped so exactly
    // attachmentTotal are placed, and a day picked twice adds both bursts.
    for (int placed = 0; placed < attachmentTotal && !entryDays.empty();) {
        // Pictures come in bursts: one to four on a day, now and then more.
        int burst = int(rng.Range(1, 4));
        if (rng.Chance(0.05)) burst += int(rng.Range(3, 8));
        burst = std::min(burst, attachmentTotal - placed);
        attachmentsOf[rng.Pick(entryDays)] += burst;
        placed += burst;
    }
    std::map<QDate, bool> stickyOn;
    // Two notes per year, rounded, with at least one: 3 years gives 6. The loop below counts
    // distinct days, because picking a day already chosen changes nothing. It is bounded by the
    // number of entry days, so it also ends when there are fewer days than notes.
    const int stickyTotal = std::max(1, int(std::lround(20.0 * opt.years / 10.0)));
    while (int(stickyOn.size()) < std::min<int>(stickyTotal, int(entryDays.size()))) stickyOn[rng.Pick(entryDays)] = true;

    const QString finalPath = QFileInfo(opt.out).absoluteFilePath();
    // The store is built under a .partial name and renamed only at the end.
    const QString partial = finalPath + QStringLiteral(".partial");
    if (!QDir().mkpath(QFileInfo(finalPath).absolutePath())) {
        std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(finalPath));
        return 1;
    }
    // The scratch folder for attachment files sits beside the output. It is removed with its
    // contents when scratch goes out of scope, on early returns too.
    QTemporaryDir scratch(QFileInfo(finalPath).absolutePath() + QStringLiteral("/lumivane-gen-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder beside %s\n", qPrintable(finalPath));
        return 1;
    }

    CDiaryStore store;
    store.SetStoreKey(CStoreKey::Application());
    // The store is created and then opened. Any failing return after this leaves only the .partial
    // file, never a file under the final name.
    if (!store.CreateStore(partial) || store.OpenStore(partial) != CDiaryStore::kOpened) {
        std::fprintf(stderr, "cannot create the store %s\n", qPrintable(partial));
        return 1;
    }
    if (!store.SetPlainTextMode(false) || !store.SetShrinkPictures(false)) {
        std::fprintf(stderr, "cannot write the store header\n");
        return 1;
    }
    // The program's picture work: every picture gets its sidebar thumbnail record, as the
    // program makes it; pictures are stored as generated.
    CQtPictureSupport pictures(nullptr, scratch.path());
    store.SetPictureSupport(&pictures);
    const QStringList weathers = store.LoadWeatherList();

    std::printf("lumivane-bench-gen: %s, seed %llu, %d years (%s to %s), scale %.3g, %zu entry days, "
                "%d attachments planned\n",
                qPrintable(finalPath), static_cast<unsigned long long>(opt.seed), opt.years,
                qPrintable(first.toString(Qt::ISODate)), qPrintable(last.toString(Qt::ISODate)), opt.scale,
                entryDays.size(), attachmentTotal);
    std::fflush(stdout);

    // Every failure closes the store and makes main return 1.
    auto fail = [&](const char* what, const QDate& d) {
        std::fprintf(stderr, "%s failed on %s\n", what, qPrintable(d.toString(Qt::ISODate)));
        store.CloseStore();
        return 1;
    };

    // Index into entryDays of the next day to write; it only moves forward, month by month.
    std::size_t nextDay = 0;
    std::uint64_t entries = 0, notes = 0, stickies = 0, attachments = 0, attachmentBytes = 0;
    for (int year = first.year(); year <= last.year(); ++year) {
        std::uint64_t yearEntries = 0, yearAttachments = 0;
        {
            // Draws happen in a fixed order: the year note, then for each month its note and its
            // days, and each day with its sticky note and attachments. That order is what ties the
            // output to the seed; changing it changes every later draw.
            SEntryContent c = MakeEntry(rng, weathers, CDiaryTextPool::YearNoteTitle(rng, year), 400, 3000);
            if (!store.SaveEntry(CDateKey::Year(year), c)) return fail("year note", QDate(year, 1, 1));
            ++notes;
        }
        for (int month = 1; month <= 12; ++month) {
            if (rng.Chance(0.5)) {
                SEntryContent c = MakeEntry(rng, weathers, CDiaryTextPool::MonthNoteTitle(rng, year, month), 200, 2000);
                if (!store.SaveEntry(CDateKey::Month(year, month), c)) return fail("month note", QDate(year, month, 1));
                ++notes;
            }
            // Takes this month's days from the sorted plan. Each day's entry is saved before its
            // sticky note and attachments.
            while (nextDay < entryDays.size() && entryDays[nextDay].year() == year &&
                   entryDays[nextDay].month() == month) {
                const QDate d = entryDays[nextDay++];
                const CDateKey key = KeyOf(d);
                SEntryContent c = MakeEntry(rng, weathers, CDiaryTextPool::Title(rng), 200, 4000);
                if (!store.SaveEntry(key, c)) return fail("SaveEntry", d);
                ++entries;
                ++yearEntries;
                if (stickyOn.count(d)) {
                    if (!store.WriteStickyNote(key, MakeStickyNote(rng, d))) return fail("WriteStickyNote", d);
                    ++stickies;
                }
                const auto a = attachmentsOf.find(d);
                const int count = a == attachmentsOf.end() ? 0 : a->second;
                for (int number = 1; number <= count; ++number) {
                    const CAttachmentMaker::SFile file = CAttachmentMaker::Make(rng, d, number, opt.scale);
                    const QString path = QDir(scratch.path()).filePath(file.name);
                    {
                        QFile out(path);
                        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                            out.write(file.bytes) != file.bytes.size())
                            return fail("writing an attachment file", d);
                    }
                    SetFileTimes(path, d, rng);
                    if (!store.AddAttachment(path, key, std::uint32_t(number))) return fail("AddAttachment", d);
                    // Each file is removed once stored, so scratch holds at most one at a time.
                    QFile::remove(path);
                    ++attachments;
                    ++yearAttachments;
                    attachmentBytes += std::uint64_t(file.bytes.size());
                }
            }
        }
        // The store size is its block count times the format's block size.
        std::printf("  %d: %llu entries, %llu attachments; store %.1f MB after %.1f s\n", year,
                    static_cast<unsigned long long>(yearEntries), static_cast<unsigned long long>(yearAttachments),
                    Megabytes(store.BlockCount() * StoreFormat::kBlockSize), Seconds(started));
        std::fflush(stdout);
    }

    std::array<std::uint64_t, 256> kinds{};
    // Counts records by their kind byte. The printout below labels kinds 0 to 7 and leaves out any
    // other.
    for (const auto& [pos, e] : store.Index().Records()) ++kinds[e.kind];
    // Validation, and the comparison of the in-memory index with the file, happen before the sync
    // and the close.
    const bool valid = store.ValidateStore() && store.IndexMatchesFile();
    const std::uint64_t blocks = store.BlockCount();
    if (!store.Sync()) std::fprintf(stderr, "warning: flushing the store failed\n");
    store.CloseStore();
    std::error_code ec;
    // The rename happens only after the store is closed. If it fails, the .partial file stays.
    std::filesystem::rename(partial.toStdString(), finalPath.toStdString(), ec);
    if (ec) {
        std::fprintf(stderr, "cannot rename %s: %s\n", qPrintable(partial), ec.message().c_str());
        return 1;
    }
    const std::uint64_t bytes = std::uint64_t(QFileInfo(finalPath).size());
    std::printf("done: %s\n", qPrintable(finalPath));
    std::printf("  size %llu bytes (%.1f MB, %llu blocks); %s\n", static_cast<unsigned long long>(bytes),
                Megabytes(bytes), static_cast<unsigned long long>(blocks),
                valid ? "validates, index matches a fresh walk" : "DOES NOT VALIDATE");
    std::printf("  written: %llu day entries, %llu month/year notes, %llu sticky notes, %llu attachments "
                "(%.1f MB of files)\n",
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(notes),
                static_cast<unsigned long long>(stickies), static_cast<unsigned long long>(attachments),
                Megabytes(attachmentBytes));
    std::printf("  records by kind: entry %llu, plain text %llu, sticky %llu, attachment %llu, rich text %llu, "
                "weather list %llu, thumbnail %llu, free %llu\n",
                static_cast<unsigned long long>(kinds[1]), static_cast<unsigned long long>(kinds[2]),
                static_cast<unsigned long long>(kinds[3]), static_cast<unsigned long long>(kinds[4]),
                static_cast<unsigned long long>(kinds[5]), static_cast<unsigned long long>(kinds[6]),
                static_cast<unsigned long long>(kinds[7]), static_cast<unsigned long long>(kinds[0]));
    std::printf("  elapsed %.1f s\n", Seconds(started));
    // A store that does not validate is still renamed, but the exit code is 1.
    return valid ? 0 : 1;
}
