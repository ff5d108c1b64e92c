// The program: one QApplication, the application object's start-up, the message loop and
// the exit steps.
#include <QApplication>

#include "app/lumivaneapp.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    CLumivaneApp app(CLumivaneApp::SServices::ForDesktop());
    if (!app.InitInstance()) return app.ExitInstance(1);
    const int code = QApplication::exec();
    return app.ExitInstance(code);
}
