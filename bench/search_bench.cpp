// lumivane-search-bench: measures the store search on a generated store and prints medians
// over runs, each next to baselines measured in the same run.
//
//   lumivane-search-bench STORE [--runs N] [--word WORD] [--list-word WORD] [--list-from YEAR]
//
//   cli       `lumivane-cli search STORE WORD` in a fresh process (the whole store, a
//             two-character Japanese word), against
//             - `rg -F -l WORD` over the store's text export in UTF-8 (one file per entry:
//               title line and body, written once before the timing),
//             - the cipher floor: reading, deciphering and inflating the same plain-text
//               records in a bare loop on one core (ReadRawBlocks, Blowfish, uncompress);
//   repeat    a second search (another word) with the CStoreSearch of the first, as the
//             running program searches again; and the first search of a fresh CStoreSearch;
//   list      opening the result list of the search dialog (CFindDlg, offscreen) for the
//             word with about 1,000 rows: click to list shown, cache warm.
//
// The store is only ever opened read-only; the export lies in a temporary folder removed
// at the end.
#include <sys/resource.h>
#include <time.h>
#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

#include "bench/benchstats.h"
#include "core/resources/controlids.h"
#include "core/search/storesearch.h"
#include "core/settings/appsettings.h"
#include "core/state/tablist.h"
#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"
#include "shell/common/diarycontext.h"
#include "shell/common/dialogcontrols.h"
#include "shell/dialogs/finddlg.h"
#include "shell/dialogs/qtshelldialogs.h"

using namespace StoreFormat;

namespace {

// What the search dialog needs of the program, and no more.
class CBenchContext final : public CDiaryContext {
public:
    explicit CBenchContext(CDiaryStore& store) : m_store(store) {}
    CDiaryStore& Store() override { return m_store; }
    CAppSettings& Settings() override { return m_settings; }
    CTabList& Tabs() override { return m_tabs; }
    CUiPort& Ui() override { return m_ui; }
    CShellDialogs& Dialogs() override { return m_dialogs; }
    QDateTime Now() const override { return QDateTime(QDate(2025, 12, 31), QTime(12, 0)); }
    int Dpi() const override { return 96; }
    bool IsReadOnlyStore() const override { return true; }
    bool PlainTextMode() const override { return false; }
    void SetWaitCursor(bool) override {}
    QString TemporaryFolder() const override { return QDir::tempPath(); }
    QStringList& TemporaryFiles() override { return m_files; }
    QMdiArea& DiaryArea() override { return m_area; }
    QList<CDiaryFrameBase*> DiaryWindows() const override { return {}; }
    CDiaryFrameBase* ActiveDiary() const override { return nullptr; }
    bool OpenDiary(int, int, int, bool) override { return false; }
    void SetPreviousDiary(int, int, int) override {}
    void RecomputeTabCaptions() override {}
    void AddRecentEntry(const QString&) override {}
    bool SaveModifiedDiaries() override { return true; }
    bool CloseOtherDiaries(int, int, int) override { return true; }
    void DeleteEntry(int, int, int) override {}
    bool DoNotSave() const override { return false; }
    bool BlinkPhase() const override { return false; }
    void StartTabClickTimer() override {}
    bool TabClickClosed() const override { return true; }
    void PlaceSideBar(bool) override {}
    bool HasStickyNote(int, int, int) const override { return false; }
    void CreateStickyNote(int, int, int) override {}
    bool RemoveStickyNote(int, int, int) override { return true; }
    void ShowPicture(int, int, int, std::uint32_t) override {}

private:
    CDiaryStore& m_store;
    CAppSettings m_settings;
    CTabList m_tabs;
    CSilentUiPort m_ui;
    CQtShellDialogs m_dialogs;
    QStringList m_files;
    QMdiArea m_area;
};

class CBenchHost final : public CFindHost {
public:
    explicit CBenchHost(CDiaryStore& store) : m_search(store) {}
    void FindNext(bool) override {}
    void ShowListHit(const SSearchHit&, bool) override {}
    CStoreSearch& StoreSearch() override { return m_search; }
    void SetPeriod(const QString&, const QString&) override {}

private:
    CStoreSearch m_search;
};

// The cipher floor: every plain-text record read raw, deciphered and inflated, one core.
std::size_t CipherFloor(const CDiaryStore& store) {
    CBlowfishCipher cipher;
    cipher.SetKey(store.StoreKey());
    std::size_t bytes = 0;
    QByteArray raw;
    QByteArray out;
    for (const auto& [pos, e] : store.Index().Records()) {
        if (pos == 0 || e.kind != kPlainText) continue;
        if (!store.ReadRawBlocks(pos, e.length, raw)) continue;
        auto* b = reinterpret_cast<std::uint8_t*>(raw.data());
        cipher.Decipher(b, std::size_t(raw.size()));
        const std::uint32_t unpacked = Get32(b + 24);
        const std::uint32_t stored = Get32(b + 32);
        if (b[28] != 1 || stored > std::uint32_t(raw.size()) - 44) continue;
        out.resize(unpacked);
        uLongf n = unpacked;
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, b + 44, stored) == Z_OK) bytes += n;
    }
    return bytes;
}

// The text export in UTF-8: one file per entry with its title line and body.
int WriteUtf8Export(const CDiaryStore& store, const QString& folder) {
    int files = 0;
    for (const auto& [pos, e] : store.Index().Records()) {
        if (pos == 0 || e.kind != kEntry) continue;
        CEntryRecord entry;
        (void)store.ReadEntry(e.key, &entry);
        const QString body = store.ReadPlainText(e.key).value_or(QString());
        QFile f(QDir(folder).filePath(e.key.Stem() + QStringLiteral(".txt")));
        if (!f.open(QIODevice::WriteOnly)) continue;
        f.write((entry.title + QStringLiteral("\n") + body).toUtf8());
        ++files;
    }
    return files;
}

// CPU time (user + system) of the finished children so far, in milliseconds.
double ChildrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// CPU time of this process (all threads), in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of `f` in this process.
template <class F>
std::pair<double, double> TimeBoth(F&& f) {
    const double cpu0 = ProcessCpuMs();
    const double wall = CBenchStats::TimeMs(f);
    return {wall, ProcessCpuMs() - cpu0};
}

double g_lastChildCpuMs = 0;

double RunProcessMs(const QString& program, const QStringList& args, int* exitCode = nullptr,
                    QByteArray* out = nullptr) {
    QProcess p;
    const double cpu0 = ChildrenCpuMs();
    const double ms = CBenchStats::TimeMs([&] {
        p.start(program, args);
        p.waitForFinished(-1);
    });
    g_lastChildCpuMs = ChildrenCpuMs() - cpu0;
    if (exitCode) *exitCode = p.exitCode();
    if (out) *out = p.readAllStandardOutput();
    return ms;
}

// The one-minute load average of the machine (the bench shares it with other work).
QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 0);
}

CSearchQuery Query(const QString& word) {
    SSearchOptions o;
    o.text = word;
    return CSearchQuery(o);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lumivane-search-bench STORE [--runs N] [--word WORD] [--list-word WORD] [--list-from YEAR]\n");
        return 2;
    }
    const QString storePath = args[1];
    int runs = 5;
    QString word = QStringLiteral("花見");
    QString listWord = QStringLiteral("温泉");
    QString listFrom = QStringLiteral("2022");
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs")) runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--word")) word = args[i + 1];
        else if (args[i] == QLatin1String("--list-word")) listWord = args[i + 1];
        else if (args[i] == QLatin1String("--list-from")) listFrom = args[i + 1];
    }
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/lumivane-cli"));

    CDiaryStore store;
    store.SetStoreKey(CStoreKey::Application());
    if (store.OpenStore(storePath, true) != CDiaryStore::kOpened || !store.ValidateStore()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(storePath));
        return 1;
    }
    std::size_t plainRecords = 0;
    for (const auto& [pos, e] : store.Index().Records()) plainRecords += e.kind == kPlainText;

    QTemporaryDir exportDir(QDir(QDir::tempPath()).filePath(QStringLiteral("lumivane-search-bench-XXXXXX")));
    const int files = WriteUtf8Export(store, exportDir.path());
    std::printf("store %s: %zu plain-text records; UTF-8 export of %d files in %s\n",
                qPrintable(storePath), plainRecords, files, qPrintable(exportDir.path()));

    // Warm the page cache for every contender alike. Without rg there is no baseline: say
    // so rather than print ratios to a process that never ran.
    (void)CipherFloor(store);
    {
        QProcess rg;
        rg.start(QStringLiteral("rg"), {QStringLiteral("-F"), QStringLiteral("-l"), word, exportDir.path()});
        if (!rg.waitForStarted(-1)) {
            std::fprintf(stderr, "cannot run rg (sudo apt-get install ripgrep)\n");
            return 1;
        }
        rg.waitForFinished(-1);
    }
    store.CloseStore();
    (void)RunProcessMs(cli, {QStringLiteral("search"), storePath, word});
    if (store.OpenStore(storePath, true) != CDiaryStore::kOpened) return 1;

    const QString loadAtStart = LoadAverage();
    std::vector<double> cliMs, rgMs, floorMs, firstMs, repeatMs, listMs;
    std::vector<double> cliCpu, rgCpu, floorCpu, firstCpu, repeatCpu, listCpu;
    int rows = 0;
    int rgFiles = 0;
    int listRows = 0;
    for (int r = 0; r < runs; ++r) {
        QByteArray out;
        int code = 0;
        // The store is opened exclusively: the tool can open it only while this process has not.
        store.CloseStore();
        cliMs.push_back(RunProcessMs(cli, {QStringLiteral("search"), storePath, word}, &code, &out));
        cliCpu.push_back(g_lastChildCpuMs);
        rows = code == 0 ? int(out.count('\n')) : -code;
        if (store.OpenStore(storePath, true) != CDiaryStore::kOpened) return 1;
        QByteArray rgOut;
        rgMs.push_back(RunProcessMs(QStringLiteral("rg"), {QStringLiteral("-F"), QStringLiteral("-l"), word, exportDir.path()},
                                    nullptr, &rgOut));
        rgCpu.push_back(g_lastChildCpuMs);
        rgFiles = int(rgOut.count('\n'));
        auto add = [](std::pair<double, double> t, std::vector<double>& wall, std::vector<double>& cpu) {
            wall.push_back(t.first);
            cpu.push_back(t.second);
        };
        add(TimeBoth([&] { (void)CipherFloor(store); }), floorMs, floorCpu);

        CStoreSearch search(store);
        add(TimeBoth([&] { (void)search.ListSearch(Query(word)); }), firstMs, firstCpu);
        add(TimeBoth([&] { (void)search.ListSearch(Query(listWord)); }), repeatMs, repeatCpu);
    }

    // The list of the search dialog, cache warm (one search before), the list built afresh.
    {
        CBenchContext context(store);
        CBenchHost host(store);
        (void)host.StoreSearch().ListSearch(Query(listWord));
        CFindDlg dialog(context, host);
        dialog.show();
        FindControl<QComboBox>(&dialog, CtrlId::Find::SearchText)->setEditText(listWord);
        // A period of the last four years gives about 1,000 rows for a word of the bodies.
        FindControl<QCheckBox>(&dialog, CtrlId::Find::Range)->setChecked(true);
        FindControl<QLineEdit>(&dialog, CtrlId::Find::FromYear)->setText(listFrom);
        FindControl<QLineEdit>(&dialog, CtrlId::Find::ToYear)->setText(QStringLiteral("2025"));
        for (int r = 0; r < runs; ++r) {
            const auto t = TimeBoth([&] {
                dialog.OnListSearch();
                QCoreApplication::processEvents();
            });
            listMs.push_back(t.first);
            listCpu.push_back(t.second);
            listRows = FindControl<QTreeWidget>(&dialog, CtrlId::Find::Results)->topLevelItemCount();
        }
    }

    const double cliMed = CBenchStats::Median(cliMs);
    const double rgMed = CBenchStats::Median(rgMs);
    const double floorMed = CBenchStats::Median(floorMs);
    const double cliC = CBenchStats::Median(cliCpu);
    const double rgC = CBenchStats::Median(rgCpu);
    const double floorC = CBenchStats::Median(floorCpu);
    auto M = [](const std::vector<double>& v) { return CBenchStats::Median(v); };
    std::printf("median of %d runs; wall ms / CPU ms (user + system, all threads); load average %s at the start, %s at the end\n",
                runs, qPrintable(loadAtStart), qPrintable(LoadAverage()));
    std::printf("cli search %s, cold process (%d rows)          %8.1f / %8.1f\n", qPrintable(word), rows, cliMed, cliC);
    std::printf("  rg -F -l over the UTF-8 export (%d files)   %8.1f / %8.1f   ratio wall %.2f, CPU %.2f (target <= 2)\n",
                rgFiles, rgMed, rgC, cliMed / rgMed, cliC / rgC);
    std::printf("  cipher floor, bare loop on one core          %8.1f / %8.1f   ratio wall %.2f, CPU %.2f (target <= 1.3)\n",
                floorMed, floorC, cliMed / floorMed, cliC / floorC);
    std::printf("first search in a running program (%s)        %8.1f / %8.1f\n", qPrintable(word), M(firstMs), M(firstCpu));
    std::printf("repeated search (%s) in the running program    %8.1f / %8.1f   (target <= 50)\n", qPrintable(listWord),
                M(repeatMs), M(repeatCpu));
    std::printf("list of %d results opened in the dialog        %8.1f / %8.1f   (target <= 200)\n", listRows, M(listMs),
                M(listCpu));
    return 0;
}
