// lumivane-stickynote-bench: laying out a hundred sticky notes after a resize of the main
// window.
//
//   lumivane-stickynote-bench STORE [--runs N]
//
// Runs the application (offscreen unless QT_QPA_PLATFORM says otherwise) on a copy of STORE
// in a temporary folder (the original is never written), attaches notes to the first 100
// dates without one, alternately on both sides of the window, then N times (default 200)
// resizes the main window and times: the resize call itself (the frame's resize event, which
// lays the notes out with the rest of the window), LayoutStickyNotes with every note out of
// place (all moved away first, so that each of the hundred is really moved), and the whole
// resize with its events handled until the queue is empty.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "bench/benchprogramfolder.h"
#include "bench/benchstats.h"
#include "bench/benchuiport.h"
#include "core/store/diarystore.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/sidebar/tagwnd.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumivane-stickynote-bench STORE [--runs N]\n");
        return 2;
    }
    int runs = 200;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));

    QTemporaryDir work;
    const QString copy = QDir(work.path()).filePath(QStringLiteral("data/LumVan42.dat"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), copy)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString program = QDir(work.path()).filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    if (!PointSettingsAtStore(program, copy)) {
        std::fprintf(stderr, "cannot write settings\n");
        return 1;
    }

    CLumivaneApp::SServices services;
    services.ui = std::make_shared<CSilentUiPort>();
    services.programFolder = program;
    services.instanceName = QStringLiteral("LumivaneStickyNoteBench");
    services.showMainWindow = false;
    CLumivaneApp app(std::move(services));
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the application did not start on the copy of %s\n", argv[1]);
        return 1;
    }
    CMainFrame& frame = *app.MainFrame();
    frame.setGeometry(300, 60, 900, 700);
    frame.show();
    QApplication::processEvents();

    // A hundred notes, the side of each chosen by where the window stands when it is made.
    QDate date(2020, 1, 1);
    while (int(frame.StickyNotes().size()) < CStickyNoteLayout::kMaxNotes) {
        frame.move(frame.StickyNotes().size() % 2 == 0 ? 0 : 300, 60);
        if (!frame.HasStickyNote(date.year(), date.month(), date.day()))
            (void)frame.CreateStickyNote(date.year(), date.month(), date.day());
        date = date.addDays(1);
    }
    frame.move(300, 60);
    QApplication::processEvents();

    std::vector<double> resize, layout, whole;
    for (int i = 0; i < runs; ++i) {
        const QSize size = i % 2 == 0 ? QSize(1000, 760) : QSize(900, 700);
        resize.push_back(CBenchStats::TimeMs([&] { frame.resize(size); }));
        QApplication::processEvents();
        for (CTagWnd* note : frame.StickyNotes()) note->move(0, 0);
        layout.push_back(CBenchStats::TimeMs([&] { frame.LayoutStickyNotes(); }));
        QApplication::processEvents();
        whole.push_back(CBenchStats::TimeMs([&] {
            frame.resize(i % 2 == 0 ? QSize(900, 700) : QSize(1000, 760));
            QApplication::processEvents();
        }));
    }
    std::printf("lumivane-stickynote-bench: %zu notes, %d resizes, platform %s\n", frame.StickyNotes().size(), runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  resize event        median %7.3f ms   p95 %7.3f ms   max %7.3f ms\n", CBenchStats::Median(resize),
                CBenchStats::Percentile(resize, 95), CBenchStats::Max(resize));
    std::printf("  LayoutStickyNotes   median %7.3f ms   p95 %7.3f ms   max %7.3f ms\n", CBenchStats::Median(layout),
                CBenchStats::Percentile(layout, 95), CBenchStats::Max(layout));
    std::printf("  resize + events     median %7.3f ms   p95 %7.3f ms   max %7.3f ms\n", CBenchStats::Median(whole),
                CBenchStats::Percentile(whole, 95), CBenchStats::Max(whole));
    frame.close();
    return app.ExitInstance(0);
}
