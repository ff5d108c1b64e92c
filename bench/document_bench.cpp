// lumivane-document-bench: opening and saving entries through the diary window, against the
// store alone.
//
//   lumivane-document-bench STORE [--entries N]
//
// Runs the application offscreen on STORE (a settings copy points the data folder at it; no
// backup, no today's entry). For N entries spread over the store's dates it times:
//   store open   ReadEntry + ReadRichText + ReadPlainText + ListAttachments of the date;
//   window open  OpenDiary of the date (window, header, RTF into the editor, attachments,
//                tab) until the event queue is empty, then closing it;
//   store save   SaveEntry of the same title, weather, colours, plain text and RTF;
//   window save  the save command on the open window (title and body taken from the
//                widgets, RTF written from the editor's document).
// Saves write each entry back unchanged, so the store keeps its content (records move).
// Then, for every year of the store, the sidebar: ReloadYear (the year index, the day list's
// thumbnails decoded, the calendar) and one full repaint of the day list into a pixmap.
#include <QApplication>
#include <QPixmap>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "bench/benchprogramfolder.h"
#include "bench/benchstats.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/sidebar/daybar.h"
#include "shell/sidebar/daywnd.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"

namespace {

// Day entries with a body, spread evenly over the store's dates.
std::vector<CDateKey> PickEntries(const CDiaryStore& store, int count) {
    std::vector<CDateKey> all;
    for (CDateKey key = CDateKey::Day(1900, 1, 1);;) {
        const std::uint64_t pos = store.NextRecordByDate(key);
        if (pos == 0) break;
        const SIndexEntry* entry = store.Index().At(pos);
        if (!entry) break;
        key = entry->key;
        if (key.day() != 0 && store.ReadEntry(key) != 0) all.push_back(key);
    }
    std::vector<CDateKey> picked;
    if (all.empty()) return picked;
    const std::size_t step = std::max<std::size_t>(1, all.size() / std::size_t(count));
    for (std::size_t i = 0; i < all.size() && int(picked.size()) < count; i += step) picked.push_back(all[i]);
    return picked;
}

void Print(const char* what, const std::vector<double>& ms) {
    std::printf("  %-14s median %7.2f ms   p95 %7.2f ms   max %7.2f ms\n", what, CBenchStats::Median(ms),
                CBenchStats::Percentile(ms, 95), CBenchStats::Max(ms));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumivane-document-bench STORE [--entries N]\n");
        return 2;
    }
    const QString storePath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    int count = 60;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--entries") count = std::max(1, std::atoi(argv[i + 1]));

    QTemporaryDir program;
    if (!PointSettingsAtStore(program.path(), storePath)) {
        std::fprintf(stderr, "cannot write settings\n");
        return 1;
    }

    CLumivaneApp::SServices services;
    services.ui = std::make_shared<CSilentUiPort>();
    services.programFolder = program.path();
    services.instanceName = QStringLiteral("LumivaneDocumentBench");
    services.showMainWindow = false;
    CLumivaneApp app(std::move(services));
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the application did not start on %s\n", qPrintable(storePath));
        return 1;
    }
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1100, 800);
    frame.show();
    QApplication::processEvents();
    CDiaryStore& store = app.Store();
    CDiaryDocuments& documents = *app.Documents();

    const std::vector<CDateKey> keys = PickEntries(store, count);
    if (keys.empty()) {
        std::fprintf(stderr, "the store has no entries\n");
        return 1;
    }

    std::vector<double> storeOpen, windowOpen, storeSave, windowSave;
    std::uint64_t rtfBytes = 0;
    for (const CDateKey& key : keys) {
        SEntryContent content;
        storeOpen.push_back(CBenchStats::TimeMs([&] {
            (void)store.ReadEntry(key, &content.entry);
            if (auto rtf = store.ReadRichText(key)) content.richText = *rtf;
            content.plainText = store.ReadPlainText(key).value_or(QString());
            (void)store.ListAttachments(key);
        }));
        rtfBytes += content.richText ? std::uint64_t(content.richText->size()) : 0;
        storeSave.push_back(CBenchStats::TimeMs([&] { (void)store.SaveEntry(key, content); }));

        CChildFrame* window = nullptr;
        windowOpen.push_back(CBenchStats::TimeMs([&] {
            (void)frame.OpenDiary(key.year(), key.month(), key.day(), true);
            QApplication::processEvents();
            window = documents.Find(key.year(), key.month(), key.day());
        }));
        if (!window) {
            std::fprintf(stderr, "no window for %s\n", qPrintable(key.Stem()));
            return 1;
        }
        window->Doc().OnEdit();
        windowSave.push_back(CBenchStats::TimeMs([&] { (void)window->Doc().Save(); }));
        (void)window->CloseWindow();
        QApplication::processEvents();
    }

    // The sidebar over every year that has entries.
    CDayBar* bar = frame.SideBar()->findChild<CDayBar*>();
    std::vector<double> reload, repaint;
    if (bar) {
        const int first = keys.front().year(), last = keys.back().year();
        for (int round = 0; round < 3; ++round) {
            for (int year = first; year <= last; ++year) {
                bar->ShowYear(year);
                reload.push_back(CBenchStats::TimeMs([&] { bar->ReloadYear(); }));
                CDayWnd* list = bar->DayList();
                QPixmap target(list->size());
                repaint.push_back(CBenchStats::TimeMs([&] { list->render(&target); }));
            }
        }
    }

    std::printf("entries: %zu day entries of a %.0f MB store, RTF bodies %.1f KB on average\n", keys.size(),
                double(QFileInfo(storePath).size()) / 1e6, double(rtfBytes) / 1024.0 / double(keys.size()));
    Print("store open", storeOpen);
    Print("window open", windowOpen);
    Print("store save", storeSave);
    Print("window save", windowSave);
    if (!reload.empty()) {
        std::printf("sidebar: every year of the entries, 3 rounds; day list %dx%d\n", bar->DayList()->width(),
                    bar->DayList()->height());
        Print("ReloadYear", reload);
        Print("list repaint", repaint);
    }
    frame.close();
    app.ExitInstance(0);
    return 0;
}
