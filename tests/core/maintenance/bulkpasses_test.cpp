// Export and import as bulk passes: for a table of stores (empty, one entry, a damaged body
// and a broken attachment in the middle, many attachments) the files, store records,
// messages, questions and counts are the same on all cores with a tiny window as one record
// after the other, and equal to what the store's own reads give; a cancel midway stops both
// at the same place.
#include <fcntl.h>
#include <sys/stat.h>

#include <QDate>
#include <QDirIterator>
#include <QFile>

#include "core/resources/stringids.h"
#include "core/maintenance/exportdiary.h"
#include "core/maintenance/importdiary.h"
#include "tests/core/maintenance/exportimportfixture.h"
#include "tests/support/rawstore.h"

using namespace StoreFormat;

namespace {

// Gives every file under `folder` one fixed access time in the future, so that reading them
// (which moves an older access time to now) changes nothing an import stores.
void PinAccessTimes(const QString& folder) {
    const timespec ahead{4102444800, 0};  // 2100-01-01
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The second timespec is the modification time, and UTIME_OMIT leaves it as it is, so only
        // the access time is pinned; flag 0 makes utimensat follow a symbolic link rather than
        // touch the link itself.
        const timespec times[2] = {ahead, {0, UTIME_OMIT}};
        // An ASSERT inside this void helper returns only from the helper, so a failed call is
        // reported but the calling test carries on.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, 0), 0);
    }
}

// Four stores that Fill builds: nothing, a single day, thirty days with a damaged body on day 15
// and a broken attachment on day 16, and twelve days full of attachments of different sizes.
enum class EStore { Empty, OneEntry, DamagedInTheMiddle, Attachments };

// Everything one export leaves behind. The defaulted == compares every field in order, so two runs
// are equal only if they have the same file list, bytes, messages, questions, progress values and
// result.
struct SRun {
    QStringList files;
    // Kept parallel to files: contents[i] is the bytes of files[i], read in the order FilesUnder
    // gave.
    std::vector<QByteArray> contents;
    std::vector<int> messages;
    std::vector<int> questions;
    std::vector<int> progress;
    // Starts as Failed, so a run counts as Done only when the export itself says so.
    EExportImportResult result = EExportImportResult::Failed;

    friend bool operator==(const SRun&, const SRun&) = default;
};

// The ways a pass is run: one record after the other, on four workers with a window so
// small that every job waits for the one before, and on every core with the usual window.
struct SWay {
    const char* name;
    // kWays uses 0 for the sequential way and CBulkPipeline::kAllCores for every core.
    unsigned threads;
    // The window is in bytes. A value of 1 is smaller than any job, so on four workers each job
    // must wait for the one before it.
    std::uint64_t window;
};
// The first way is the reference that the other ways are compared with. It is also the way the
// import tests use to make their source folders.
const SWay kWays[] = {{"sequential", 0, CBulkPipeline::kDefaultWindowBytes},
                      {"four workers, tiny window", 4, 1},
                      {"all cores", CBulkPipeline::kAllCores, CBulkPipeline::kDefaultWindowBytes}};

class BulkPasses : public ExportImportFixture {
protected:
    void Fill(CDiaryStore& s, EStore kind) {
        switch (kind) {
            case EStore::Empty:
                break;
            case EStore::OneEntry:
                PutEntry(s, CDateKey::Day(2024, 1, 15), QStringLiteral("題"), QStringLiteral("晴れ"),
                         QStringLiteral("本文"));
                break;
            case EStore::DamagedInTheMiddle:
                // Trace for 30 days: day 15 gets the damaged entry, so 29 texts export. Days 10,
                // 20 and 30 get one plain attachment each (3 files). The broken attachment on day
                // 16 is skipped. That gives the 32 files the export test expects.
                for (int d = 1; d <= 30; ++d) {
                    const CDateKey key = CDateKey::Day(2024, 4, d);
                    if (d == 15) {
                        WriteDamagedEntry(s, key);
                    } else {
                        PutEntry(s, key, QStringLiteral("日%1").arg(d), QString(),
                                 QStringLiteral("本文 %1 ").repeated(d * 40));
                    }
                    if (d == 16)
                        WriteRawAttachment(s, key, 1, QStringLiteral("broken.bin"),
                                           QByteArray(300, 'x'), true);
                    if (d % 10 == 0) Attach(s, key, QStringLiteral("a%1.txt").arg(d), "data");
                }
                break;
            case EStore::Attachments:
                // Day d gets 1 + d % 3 attachments. For d = 1, 2, 3 that is 2, 3, 1, and the cycle
                // repeats four times to give 24. With the month attachment below this makes 25
                // attachments, plus 12 texts, for 37 files.
                for (int d = 1; d <= 12; ++d) {
                    const CDateKey key = CDateKey::Day(2023, 12, d);
                    PutEntry(s, key, QString(), QString(), QStringLiteral("添付の日 %1").arg(d));
                    for (int n = 0; n < 1 + d % 3; ++n) {
                        QByteArray bytes;
                        // Each attachment has its own size. Day 1, n = 0 has 7920 bytes; day 1, n
                        // = 1 has 112649; day 12, n = 0 has 95029. Every size is at most 300000.
                        for (int i = 0; i < (d * 7919 + n * 104729) % 300000 + 1; ++i)
                            bytes.append(char((i * 31 + d) % 251));
                        // n reaches 2 only on days with three attachments (d % 3 == 2, so days 2,
                        // 5, 8 and 11). Each of those days gets one archive.zip.
                        const QString name = n == 2 ? QStringLiteral("archive.zip")
                                                    : QStringLiteral("写真_%1.jpg").arg(n);
                        Attach(s, key, name, bytes);
                    }
                }
                // Keyed by month, not day. This is the 25th attachment.
                Attach(s, CDateKey::Month(2023, 12), QStringLiteral("月.txt"), "month");
                break;
        }
    }

    // An entry whose plain text is a stream that does not inflate.
    static void WriteDamagedEntry(CDiaryStore& s, const CDateKey& key) {
        // The entry record is written first and holds only a title, so the day exists with a
        // header and its text record is the broken part.
        CEntryRecord entry;
        entry.title = QStringLiteral("壊れた日");
        ASSERT_TRUE(s.WriteRecord(entry.Encode(key)));
        // Two 128-byte blocks filled with 'z'. The record header is encoded over the start, and
        // the following words are set by hand instead of by an encoder. h.length matches the two
        // blocks.
        QByteArray image(2 * 128, 'z');
        auto* b = reinterpret_cast<std::uint8_t*>(image.data());
        SRecordHeader h;
        h.kind = kPlainText;
        h.key = key;
        h.length = 2;
        h.Encode(b);
        Put32(b + 24, 400);
        b[28] = 1;
        Put32(b + 32, 150);
        ASSERT_TRUE(s.WriteRecord(image));
    }

    // Runs one export in the given way into a fresh folder under PathOf(name). The default
    // cancelAt of -1 is what the non-cancel tests use, and the cancel test passes its own pump
    // number instead.
    SRun Export(const SWay& way, const QString& name, int cancelAt = -1) {
        ui.Clear();
        ui.progress.clear();
        ui.cancelAtPump = cancelAt;
        // Two Yes answers are queued for any questions the export asks. The questions it did ask
        // are recorded in run.questions.
        ui.answers = {CUiPort::EAnswer::Yes, CUiPort::EAnswer::Yes};
        SExportOptions o;
        o.folder = PathOf(name);
        EXPECT_TRUE(QDir().mkpath(o.folder));
        o.threads = way.threads;
        o.windowBytes = way.window;
        SRun run;
        run.result = CExportDiary::ExportDiary(*store, o, &stats);
        run.files = FilesUnder(o.folder);
        // The bytes are read in the order of run.files, so SRun equality also compares contents
        // file by file.
        for (const QString& f : run.files) run.contents.push_back(ReadFile(QDir(o.folder).filePath(f)));
        run.messages = ui.MessageIds();
        run.questions = ui.questions;
        run.progress = ui.progress;
        // Cleared after copying, so the next run records only its own questions.
        ui.questions.clear();
        return run;
    }

    // Filled by the most recent Export call. The test copies it from the first way before the next
    // export overwrites it.
    SExportStats stats;
};

TEST_F(BulkPasses, ExportIsTheSameOnAllCoresAsOneRecordAfterTheOther) {
    const struct {
        const char* name;
        EStore store;
        std::size_t files;
        std::vector<int> messages;
    } cases[] = {
        {"empty", EStore::Empty, 0, {}},
        {"one entry", EStore::OneEntry, 1, {}},
        // 29 texts, 3 attachments; the damaged body and the broken attachment say so.
        {"damaged in the middle", EStore::DamagedInTheMiddle, 32,
         {StrId::DecompressFailed, StrId::DecompressFailed}},
        {"attachments", EStore::Attachments, 12 + 25, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store file. Spaces become dashes, so "one entry" becomes
        // one-entry.dat.
        store = NewStore(QStringLiteral("%1.dat").arg(c.name).replace(u' ', u'-'));
        Fill(*store, c.store);
        std::optional<SRun> first;
        std::optional<SExportStats> firstStats;
        // n gives each way its own folder, so files from one way never mix with the next.
        int n = 0;
        for (const SWay& way : kWays) {
            SCOPED_TRACE(way.name);
            const SRun run = Export(way, QStringLiteral("%1-%2").arg(c.name).arg(n++).replace(u' ', u'-'));
            EXPECT_EQ(run.result, EExportImportResult::Done);
            EXPECT_EQ(std::size_t(run.files.size()), c.files);
            EXPECT_EQ(run.messages, c.messages);
            // The first way, sequential, becomes the reference. Every later way must match it
            // field for field, including progress values and messages.
            if (!first) {
                first = run;
                firstStats = stats;
                continue;
            }
            // Equal SRun values mean the same names, the same bytes and the same reports in the
            // same order, whatever the thread count or window.
            EXPECT_EQ(run, *first);
            EXPECT_EQ(stats.texts, firstStats->texts);
            EXPECT_EQ(stats.attachments, firstStats->attachments);
            EXPECT_EQ(stats.skippedBroken, firstStats->skippedBroken);
            EXPECT_EQ(stats.unreadable, firstStats->unreadable);
        }
        // And each file is what the store's own reads give.
        for (qsizetype i = 0; i < first->files.size(); ++i) {
            const QString& f = first->files[i];
            const qsizetype slash = f.indexOf(u'/');
            // A name without a slash is a day's text at the top of the folder. chopped(4) drops
            // the last four characters so that only the date name is parsed.
            if (slash < 0) {
                CDateKey key;
                ASSERT_TRUE(CTextEntryFile::ParseDateName(QStringView(f).chopped(4), key)) << f.toStdString();
                CEntryRecord entry;
                // A zero result from ReadEntry would mean the exported day is not in the store.
                ASSERT_NE(store->ReadEntry(key, &entry), 0u);
                EXPECT_EQ(first->contents[std::size_t(i)],
                          CTextEntryFile::Encode(key, entry.title, entry.weather,
                                                 store->ReadPlainText(key),
                                                 CTextEntryFile::EEncoding::MultiByte));
                continue;
            }
            // A name with a slash is a date folder followed by the attachment's file name.
            CDateKey key;
            ASSERT_TRUE(CTextEntryFile::ParseDateName(f.left(slash), key));
            bool found = false;
            for (const CAttachmentHeader& h : store->ListAttachments(key)) {
                if (h.name != f.mid(slash + 1)) continue;
                found = true;
                EXPECT_EQ(first->contents[std::size_t(i)],
                          store->ReadAttachmentData(store->FindAttachment(key, h.number)).value_or("?"));
            }
            EXPECT_TRUE(found) << f.toStdString();
        }
        if (c.store == EStore::DamagedInTheMiddle) {
            // Day 15 (damaged body) and day 16 (broken attachment) are the only unreadable days,
            // listed in date order. The list comes from the last way's stats, which the loop has
            // already checked against the first.
            EXPECT_EQ(stats.unreadable, std::vector<CDateKey>({CDateKey::Day(2024, 4, 15),
                                                               CDateKey::Day(2024, 4, 16)}));
        }
        // Closed before the next case replaces the store.
        store->CloseStore();
    }
}

TEST_F(BulkPasses, ExportCancelledMidwayStopsAtTheSamePlace) {
    Fill(*store, EStore::Attachments);
    std::optional<SRun> first;
    int n = 0;
    for (const SWay& way : kWays) {
        SCOPED_TRACE(way.name);
        // The cancel comes at pump 20 of the 37-file Attachments store. Each way must stop after
        // the same files and report the same progress.
        const SRun run = Export(way, QStringLiteral("cancel-%1").arg(n++), 20);
        EXPECT_EQ(run.result, EExportImportResult::Cancelled);
        EXPECT_EQ(run.messages, std::vector<int>({StrId::Cancelled}));
        // Stopped midway: some files, not all 37.
        EXPECT_GT(run.files.size(), 12);
        EXPECT_LT(run.files.size(), 37);
        // The sequential run sets the reference place where the other ways must stop.
        if (!first)
            first = run;
        else
            EXPECT_EQ(run, *first);
    }
}

TEST_F(BulkPasses, ImportIsTheSameOnAllCoresAsOneFileAfterTheOther) {
    for (const EStore kind : {EStore::Empty, EStore::OneEntry, EStore::DamagedInTheMiddle,
                              EStore::Attachments}) {
        SCOPED_TRACE(int(kind));
        // Source store for this kind. It is exported once, sequentially, and then closed before
        // the import runs.
        store = NewStore(QStringLiteral("source-%1.dat").arg(int(kind)));
        Fill(*store, kind);
        const QString folder = QStringLiteral("exported-%1").arg(int(kind));
        (void)Export(kWays[0], folder);
        // Files the store refuses, in the middle of the folder.
        WriteFile(QDir(PathOf(folder)).filePath(QStringLiteral("2023-12-05/empty.txt")), {});
        // Only empty.txt is refused with StrId::EmptyFile. ok.csv is imported as an attachment of
        // 2023-12-05, and the read-back check compares it like any other file.
        WriteFile(QDir(PathOf(folder)).filePath(QStringLiteral("2023-12-05/ok.csv")), "a,b\n");
        store->CloseStore();

        // The first way's store bytes, messages and counts are the reference for the other ways.
        std::optional<QByteArray> firstStore;
        std::vector<int> firstMessages;
        std::uint64_t firstEntries = 0, firstAttachments = 0;
        int n = 0;
        for (const SWay& way : kWays) {
            SCOPED_TRACE(way.name);
            const QString name = QStringLiteral("imported-%1-%2.dat").arg(int(kind)).arg(n++);
            // Each way imports into a fresh, empty store, so equal bytes mean equal writes.
            store = NewStore(name);
            ui.Clear();
            SImportOptions o;
            o.folder = PathOf(folder);
            // An attachment keeps its file's access time, which the run before moved.
            PinAccessTimes(o.folder);
            o.threads = way.threads;
            o.windowBytes = way.window;
            SImportStats stats;
            EXPECT_EQ(CImportDiary::ImportDiary(*store, o, &stats), EExportImportResult::Done);
            EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::EmptyFile}));
            // Checked before closing: the store's index agrees with what was written to the file.
            EXPECT_TRUE(store->IndexMatchesFile());
            store->CloseStore();
            // Records written in the same order are the same bytes at the same places.
            const QByteArray bytes = CRawStore::Decipher(PathOf(name));
            if (!firstStore) {
                firstStore = bytes;
                firstMessages = ui.MessageIds();
                firstEntries = stats.entries;
                firstAttachments = stats.attachments;
                continue;
            }
            // Compared with == instead of EXPECT_EQ, so a mismatch does not print megabytes of
            // store.
            EXPECT_TRUE(bytes == *firstStore);
            EXPECT_EQ(stats.entries, firstEntries);
            EXPECT_EQ(stats.attachments, firstAttachments);
        }
        // And what was imported reads back as the files say.
        store = NewStore(QStringLiteral("check-%1.dat").arg(int(kind)));
        store->CloseStore();
        ASSERT_EQ(store->OpenStore(PathOf(QStringLiteral("imported-%1-0.dat").arg(int(kind)))),
                  CDiaryStore::kOpened);
        for (const QString& f : FilesUnder(PathOf(folder))) {
            const qsizetype slash = f.indexOf(u'/');
            // Texts at the top level and the refused empty.txt are skipped. Every other file must
            // be found as an attachment with the same bytes.
            if (slash < 0 || f.endsWith(QLatin1String("empty.txt"))) continue;
            CDateKey key;
            ASSERT_TRUE(CTextEntryFile::ParseDateName(f.left(slash), key));
            // Finds the attachment by name among that day's attachment headers. A result of 0
            // means no attachment of that name was imported.
            const std::uint64_t pos = [&] {
                for (const CAttachmentHeader& h : store->ListAttachments(key))
                    if (h.name == f.mid(slash + 1)) return store->FindAttachment(key, h.number);
                return std::uint64_t(0);
            }();
            ASSERT_NE(pos, 0u) << f.toStdString();
            EXPECT_EQ(store->ReadAttachmentData(pos).value_or("?"),
                      ReadFile(QDir(PathOf(folder)).filePath(f)));
        }
        store->CloseStore();
    }
    store.reset();
}

TEST_F(BulkPasses, ImportCancelledMidwayStopsAtTheSamePlace) {
    Fill(*store, EStore::Attachments);
    (void)Export(kWays[0], QStringLiteral("to-import"));
    store->CloseStore();
    std::optional<QByteArray> first;
    int n = 0;
    for (const SWay& way : kWays) {
        SCOPED_TRACE(way.name);
        const QString name = QStringLiteral("cancelled-%1.dat").arg(n++);
        store = NewStore(name);
        ui.Clear();
        ui.progress.clear();
        // The cancel comes at pump 15. Each way must have written exactly the same records before
        // stopping, which the byte comparison below checks.
        ui.cancelAtPump = 15;
        SImportOptions o;
        o.folder = PathOf(QStringLiteral("to-import"));
        o.threads = way.threads;
        o.windowBytes = way.window;
        SImportStats stats;
        EXPECT_EQ(CImportDiary::ImportDiary(*store, o, &stats), EExportImportResult::Cancelled);
        EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::Cancelled}));
        // Some files, but not all 37 (12 texts and 25 attachments), were imported before the
        // cancel.
        EXPECT_GT(stats.entries + stats.attachments, 0u);
        EXPECT_LT(stats.entries + stats.attachments, 12u + 25u);
        store->CloseStore();
        const QByteArray bytes = CRawStore::Decipher(PathOf(name));
        if (!first)
            first = bytes;
        else
            EXPECT_TRUE(bytes == *first);
    }
    store.reset();
}

}  // namespace
