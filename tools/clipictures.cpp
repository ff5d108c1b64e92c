#include "tools/clipictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/store/diarystore.h"
#include "core/store/picturesupport.h"
#include "tools/clipicturemodule.h"
#include "tools/cliports.h"

CCliPictures::CCliPictures(CUiPort* ui)
    : m_ui(ui), m_folder(QDir(QDir::tempPath()).filePath(QStringLiteral("lumivane-cli-XXXXXX"))) {}

// The picture interface goes first (its code is the module's); the module itself stays
// loaded until the process ends, as a library whose objects may still be referred to must.
CCliPictures::~CCliPictures() { m_support.reset(); }

QStringList CCliPictures::ModulePaths() {
    const QDir tool(QCoreApplication::applicationDirPath());
    const QString name = QString::fromLatin1(kCliPictureModuleName);
    return {tool.filePath(name),
            QDir::cleanPath(tool.filePath(QStringLiteral(LUMIVANE_CLI_MODULE_FROM_BIN "/") + name))};
}

bool CCliPictures::Load(CTerminalUiPort& terminal) {
    if (m_support) return true;
    const QStringList paths = ModulePaths();
    QString reason;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) continue;
        m_module.setFileName(path);
        // Every symbol now: a module that does not fit this tool fails here, not halfway
        // through a command.
        m_module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!m_module.load()) {
            reason = m_module.errorString();
            break;
        }
        const auto make = reinterpret_cast<CliNewPictureSupport>(m_module.resolve(kCliNewPictureSupport));
        if (!make) {
            reason = m_module.errorString();
            break;
        }
        m_support.reset(make(m_ui, m_folder.path()));
        if (m_support) return true;
        reason = QStringLiteral("it made no picture support");
        break;
    }
    if (reason.isEmpty()) reason = QStringLiteral("not found at %1").arg(paths.join(QStringLiteral(", ")));
    terminal.Error(QStringLiteral("the picture support of lumivane-cli cannot be loaded: %1").arg(reason));
    return false;
}

void CCliPictures::InstallOn(CDiaryStore& store) { store.SetPictureSupport(m_support.get()); }
