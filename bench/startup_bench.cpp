// lumivane-startup-bench: how long a start takes until the user sees the main window.
//
//   lumivane-startup-bench STORE [--runs N]
//
// Each run is a fresh process (this program again, as a child), timed by the parent from
// the moment it is spawned: "bare" shows a plain Qt main window with a menu bar; "app"
// runs the application's start-up on STORE (a copy of the settings points the data folder
// at it; no backup, no today's entry) and reports the first paint of the main frame and
// the moment start-up returned with the store open. "app" runs twice: an ordinary start,
// and the first start of a day with the automatic backup on (a copy of the whole store made
// each time, finished in the background as on the desktop). The exit is timed from the
// moment the main window is closed to the end of the process, as the parent sees it.
// Figures are medians over the runs; the first paints are also compared run by run (the
// bare window and the application start right after each other).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>

#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "bench/benchprogramfolder.h"
#include "bench/benchstats.h"
#include "core/store/uiport.h"

namespace {

// Prints a mark the parent waits for, with the child's own clock since main().
void Mark(const char* what, const QElapsedTimer& clock) {
    std::printf("%s %.3f\n", what, double(clock.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

class CPaintWatch : public QObject {
public:
    CPaintWatch(const char* what, const QElapsedTimer& clock) : m_what(what), m_clock(clock) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            Mark(m_what, m_clock);
        }
        return QObject::eventFilter(o, e);
    }

private:
    const char* m_what;
    const QElapsedTimer& m_clock;
    bool m_seen = false;
};

int RunBare(int argc, char** argv, const QElapsedTimer& clock) {
    QApplication qapp(argc, argv);
    QFont::insertSubstitution(QApplication::font().family(), QStringLiteral("Noto Sans CJK JP"));
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    window.setCentralWidget(new QWidget);
    CPaintWatch watch("paint", clock);
    window.installEventFilter(&watch);
    window.resize(1100, 800);
    // Shown and painted at once, as the application's start-up does with its frame.
    window.show();
    window.repaint();
    QApplication::processEvents();
    Mark("done", clock);
    return 0;
}

int RunApp(int argc, char** argv, const QString& programFolder, const QElapsedTimer& clock) {
    QApplication qapp(argc, argv);
    // The same font fallback as the program's main().
    QFont::insertSubstitution(QApplication::font().family(), QStringLiteral("Noto Sans CJK JP"));
    CLumivaneApp::SServices services;
    services.ui = std::make_shared<CSilentUiPort>();
    services.programFolder = programFolder;
    services.instanceName = QStringLiteral("LumivaneStartupBench");
    services.backupInBackground = true;
    CLumivaneApp app(std::move(services));
    CPaintWatch watch("paint", clock);
    // The frame is made inside InitInstance: watch the paints of the whole application.
    struct CFrameFinder : QObject {
        CPaintWatch* watch;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && qobject_cast<CMainFrame*>(o)) watch->eventFilter(o, e);
            return false;
        }
    } finder;
    finder.watch = &watch;
    qapp.installEventFilter(&finder);
    if (!app.InitInstance()) {
        std::printf("failed\n");
        return 1;
    }
    QApplication::processEvents();
    Mark("ready", clock);
    Mark("closing", clock);
    app.MainFrame()->close();
    Mark("closed", clock);
    const int code = app.ExitInstance(0);
    Mark("exited", clock);
    return code;
}

// Spawns this program as a child and returns the parent's time (ms) to each mark.
std::map<std::string, double> TimeChild(const QStringList& args) {
    QElapsedTimer timer;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), args);
    std::map<std::string, double> marks;
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000) && child.state() == QProcess::NotRunning) break;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            const double t = double(timer.nsecsElapsed()) / 1e6;
            marks[line.split(' ').value(0).toStdString()] = t;
        }
    }
    child.waitForFinished();
    marks["end"] = double(timer.nsecsElapsed()) / 1e6;
    return marks;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc >= 2 && std::string(argv[1]) == "--child-bare") return RunBare(argc, argv, clock);
    if (argc >= 3 && std::string(argv[1]) == "--child-app") return RunApp(argc, argv, QString::fromLocal8Bit(argv[2]), clock);

    QCoreApplication core(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumivane-startup-bench STORE [--runs N]\n");
        return 2;
    }
    const QString store = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    int runs = 7;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));

    // Program folders whose settings point the data folder at the store's folder: one
    // without and one with the automatic backup (into the program folder, every start).
    QTemporaryDir program;
    QTemporaryDir backupProgram(QFileInfo(store).absolutePath() + QStringLiteral("/bench-backup-XXXXXX"));
    if (!PointSettingsAtStore(program.path(), store) ||
        !PointSettingsAtStore(backupProgram.path(), store, /*autoBackup=*/true)) {
        std::fprintf(stderr, "cannot write settings\n");
        return 1;
    }

    std::vector<double> bare, paint, ready, exit, backupReady, backupExit, closeStep, exitStep, teardown;
    // Each run starts the bare window and the application one after the other: their ratio in
    // the same run stands less noise from a shared machine than the ratio of the medians.
    std::vector<double> paintRatio;
    for (int i = 0; i < runs; ++i) {
        auto b = TimeChild({QStringLiteral("--child-bare")});
        auto a = TimeChild({QStringLiteral("--child-app"), program.path()});
        auto k = TimeChild({QStringLiteral("--child-app"), backupProgram.path()});
        const char* missing = !b.count("paint")   ? "bare window: paint"
                              : !a.count("paint") ? "ordinary start: paint"
                              : !a.count("ready") ? "ordinary start: ready"
                              : !k.count("ready") ? "start with the backup: ready"
                                                  : nullptr;
        if (missing) {
            std::fprintf(stderr, "a child did not report its marks (%s); it said:", missing);
            for (const auto* m : {&b, &a, &k})
                for (const auto& [name, t] : *m) std::fprintf(stderr, " %s@%.0f", name.c_str(), t);
            std::fprintf(stderr, "\n");
            return 1;
        }
        bare.push_back(b["paint"]);
        paint.push_back(a["paint"]);
        paintRatio.push_back(a["paint"] / b["paint"]);
        ready.push_back(a["ready"]);
        exit.push_back(a["end"] - a["closing"]);
        closeStep.push_back(a["closed"] - a["closing"]);
        exitStep.push_back(a["exited"] - a["closed"]);
        teardown.push_back(a["end"] - a["exited"]);
        backupReady.push_back(k["ready"]);
        backupExit.push_back(k["end"] - k["closing"]);
    }
    std::printf("start-up, %d runs each (median ms from spawning the process)\n", runs);
    std::printf("  bare Qt main window, first paint      %8.1f\n", CBenchStats::Median(bare));
    std::printf("  Lumivane main window, first paint     %8.1f\n", CBenchStats::Median(paint));
    std::printf("  first paint, Lumivane / bare window   %8.2f  (median of the runs' ratios)\n",
                CBenchStats::Median(paintRatio));
    std::printf("  Lumivane ready (store open, %5.0f MB) %8.1f\n", double(QFileInfo(store).size()) / 1e6,
                CBenchStats::Median(ready));
    std::printf("  ready, automatic backup of the day    %8.1f\n", CBenchStats::Median(backupReady));
    std::printf("exit, from closing the main window to the end of the process (median ms)\n");
    std::printf("  ordinary run                          %8.1f\n", CBenchStats::Median(exit));
    std::printf("  run that made the automatic backup    %8.1f\n", CBenchStats::Median(backupExit));
    std::printf("  ordinary run: window close %.1f, exit steps %.1f, teardown %.1f\n",
                CBenchStats::Median(closeStep), CBenchStats::Median(exitStep), CBenchStats::Median(teardown));
    return 0;
}
