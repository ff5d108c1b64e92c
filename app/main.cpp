// The program: one QApplication, the application object's start-up, the message loop and
// the exit steps.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/signalwatch.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // The window and task-bar icon, and the desktop entry the desktop matches the window to.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/lumivane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMIVANE_APP_ID));
    // Qt's own dialogs (files, folders, fonts, colours) in Japanese, when the translation
    // is installed.
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QFont::insertSubstitution(QApplication::font().family(), QStringLiteral("Noto Sans CJK JP"));

    // SIGTERM, SIGHUP and the desktop's logout end the program as closing its window does;
    // the watch outlives the exit steps, so no second signal cuts their writes short.
    CSignalWatch signalWatch;
    (void)signalWatch.Install();
    CLumivaneApp app(CLumivaneApp::SServices::ForDesktop());
    if (!app.InitInstance()) return app.ExitInstance(1);
    signalWatch.Watch(app.MainFrame());
    const int code = QApplication::exec();
    return app.ExitInstance(code);
}
