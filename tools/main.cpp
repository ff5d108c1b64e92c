// lumivane-cli: the diary store on the command line (see CCliCommands for the commands).
#include <QCoreApplication>

#include "tools/clicommands.h"
#include "tools/cliports.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CTerminalUiPort ui;
    CCliCommands commands(ui);
    return commands.Run(QCoreApplication::arguments().mid(1));
}
