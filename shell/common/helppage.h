// The Japanese help page shipped with the program: beside the executable first (the build
// tree), then in the installed share folder.
#pragma once

#include <QUrl>

QUrl HelpPageUrl();
// Opens the help page in the default browser.
void OpenHelpPage();
