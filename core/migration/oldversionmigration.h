// COldVersionMigration: moves the data of older versions of the program into the store.
//
// It looks in a folder for the eleven old file names in their fixed order, asks for each
// one found (149) and migrates it: the four oldest through the external converter
// (CConverterProtocol, the converter's output "conv21.tmp" read as a version-5 store),
// the others by reading the old store directly. Either way the old records are merged,
// converted by version index (COldRecordConversion), into a safety copy of the store
// (".mtemp" in place of ".dat"); for version indexes up to 8 that copy is then rebuilt
// with every attachment compressed (the rebuild function of the setup); only then does
// the copy, complete and synced, replace the store file in one rename, the old file is
// renamed to its ".backup" name and success (223, or 219 and 222, or 222) is reported.
// Every question, message, password prompt and progress step goes through the store's
// UI port; every file operation through its file system.
//
// It does not own the store: it closes the store it is given for the time of each
// migration and opens it again at the end in every outcome.
//
// Contract on failure: results are values (MigrateFolder: whether any migration worked;
// the others 1 done, 0 failed, 2 cancelled); nothing throws. A migration that fails or
// is cancelled at any step leaves the store file and the old file exactly as they were
// and removes the safety copy; MigrateFolder then shows 150.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

#include "core/migration/converterprotocol.h"

class CDiaryStore;
class CFileSystem;
class CPictureSupport;
class CUiPort;

class COldVersionMigration {
public:
    enum EResult { kFailed = 0, kDone = 1, kCancelled = 2 };

    static constexpr int kOldVersionCount = 11;
    // Indexes 0 to this one go through the converter.
    static constexpr int kLastConverterIndex = 3;
    // Migrations of indexes up to this one are rebuilt afterwards.
    static constexpr int kLastRebuildIndex = 8;
    // The converter writes stores of this version index.
    static constexpr int kConverterOutputVersion = 5;
    static constexpr char kConverterOutputName[] = "conv21.tmp";
    static constexpr char kConverterName[] = "ZQConv";

    // Rewrites the closed store file at `storePath` with every attachment compressed,
    // replacing it only when the whole rewrite worked: 1 done, 0 failed, 2 cancelled. It
    // shows its own messages for what failed and 217 when cancelled; the migration adds
    // 131 for a failure.
    using FRebuild = std::function<int(const QString& storePath, const QByteArray& storeKey,
                                       CUiPort& ui, CFileSystem& fs)>;

    struct SSetup {
        QString converterPath;       // the converter program; empty or missing: text StrId::ConverterMissing
        QString programFolder;       // where "conv21.tmp" is made; empty: the store's folder
        int mainWindowHeight = 800;  // pixels; old sticky-note positions are measured on it
        FRebuild rebuild;            // empty: DefaultRebuild()
        CPictureSupport* pictures = nullptr;  // makes thumbnails of migrated pictures
        std::function<void()> migrated;       // after each migration that worked
        CConverterProtocol::SLimits converterLimits;
    };

    // `store` is the open store (read-write) that receives the old data.
    COldVersionMigration(CDiaryStore& store, SSetup setup);

    // The old file names in search order.
    static const std::array<const char*, kOldVersionCount> kOldFileNames;
    // The path of old file `index` in `folder`: the exact name, else the same name in
    // other case (copies from Windows file systems); empty when there is none.
    static QString FindOldFile(const QString& folder, int index);
    // Whether `folder` holds any of the old files.
    static bool HoldsOldData(const QString& folder);
    // The old file's path without its last four characters, plus ".backup".
    static QString BackupPathFor(const QString& oldPath);
    // The store path with ".mtemp" in place of ".dat".
    static QString SafetyCopyPathFor(const QString& storePath);
    // The converter's path in `programDir` (the folder of the executable).
    static QString ConverterIn(const QString& programDir);
    // The rebuild used when the setup names none.
    static FRebuild DefaultRebuild();

    // Looks for the old files in `folder`, asks for each and migrates it; shows 150 for
    // every migration that did not work. True when at least one worked.
    [[nodiscard]] bool MigrateFolder(const QString& folder);
    // The converter path for indexes 0-3.
    [[nodiscard]] int RunConverter(int index, const QString& oldPath);
    // The direct import for indexes 4-10.
    [[nodiscard]] int ImportOldStore(int index, const QString& oldPath);
    // Copies the records of the old store at `sourcePath` (version index `version`) into
    // the closed store at `destinationPath`, converting them. Without `skipPassword` it
    // asks for the source's password and shows its own progress window (221); with it,
    // the converter's window is open already and goes on from 50 percent. It closes the
    // progress window in every outcome. The caller replaces the store and keeps the old
    // file as ".backup".
    [[nodiscard]] int MergeOldStore(int version, const QString& sourcePath,
                                    const QString& destinationPath, bool skipPassword);

private:
    // The safety copy: `from` copied to `to`, synced. Shows the system's text on failure.
    bool CopyStoreFile(const QString& from, const QString& to);
    // Rebuilds the merged safety copy when `index` asks for it, puts it in the place of the
    // store and keeps the old file as ".backup"; reports success. 1 or 0.
    int Finish(int index, const QString& oldPath, const QString& safetyCopy, bool fromConverter);
    // Renames the old file to its ".backup" name; the new path, or empty when it stays.
    QString KeepAsBackup(const QString& oldPath);
    bool AskOldPassword(const QString& password);
    void ReopenStore();

    CDiaryStore& m_store;
    SSetup m_setup;
};
