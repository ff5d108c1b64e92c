// The program: one QApplication, the application object's start-up, the message loop and
// the exit steps.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "shell/frame/lumivaneapp.h"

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

    CLumivaneApp app(CLumivaneApp::SServices::ForDesktop());
    if (!app.InitInstance()) return app.ExitInstance(1);
    const int code = QApplication::exec();
    return app.ExitInstance(code);
}
