/*
 * Implements the merge, compact, rebuild and repair commands. Merge, compact and rebuild open the
 * store read-write through the local OpenStore and run one core maintenance call with a
 * CTerminalProgressPort for messages and progress. They close the store before reporting the
 * outcome as a message, a summary line on `out` and an exit code. Repair never opens the damaged
 * file as a store: it checks both paths, probes the file for a writer, and lets CStoreRepair write
 * a new store.
 */
#include "tools/climaintenance.h"

#include <QFileInfo>
#include <optional>

#include "core/resources/stringids.h"
#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/maintenance/mergestore.h"
#include "core/store/storekey.h"
#include "core/maintenance/storemaintenance.h"
#include "core/maintenance/storerepair.h"
#include "core/store/filesystem.h"
#include "tools/clicommands.h"
#include "tools/cliports.h"
#include "tools/terminalprogressport.h"

namespace {

// Writes the text as UTF-8 and flushes at once, so each summary is out before the exit code is
// returned.
void Out(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
}

// Opens the store to work on read-write, as the other commands do; kExitOk or the exit
// code of the failure (reported).
int OpenStore(CDiaryStore& store, const QString& path, CTerminalUiPort& ui) {
    store.SetStoreKey(CStoreKey::Application());
    switch (CCliCommands::OpenWaiting(store, path, false)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            ui.Error(
                QStringLiteral("%1 is in use by another program; close it there first").arg(path));
            return CCliCommands::kExitInUse;
        default:
            ui.Error(QStringLiteral("cannot open %1").arg(path));
            return CCliCommands::kExitUsage;
    }
    // Every caller needs to write, so a store that opened read-only is refused with 1 instead of
    // being worked on.
    if (store.IsReadOnly()) {
        ui.Error(QStringLiteral("%1 is read-only").arg(path));
        return CCliCommands::kExitFailed;
    }
    // A store that fails validation is refused before any maintenance step touches it.
    if (!store.ValidateStore()) {
        ui.Warn(StrId::StoreInvalid);
        return CCliCommands::kExitFailed;
    }
    if (!store.IsReadOnly()) (void)store.ClearInterruptedWork();
    return CCliCommands::kExitOk;
}

// Attachments stored as they are that a rebuild compresses.
std::size_t UncompressedAttachments(const CDiaryStore& store) {
    // Counts before the rebuild runs, from the attachment headers. An attachment counts once when
    // it is not compressed and ShouldCompress accepts its name. Rebuild reports this count as the
    // number compressed.
    std::size_t n = 0;
    for (const CAttachmentHeader& h : store.ListAllAttachments())
        if (!h.compressed && CStoreMaintenance::ShouldCompress(h.name)) ++n;
    return n;
}

}  // namespace

int CCliMaintenance::Merge(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    const QString folder = args.positional[1];
    // --takeover switches the merge mode, and --delete-source asks RunMerge to empty the source
    // afterwards.
    const bool deleteSource = args.Has(QStringLiteral("--delete-source"));
    const bool takeover = args.Has(QStringLiteral("--takeover"));
    CTerminalProgressPort port(ui);
    CDiaryStore store(&port);
    if (const int rc = OpenStore(store, path, ui); rc != CCliCommands::kExitOk) return rc;
    SMergeReport report;
    const bool ok =
        CMergeStore::RunMerge(store, folder, deleteSource,
                              takeover ? EMergeMode::Takeover : EMergeMode::Merge, port, &report);
    // The store is closed before anything is reported, whether or not the merge succeeded.
    store.CloseStore();
    if (!ok) {
        port.Warn(StrId::MergeFailed);
        return CCliCommands::kExitFailed;
    }
    port.ShowMessage(takeover ? StrId::TakeoverDone : StrId::MergeDone, {},
                     CUiPort::EIcon::Information);
    // report.merged is read by index. The line prints slots 1, 2, 5, 3, 4 and 7, in that order,
    // against their labels.
    const auto& m = report.merged;
    QString text =
        QStringLiteral(
            "merged into %1: %2 entries, %3 plain texts, %4 rich texts, %5 sticky notes, "
            "%6 attachments, %7 thumbnails\n")
            .arg(path)
            .arg(m[1])
            .arg(m[2])
            .arg(m[5])
            .arg(m[3])
            .arg(m[4])
            .arg(m[7]);
    // The settings line appears only when the source's settings were adopted, and the password is
    // mentioned only within that case.
    if (report.adoptedSettings)
        text += report.passwordAdopted
                    ? QStringLiteral("took over the source's settings and password\n")
                    : QStringLiteral("took over the source's settings\n");
    if (deleteSource)
        text += report.sourceEmptied
                    ? QStringLiteral("the merged records were deleted from the source\n")
                    : QStringLiteral("the merged records could not be deleted from the source\n");
    Out(out, text);
    // A merge that succeeded still exits with 1 when the source was to be emptied and was not.
    // Without --delete-source, sourceEmptied is never looked at.
    return deleteSource && !report.sourceEmptied ? CCliCommands::kExitFailed
                                                 : CCliCommands::kExitOk;
}

int CCliMaintenance::Compact(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    CTerminalProgressPort port(ui);
    CDiaryStore store(&port);
    if (const int rc = OpenStore(store, path, ui); rc != CCliCommands::kExitOk) return rc;
    // Without --yes the question is answered No, so compact exits with 1 before any work on the
    // store.
    if (port.AskYesNo(StrId::AskCompact, {}, false) != CUiPort::EAnswer::Yes)
        return CCliCommands::kExitFailed;
    // Both block counts are taken while the store is open and it is closed only afterwards, giving
    // a line such as "compacted d.store: 1200 -> 900 blocks".
    const std::uint64_t before = store.BlockCount();
    const EMaintenanceResult result = CStoreMaintenance::CompactStore(store, port);
    const std::uint64_t after = store.BlockCount();
    store.CloseStore();
    switch (result) {
        case EMaintenanceResult::Done:
            port.ShowMessage(StrId::CompactDone, {}, CUiPort::EIcon::Information);
            Out(out,
                QStringLiteral("compacted %1: %2 -> %3 blocks\n").arg(path).arg(before).arg(after));
            return CCliCommands::kExitOk;
        case EMaintenanceResult::Failed:
            port.Warn(StrId::CompactFailed);
            break;
        // A cancel ends with 1 and shows no message of its own.
        case EMaintenanceResult::Cancelled:
            break;
    }
    return CCliCommands::kExitFailed;
}

int CCliMaintenance::Rebuild(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    CTerminalProgressPort port(ui);
    CDiaryStore store(&port);
    if (const int rc = OpenStore(store, path, ui); rc != CCliCommands::kExitOk) return rc;
    const std::uint64_t before = store.BlockCount();
    const std::size_t toCompress = UncompressedAttachments(store);
    // Unlike compact, rebuild asks no question before it starts.
    const EMaintenanceResult result = CStoreMaintenance::RebuildCompressed(store, port);
    const std::uint64_t after = store.BlockCount();
    store.CloseStore();
    switch (result) {
        case EMaintenanceResult::Done:
            Out(out, QStringLiteral("rebuilt %1: %2 -> %3 blocks, %4 attachments compressed\n")
                         .arg(path)
                         .arg(before)
                         .arg(after)
                         .arg(toCompress));
            return CCliCommands::kExitOk;
        case EMaintenanceResult::Failed:
            port.Warn(StrId::RebuildFailed);
            break;
        case EMaintenanceResult::Cancelled:
            break;
    }
    return CCliCommands::kExitFailed;
}

int CCliMaintenance::Repair(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    const QString target = args.positional[1];
    const QFileInfo source(path);
    // The source must be an existing regular file. A folder or a missing path is a usage error and
    // exits with 2.
    if (!source.isFile()) {
        ui.Error(QStringLiteral("cannot open %1").arg(path));
        return CCliCommands::kExitUsage;
    }
    // OUT must be new, so repair never overwrites anything, whether a file or a folder.
    if (QFileInfo::exists(target)) {
        ui.Error(QStringLiteral("%1 exists; repair writes only a new file").arg(target));
        return CCliCommands::kExitUsage;
    }
    {
        // A store that a writer holds is not read in the middle of a change.
        EIoError err = EIoError::Ok;
        // The exclusive read-only open is only a probe. It tells a file a writer holds (exit 3)
        // apart from one that cannot be opened at all (exit 2).
        if (!CFileSystem::Native().OpenExclusive(path, CFileSystem::EOpenMode::ReadOnly, &err)) {
            if (err == EIoError::InUse) {
                ui.Error(QStringLiteral("%1 is in use by another program; close it there first").arg(path));
                return CCliCommands::kExitInUse;
            }
            ui.Error(QStringLiteral("cannot open %1").arg(path));
            return CCliCommands::kExitUsage;
        }
    }
    CTerminalProgressPort port(ui);
    CStoreRepair repair(port);
    SRepairReport report;
    // Only Repaired goes on to the report. The other results exit with 1, and a cancel shows no
    // message.
    switch (repair.Repair(path, target, report)) {
        case CStoreRepair::EResult::Repaired:
            break;
        case CStoreRepair::EResult::NothingFound:
            port.Warn(StrId::RepairNothingFound);
            return CCliCommands::kExitFailed;
        case CStoreRepair::EResult::Failed:
            port.Warn(StrId::RepairFailed);
            return CCliCommands::kExitFailed;
        case CStoreRepair::EResult::Cancelled:
            return CCliCommands::kExitFailed;
    }
    // Joins the date stems with spaces, or gives "none" for an empty list, so both lines about
    // losses always appear.
    auto dates = [](const std::vector<CDateKey>& keys) {
        QStringList stems;
        for (const CDateKey& k : keys) stems << k.Stem();
        return stems.isEmpty() ? QStringLiteral("none") : stems.join(u' ');
    };
    QString text = QStringLiteral("repaired %1 into %2: %3 records rescued, %4 damaged records "
                                  "left out, %5 of %6 blocks unreadable\n")
                       .arg(path, target)
                       .arg(report.recordsRecovered)
                       .arg(report.recordsDamaged)
                       .arg(report.unreadableBlocks)
                       .arg(report.blocks);
    text += QStringLiteral("lost: %1\n").arg(dates(report.lostDates));
    text += QStringLiteral("partly lost: %1\n").arg(dates(report.partlyLostDates));
    // When the header had to be rebuilt, the new store has a new store's settings and no password,
    // and the report says so.
    if (report.headerRebuilt)
        text += QStringLiteral("the store header was unreadable: %1 has a new store's settings "
                               "and no password\n").arg(target);
    Out(out, text);
    // Exits with 0 even when records were lost; the lines above say which.
    return CCliCommands::kExitOk;
}
