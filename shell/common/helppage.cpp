/*
 * Finds the help page among candidate paths and opens it: FindHelpPage searches, HelpPageUrl
 * searches from the executable's folder, and OpenHelpPage hands that file URL to the default
 * browser.
 */
#include "shell/common/helppage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

QString FindHelpPage(const QString& programFolder) {
    const QString page = QStringLiteral("help/index.html");
    QStringList candidates = {
        QDir(programFolder).filePath(page),
        QDir::cleanPath(programFolder + QStringLiteral("/../share/lumivane/") + page),
    };
    const QString configured = QDir::cleanPath(QStringLiteral(LUMIVANE_SHARE_DIR "/") + page);
    // Skipped when it equals a path already listed, so no place is tried twice.
    if (!candidates.contains(configured)) candidates << configured;
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return path;
    return candidates.first();
}

QUrl HelpPageUrl() { return QUrl::fromLocalFile(FindHelpPage(QCoreApplication::applicationDirPath())); }

void OpenHelpPage() { QDesktopServices::openUrl(HelpPageUrl()); }
