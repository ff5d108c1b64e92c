// lumivane-yearindex-bench: how long the sidebar takes to build the year index of a
// generated store, with the rows' first lines of text and without.
//
//   lumivane-yearindex-bench STORE [--year Y] [--runs N]
//
// For every year that holds records (or the one given), and for text in the sidebar on and
// off: the first Reload of the process for that setting (what the sidebar pays at start-up
// and on a change of year), then the median and maximum of N further runs (default 5), with
// what the year holds and the read system calls and bytes of one Reload. Then, per year,
// the first lines of its plain texts from the whole bodies against from their starts, and
// its thumbnails streamed in chunks against ReadThumbnailData.
// STORE is opened read-only and never written.
#include <time.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "bench/benchstats.h"
#include "bench/benchuiport.h"
#include "core/store/picturenames.h"
#include "core/calendar/yearindex.h"
#include "core/store/diarystore.h"
#include "core/store/storeformat.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: lumivane-yearindex-bench STORE [--year Y] [--runs N]\n");
    return 2;
}

// CPU milliseconds of the calling thread taken by `f`: on a shared machine the wall time
// of a few milliseconds is mostly waiting for a core.
template <class F>
double CpuMs(F&& f) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}

struct SFigures {
    double first = 0;
    std::vector<double> runs;
    std::vector<double> cpu;  // CPU time of the same runs
    CBenchStats::SIoCounters io;  // of one Reload
};

// The reload as the sidebar makes it (the parts of neighbouring records in few reads) and,
// as its baseline, the same reload reading each record on its own; their runs alternate, so
// that both see the same load of the machine. `index` / `baseIndex` keep what they built.
struct SMeasured {
    SFigures inRuns;
    SFigures perRecord;
};

SMeasured Measure(const CDiaryStore& store, int year, bool text, int runs, CYearIndex& index,
                  CYearIndex& baseIndex) {
    SMeasured m;
    const auto reloadOf = [&](CYearIndex& target, CYearIndex::EReads reads) {
        return [&store, &target, year, text, reads] {
            target.Reload(store, year, text, {}, PictureNames::IsAttachmentPicture, reads);
        };
    };
    const auto inRuns = reloadOf(index, CYearIndex::EReads::InRuns);
    const auto perRecord = reloadOf(baseIndex, CYearIndex::EReads::PerRecord);
    const auto first = [](SFigures& f, const auto& reload) {
        const CBenchStats::SIoCounters before = CBenchStats::Io();
        f.first = CBenchStats::TimeMs(reload);
        const CBenchStats::SIoCounters after = CBenchStats::Io();
        f.io.readBytes = after.readBytes - before.readBytes;
        f.io.readCalls = after.readCalls - before.readCalls;
    };
    const auto once = [](SFigures& f, const auto& reload) {
        double wall = 0;
        f.cpu.push_back(CpuMs([&] { wall = CBenchStats::TimeMs(reload); }));
        f.runs.push_back(wall);
    };
    first(m.inRuns, inRuns);
    first(m.perRecord, perRecord);
    for (int i = 0; i < runs; ++i) {
        once(m.inRuns, inRuns);
        once(m.perRecord, perRecord);
    }
    return m;
}

// The first lines of the year's plain texts two ways: from the whole bodies (read,
// deciphered and inflated whole, as the sidebar did) and from their starts (as the sidebar
// does now); medians over `runs`, and whether both give the same lines.
struct SFirstLines {
    double whole = 0;
    double start = 0;
    std::size_t bodies = 0;
    bool same = true;
    // The year's thumbnails (at most 25 a date, as Reload takes them) streamed in chunks, as
    // ReadThumbnailData did, against ReadThumbnailData.
    double streamed = 0;
    double thumbnails = 0;
    std::size_t thumbnailCount = 0;
    bool sameThumbnails = true;
};

SFirstLines MeasureFirstLines(const CDiaryStore& store, int year, int runs) {
    std::vector<std::uint64_t> positions;
    for (const std::uint64_t pos : store.Index().RecordsOfYear(year)) {
        const SIndexEntry* e = store.Index().At(pos);
        if (e && e->kind == StoreFormat::kPlainText && e->key.year() == year) positions.push_back(pos);
    }
    SFirstLines f;
    f.bodies = positions.size();
    std::vector<QString> fromWhole(positions.size()), fromStart(positions.size());
    std::vector<double> whole, start;
    for (int r = 0; r < runs; ++r) {
        whole.push_back(CpuMs([&] {
            for (std::size_t i = 0; i < positions.size(); ++i)
                if (const auto text = store.ReadPlainTextAt(positions[i])) fromWhole[i] = CYearIndex::SidebarLine(*text);
        }));
        start.push_back(CpuMs([&] {
            for (std::size_t i = 0; i < positions.size(); ++i)
                if (const auto text = store.ReadPlainTextStartAt(positions[i], &CYearIndex::SidebarLineKnown))
                    fromStart[i] = CYearIndex::SidebarLine(*text);
        }));
    }
    f.whole = CBenchStats::Median(whole);
    f.start = CBenchStats::Median(start);
    f.same = fromWhole == fromStart;

    std::vector<std::uint64_t> thumbs;
    std::map<std::uint32_t, int> perDate;
    for (const std::uint64_t pos : store.Index().RecordsOfYear(year)) {
        const SIndexEntry* e = store.Index().At(pos);
        if (e && e->kind == StoreFormat::kThumbnail && e->key.year() == year &&
            ++perDate[std::uint32_t(e->key.month() * 32 + e->key.day())] <= CYearIndex::kMaxThumbnailsPerDate)
            thumbs.push_back(pos);
    }
    f.thumbnailCount = thumbs.size();
    std::vector<QByteArray> viaStream(thumbs.size()), viaRead(thumbs.size());
    std::vector<double> streamed, read;
    for (int r = 0; r < runs; ++r) {
        streamed.push_back(CpuMs([&] {
            for (std::size_t i = 0; i < thumbs.size(); ++i) {
                QByteArray out;
                if (store.StreamAttachmentData(thumbs[i], [&out](const char* p, std::size_t n) {
                        out.append(p, qsizetype(n));
                        return true;
                    }))
                    viaStream[i] = std::move(out);
            }
        }));
        read.push_back(CpuMs([&] {
            for (std::size_t i = 0; i < thumbs.size(); ++i)
                if (auto bitmap = store.ReadThumbnailData(thumbs[i])) viaRead[i] = std::move(*bitmap);
        }));
    }
    f.streamed = CBenchStats::Median(streamed);
    f.thumbnails = CBenchStats::Median(read);
    f.sameThumbnails = viaStream == viaRead;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString path;
    int onlyYear = 0;
    int runs = 5;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--year") && i + 1 < args.size()) {
            onlyYear = args[++i].toInt(&ok);
        } else if (a == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = args[++i].toInt(&ok);
            ok = ok && runs > 0;
        } else if (!a.startsWith(QLatin1String("--")) && path.isEmpty()) {
            path = a;
        } else {
            return Usage();
        }
        if (!ok) return Usage();
    }
    if (path.isEmpty()) return Usage();

    CBenchUiPort ui(CUiPort::EAnswer::No);
    CDiaryStore store(&ui);
    store.SetStoreKey(CStoreKey::Application());
    if (store.OpenStore(path, /*readOnlyWanted=*/true) != CDiaryStore::kOpened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 2;
    }
    std::set<int> years;
    for (const auto& [block, e] : store.Index().Records())
        if (e.kind != 0 && e.key.year() >= 100) years.insert(e.key.year());
    if (onlyYear != 0) years = {onlyYear};

    std::printf("lumivane-yearindex-bench: %s, %zu records, %d runs per figure after the first\n",
                qPrintable(path), store.Index().Records().size(), runs);
    CYearIndex index;
    std::vector<double> medians[2];
    for (const int year : years) {
        for (const bool text : {true, false}) {
            CYearIndex baseIndex;
            const SMeasured m = Measure(store, year, text, runs, index, baseIndex);
            const SFigures& f = m.inRuns;
            const SFigures& base = m.perRecord;
            const std::vector<SDayRow>& baseRows = baseIndex.Rows();
            const std::vector<SYearThumbnail>& baseThumbs = baseIndex.Thumbnails();
            bool same = baseRows.size() == index.Rows().size() && baseThumbs.size() == index.Thumbnails().size() &&
                        baseIndex.Attachments().size() == index.Attachments().size();
            for (std::size_t i = 0; same && i < baseRows.size(); ++i)
                same = baseRows[i].title == index.Rows()[i].title && baseRows[i].body == index.Rows()[i].body &&
                       baseRows[i].hasEntry == index.Rows()[i].hasEntry &&
                       baseRows[i].hasFile == index.Rows()[i].hasFile &&
                       baseRows[i].hasPicture == index.Rows()[i].hasPicture;
            for (std::size_t i = 0; same && i < baseThumbs.size(); ++i)
                same = baseThumbs[i].number == index.Thumbnails()[i].number &&
                       baseThumbs[i].bitmap == index.Thumbnails()[i].bitmap;
            for (std::size_t i = 0; same && i < baseIndex.Attachments().size(); ++i)
                same = baseIndex.Attachments()[i].name == index.Attachments()[i].name &&
                       baseIndex.Attachments()[i].number == index.Attachments()[i].number;
            int withContent = 0;
            for (const SDayRow& row : index.Rows()) withContent += row.HasContent() ? 1 : 0;
            const double median = CBenchStats::Median(f.runs);
            medians[text ? 0 : 1].push_back(median);
            std::printf(
                "year %d, text in sidebar %-3s: first %.2f ms; median %.2f ms, max %.2f ms (target "
                "< 20 ms); CPU median %.2f ms\n"
                "    (%zu rows, %d with content, %zu attachments, %zu thumbnails; one reload: %llu "
                "read calls, "
                "%.2f MB)\n",
                year, text ? "on" : "off", f.first, median, CBenchStats::Max(f.runs), CBenchStats::Median(f.cpu),
                index.Rows().size(), withContent, index.Attachments().size(),
                index.Thumbnails().size(), static_cast<unsigned long long>(f.io.readCalls),
                double(f.io.readBytes) / (1024.0 * 1024.0));
            std::printf(
                "    baseline, each record read on its own: median %.2f ms; CPU median %.2f ms (%llu read calls, "
                "%.2f MB); CPU ratio %.2f; same index: %s\n",
                CBenchStats::Median(base.runs), CBenchStats::Median(base.cpu),
                static_cast<unsigned long long>(base.io.readCalls), double(base.io.readBytes) / (1024.0 * 1024.0),
                CBenchStats::Median(f.cpu) > 0 ? CBenchStats::Median(base.cpu) / CBenchStats::Median(f.cpu) : 0.0,
                same ? "yes" : "NO");
        }
    }
    for (const int year : years) {
        const SFirstLines f = MeasureFirstLines(store, year, runs);
        std::printf(
            "year %d, first lines of %zu bodies (CPU): from the whole bodies %.2f ms, from their starts %.2f ms "
            "(ratio %.2f); same lines: %s\n",
            year, f.bodies, f.whole, f.start, f.start > 0 ? f.whole / f.start : 0.0, f.same ? "yes" : "NO");
        std::printf(
            "year %d, %zu thumbnails (CPU): streamed in chunks %.2f ms, ReadThumbnailData %.2f ms (ratio %.2f); "
            "same bytes: %s\n",
            year, f.thumbnailCount, f.streamed, f.thumbnails, f.thumbnails > 0 ? f.streamed / f.thumbnails : 0.0,
            f.sameThumbnails ? "yes" : "NO");
    }
    if (years.size() > 1) {
        std::printf(
            "all %zu years: median of the medians %.2f ms with text, %.2f ms without; worst %.2f "
            "ms\n",
            years.size(), CBenchStats::Median(medians[0]), CBenchStats::Median(medians[1]),
            std::max(CBenchStats::Max(medians[0]), CBenchStats::Max(medians[1])));
    }
    std::printf(
        "thumbnail decoding: not measured here (the bench links the core only; the year index "
        "keeps the "
        "thumbnails' BMP bytes undecoded)\n");
    store.CloseStore();
    return 0;
}
