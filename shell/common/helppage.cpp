#include "shell/common/helppage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

QUrl HelpPageUrl() {
    const QStringList candidates = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html")),
        QStringLiteral(LUMIVANE_SHARE_DIR "/help/index.html"),
    };
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return QUrl::fromLocalFile(path);
    return QUrl::fromLocalFile(candidates.first());
}

void OpenHelpPage() { QDesktopServices::openUrl(HelpPageUrl()); }
