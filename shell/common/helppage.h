// The Japanese help page shipped with the program: beside the executable first (the build
// tree), then in the share folder of the prefix the executable is installed under
// (<prefix>/bin/../share/lumivane, wherever the package was unpacked), then in the share
// folder of the prefix the build was configured for.
#pragma once

#include <QString>
#include <QUrl>

// The help page of a program in `programFolder`: the first of the places above that holds
// it, or the one beside the executable when none does.
QString FindHelpPage(const QString& programFolder);
// The help page of the running program.
QUrl HelpPageUrl();
// Opens the help page in the default browser.
void OpenHelpPage();
