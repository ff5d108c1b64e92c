/*
 * Implements the migrate command. It checks the folder, loads the picture module, opens the store
 * read-write, and checks that the store is valid and that the folder holds old data. It then runs
 * COldVersionMigration with pictures installed and a setup built from the tool's folder and the
 * store's location. Each refusal ends with its exit code before the migration starts.
 */
#include "tools/climigration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/settings/appsettings.h"
#include "core/migration/oldversionmigration.h"
#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tools/clipictures.h"
#include "tools/cliports.h"
#include "tools/terminalprogressport.h"

namespace {

// These local exit codes carry the values the header lists for migrate.
enum EExit { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitInUse = 3 };

}  // namespace

int CCliMigration::Migrate(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString storePath = args.positional.value(0);
    const QString folder = args.positional.value(1);
    // Checked before anything is loaded or opened. A missing path or a path to a file is a usage
    // error.
    if (!QFileInfo(folder).isDir()) {
        ui.Error(QStringLiteral("%1 is not a folder").arg(folder));
        return kExitUsage;
    }
    CTerminalProgressPort port(ui);
    CCliPictures pictures(&port);
    // The picture module is loaded before the store is opened, so a load failure leaves the store
    // unopened.
    if (!pictures.Load(ui)) return kExitFailed;
    CDiaryStore store(&port);
    store.SetStoreKey(CStoreKey::Application());
    // A store in use ends with 3, and any other failure to open ends with 2.
    switch (store.OpenStore(storePath)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            ui.Error(QStringLiteral("%1 is in use by another program; close it there first")
                         .arg(storePath));
            return kExitInUse;
        default:
            ui.Error(QStringLiteral("cannot open %1").arg(storePath));
            return kExitUsage;
    }
    if (store.IsReadOnly()) {
        ui.Error(QStringLiteral("%1 is read-only").arg(storePath));
        return kExitFailed;
    }
    if (!store.ValidateStore()) {
        port.Warn(StrId::StoreInvalid);
        return kExitFailed;
    }
    // Checked only after the store has passed validation. A folder without old data ends with 1.
    if (!COldVersionMigration::HoldsOldData(folder)) {
        port.Warn(StrId::NoOldData);
        return kExitFailed;
    }

    pictures.InstallOn(store);
    COldVersionMigration::SSetup setup;
    setup.pictures = pictures.Support();
    setup.converterPath = COldVersionMigration::ConverterIn(QCoreApplication::applicationDirPath());
    // The converter's output goes beside the store: a folder this user can write.
    setup.programFolder = QFileInfo(storePath).absolutePath();
    // No window here: old sticky-note positions are measured on the default window height.
    setup.mainWindowHeight = CAppSettings::kWindowHeight;
    COldVersionMigration migration(store, setup);
    const bool migrated = migration.MigrateFolder(folder);
    // The store is closed before the result is judged, so it is closed on failure too.
    store.CloseStore();
    if (!migrated) return kExitFailed;
    const QByteArray line = QStringLiteral("migrated into %1\n").arg(storePath).toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), out);
    std::fflush(out);
    return kExitOk;
}
