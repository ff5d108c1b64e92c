// The folder search, the direct import, the converter path and the final replacement of
// COldVersionMigration. The merge of an old store is in oldversionmigration_merge.cpp.
#include "core/migration/oldversionmigration.h"

#include <errno.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/maintenance/storemaintenance.h"
#include "core/store/uiport.h"

namespace {

// The system's own text for a file-system failure.
QString SystemText(EIoError error) {
    int code = EIO;
    switch (error) {
        case EIoError::Ok:
            code = 0;
            break;
        case EIoError::NotFound:
            code = ENOENT;
            break;
        case EIoError::InUse:
            code = EBUSY;
            break;
        case EIoError::DiskFull:
            code = ENOSPC;
            break;
        case EIoError::ReadOnly:
            code = EACCES;
            break;
        case EIoError::IsFolder:
            code = EISDIR;
            break;
        case EIoError::Exists:
            code = EEXIST;
            break;
        case EIoError::Short:
        case EIoError::Other:
            code = EIO;
            break;
    }
    return qt_error_string(code);
}

}  // namespace

const std::array<const char*, COldVersionMigration::kOldVersionCount>
    COldVersionMigration::kOldFileNames = {
        "Lumvoria.mdb", "LumVal11.mdb", "LumVal14.mdb", "LumVan17.dat",
        "LumVan20.dat", "LumVan21.dat", "LumVan22.dat", "LumVan23.dat",
        "LumVan30.dat", "LumVan31.dat", "LumVan40.dat",
};

COldVersionMigration::COldVersionMigration(CDiaryStore& store, SSetup setup)
    : m_store(store), m_setup(std::move(setup)) {
    if (!m_setup.rebuild) m_setup.rebuild = DefaultRebuild();
    if (m_setup.mainWindowHeight <= 0) m_setup.mainWindowHeight = SSetup().mainWindowHeight;
}

COldVersionMigration::FRebuild COldVersionMigration::DefaultRebuild() {
    // The one place where the store-maintenance rebuild is connected.
    return [](const QString& storePath, const QByteArray& storeKey, CUiPort& ui, CFileSystem& fs) {
        return int(CStoreMaintenance::RebuildCompressed(storePath, ui, &fs, storeKey));
    };
}

QString COldVersionMigration::FindOldFile(const QString& folder, int index) {
    if (index < 0 || index >= kOldVersionCount || folder.isEmpty()) return {};
    const QDir dir(folder);
    const QString name = QString::fromLatin1(kOldFileNames[std::size_t(index)]);
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile()) return exact;
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

bool COldVersionMigration::HoldsOldData(const QString& folder) {
    for (int i = 0; i < kOldVersionCount; ++i) {
        if (!FindOldFile(folder, i).isEmpty()) return true;
    }
    return false;
}

QString COldVersionMigration::BackupPathFor(const QString& oldPath) {
    return oldPath.chopped(std::min<qsizetype>(4, oldPath.size())) + QStringLiteral(".backup");
}

QString COldVersionMigration::SafetyCopyPathFor(const QString& storePath) {
    if (storePath.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        return storePath.chopped(4) + QStringLiteral(".mtemp");
    return storePath + QStringLiteral(".mtemp");
}

QString COldVersionMigration::ConverterIn(const QString& programDir) {
    return QDir(programDir).filePath(QString::fromLatin1(kConverterName));
}

// ---- The folder --------------------------------------------------------------------

bool COldVersionMigration::MigrateFolder(const QString& folder) {
    if (!m_store.IsOpen() || m_store.IsReadOnly()) return false;
    CUiPort& ui = m_store.Ui();
    bool any = false;
    for (int index = 0; index < kOldVersionCount; ++index) {
        const QString oldPath = FindOldFile(folder, index);
        if (oldPath.isEmpty()) continue;
        if (ui.AskYesNo(StrId::AskMigrate, {QFileInfo(oldPath).fileName()}, false) !=
            CUiPort::EAnswer::Yes)
            continue;
        const int result = index <= kLastConverterIndex ? RunConverter(index, oldPath)
                                                        : ImportOldStore(index, oldPath);
        if (result != kDone) {
            ui.Warn(StrId::MigrationFailed);
            continue;
        }
        any = true;
        if (m_setup.migrated) m_setup.migrated();
    }
    return any;
}

// ---- The two paths -------------------------------------------------------------------

int COldVersionMigration::ImportOldStore(int index, const QString& oldPath) {
    CFileSystem& fs = m_store.FileSystem();
    const QString storePath = m_store.Path();
    const QString safetyCopy = SafetyCopyPathFor(storePath);
    m_store.CloseStore();
    if (!CopyStoreFile(storePath, safetyCopy)) {
        ReopenStore();
        return kFailed;
    }
    int result = MergeOldStore(index, oldPath, safetyCopy, false);
    if (result == kDone)
        result = Finish(index, oldPath, safetyCopy, false);
    else
        (void)fs.Remove(safetyCopy);
    ReopenStore();
    return result;
}

int COldVersionMigration::RunConverter(int index, const QString& oldPath) {
    CUiPort& ui = m_store.Ui();
    CFileSystem& fs = m_store.FileSystem();
    const QFileInfo converter(m_setup.converterPath);
    if (m_setup.converterPath.isEmpty() || !converter.isFile() || !converter.isExecutable()) {
        ui.Warn(StrId::ConverterMissing);
        return kFailed;
    }
    const QString storePath = m_store.Path();
    const QString safetyCopy = SafetyCopyPathFor(storePath);
    const QString outputFolder = m_setup.programFolder.isEmpty()
                                     ? QFileInfo(storePath).absolutePath()
                                     : m_setup.programFolder;
    const QString output = QDir(outputFolder).filePath(QString::fromLatin1(kConverterOutputName));

    m_store.CloseStore();
    if (!CopyStoreFile(storePath, safetyCopy)) {
        ReopenStore();
        return kFailed;
    }
    // The converter's store is made new: an old file of that name (left by a run that
    // died) is removed, and a name that appears in between is never written through.
    (void)fs.Remove(output);
    CDiaryStore outputStore(&ui, &fs);
    outputStore.SetStoreKey(m_store.StoreKey());
    if (!outputStore.CreateStore(output, CDiaryStore::ECreateValues::Migration,
                                 /*failIfExists=*/true)) {
        (void)fs.Remove(output);
        (void)fs.Remove(safetyCopy);
        ReopenStore();
        return kFailed;
    }

    CConverterProtocol protocol(ui, m_setup.converterLimits);
    int result = kFailed;
    if (protocol.Run(m_setup.converterPath, oldPath, output) ==
        CConverterProtocol::EOutcome::Converted)
        result = MergeOldStore(kConverterOutputVersion, output, safetyCopy, true);
    (void)fs.Remove(output);
    if (result == kDone)
        result = Finish(index, oldPath, safetyCopy, true);
    else
        (void)fs.Remove(safetyCopy);
    ReopenStore();
    return result;
}

// ---- Files ---------------------------------------------------------------------------

bool COldVersionMigration::CopyStoreFile(const QString& from, const QString& to) {
    CFileSystem& fs = m_store.FileSystem();
    EIoError error = EIoError::Ok;
    auto fail = [&](EIoError e) {
        (void)fs.Remove(to);
        m_store.Ui().ShowSystemError(SystemText(e));
        return false;
    };
    auto source = fs.OpenExclusive(from, CFileSystem::EOpenMode::ReadOnly, &error);
    if (!source) {
        m_store.Ui().ShowSystemError(SystemText(error));
        return false;
    }
    auto target = fs.OpenExclusive(to, CFileSystem::EOpenMode::CreateTruncate, &error);
    if (!target) {
        m_store.Ui().ShowSystemError(SystemText(error));
        return false;
    }
    // File to file, in the kernel where it can.
    const std::uint64_t length = source->Length();
    if (length > 0) {
        const SIoResult r = target->CopyRangeFrom(*source, 0, 0, length);
        if (!r.Ok()) return fail(r.error);
    }
    if (const EIoError e = target->Sync(); e != EIoError::Ok) return fail(e);
    return true;
}

int COldVersionMigration::Finish(int index, const QString& oldPath, const QString& safetyCopy,
                                 bool fromConverter) {
    CUiPort& ui = m_store.Ui();
    CFileSystem& fs = m_store.FileSystem();
    const QString storePath = m_store.Path();
    if (index <= kLastRebuildIndex) {
        const int rebuilt = m_setup.rebuild(safetyCopy, m_store.StoreKey(), ui, fs);
        if (rebuilt != kDone) {
            // A cancelled rebuild has said so itself (217); a failed one is reported here.
            if (rebuilt != kCancelled)
                ui.ShowMessage(StrId::RebuildFailed, {}, CUiPort::EIcon::Information);
            (void)fs.Remove(safetyCopy);
            return kFailed;
        }
    }
    // The copy is complete and synced: one rename puts it in the place of the store, so
    // the store file is at every moment either the old one or the new one.
    if (fs.Rename(safetyCopy, storePath) != EIoError::Ok) {
        (void)fs.Remove(safetyCopy);
        ui.Warn(StrId::StoreWriteFailed);
        return kFailed;
    }
    (void)fs.SyncFolder(QFileInfo(storePath).absolutePath());

    const QString backup = KeepAsBackup(oldPath);
    const QString shown = QDir::toNativeSeparators(backup);
    if (fromConverter) {
        if (!backup.isEmpty())
            ui.ShowMessage(StrId::OldDataKept, {shown}, CUiPort::EIcon::Information);
        ui.ShowMessage(StrId::Migrated, {}, CUiPort::EIcon::Information);
    } else if (backup.isEmpty()) {
        ui.ShowMessage(StrId::Migrated, {}, CUiPort::EIcon::Information);
    } else {
        ui.ShowMessage(StrId::MigratedWithBackup, {shown}, CUiPort::EIcon::Information);
    }
    return kDone;
}

QString COldVersionMigration::KeepAsBackup(const QString& oldPath) {
    CFileSystem& fs = m_store.FileSystem();
    const QString backup = BackupPathFor(oldPath);
    if (fs.Status(backup).exists && fs.Remove(backup) != EIoError::Ok) return {};
    if (fs.Rename(oldPath, backup) != EIoError::Ok) return {};
    (void)fs.SyncFolder(QFileInfo(backup).absolutePath());
    return backup;
}

void COldVersionMigration::ReopenStore() {
    if (!m_store.IsOpen()) (void)m_store.OpenStore(m_store.Path());
}
