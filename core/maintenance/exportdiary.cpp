#include "core/maintenance/exportdiary.h"

#include <errno.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <set>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"

using namespace StoreFormat;

namespace {

// Room for the longest file name the file system takes (255 bytes) less the temporary
// suffix a file is first written under.
constexpr qsizetype kMaxNameBytes = 240;
const QString kPartSuffix = QStringLiteral(".lvpart");

// Writes `bytes` as the file `path` through a temporary file renamed over it, so that a
// failed write leaves neither a partial file nor a damaged older one.
EIoError WriteWholeFile(CFileSystem& fs, const QString& path, const QByteArray& bytes) {
    const QString temp = path + kPartSuffix;
    EIoError err = EIoError::Ok;
    auto file = fs.Open(temp, CFileSystem::EOpenMode::CreateTruncate, &err);
    if (!file) return err == EIoError::Ok ? EIoError::Other : err;
    SIoResult written;
    if (!bytes.isEmpty()) written = file->WriteAt(0, bytes.constData(), std::size_t(bytes.size()));
    file.reset();
    if (!written.Ok()) {
        (void)fs.Remove(temp);
        return written.error;
    }
    if (const EIoError r = fs.Rename(temp, path); r != EIoError::Ok) {
        (void)fs.Remove(temp);
        return r;
    }
    return EIoError::Ok;
}

// Makes sure `path` is a folder; the error when it is not and cannot be made one.
EIoError MakeFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return EIoError::Ok;
    const int err = errno;
    if (err == EEXIST && QFileInfo(path).isDir()) return EIoError::Ok;
    return err == ENOSPC || err == EDQUOT ? EIoError::DiskFull : EIoError::Other;
}

int WriteFailureMessage(EIoError err) {
    return err == EIoError::DiskFull ? StrId::DiskFull : StrId::FileWriteFailed;
}

// `base` + `number` + `suffix`, the base (then the suffix) shortened until the name fits.
QString FitName(QString base, const QString& number, QString suffix) {
    auto bytes = [&] { return QFile::encodeName(base + number + suffix).size(); };
    auto chopOne = [](QString& s) {
        const qsizetype n = s.size() >= 2 && s[s.size() - 1].isLowSurrogate() ? 2 : 1;
        s.chop(n);
    };
    while (bytes() > kMaxNameBytes && !base.isEmpty()) chopOne(base);
    while (bytes() > kMaxNameBytes && !suffix.isEmpty()) chopOne(suffix);
    return base + number + suffix;
}

void NoteUnreadable(SExportStats& s, const CDateKey& key) {
    const auto at = std::lower_bound(s.unreadable.begin(), s.unreadable.end(), key);
    if (at == s.unreadable.end() || !(*at == key)) s.unreadable.insert(at, key);
}

struct SWork {
    std::vector<std::uint64_t> entries;
    std::vector<std::uint64_t> attachments;
};

}  // namespace

int CExportDiary::CheckFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) return StrId::FolderNameRequired;
    if (!QFileInfo(folder).isDir()) return StrId::FolderNameInvalid;
    return 0;
}

std::map<std::uint32_t, QString> CExportDiary::AttachmentFileNames(
    std::vector<CAttachmentHeader> attachments) {
    std::stable_sort(
        attachments.begin(), attachments.end(),
        [](const CAttachmentHeader& a, const CAttachmentHeader& b) { return a.number < b.number; });
    std::map<std::uint32_t, QString> names;
    std::set<QString> taken;      // case-folded: folders may lie on a file system that ignores case
    std::map<QString, int> seen;  // stored name -> attachments of that name so far
    for (const CAttachmentHeader& h : attachments) {
        if (names.count(h.number)) continue;  // a damaged store's second record of a number
        const QString safe = CDiaryStore::SafeFileName(h.name);
        const QFileInfo info(safe);
        const QString suffix =
            info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        const QString base = safe.left(safe.size() - suffix.size());
        int n = ++seen[h.name];
        QString name = n > 1 ? FitName(base, QStringLiteral("(%1)").arg(n), suffix)
                             : FitName(base, QString(), suffix);
        while (taken.count(name.toCaseFolded())) {
            n = std::max(n, 1) + 1;
            name = FitName(base, QStringLiteral("(%1)").arg(n), suffix);
        }
        taken.insert(name.toCaseFolded());
        names[h.number] = name;
    }
    return names;
}

EExportImportResult CExportDiary::ExportDiary(CDiaryStore& store, const SExportOptions& o,
                                              SExportStats* stats) {
    SExportStats local;
    SExportStats& s = stats ? *stats : local;
    s = {};
    CExportImportPort port(store, StrId::Exporting);
    // Without an existing folder there is no place to write: never the current folder.
    if (const int message = CheckFolder(o.folder); message != 0) {
        port.Warn(message);
        return EExportImportResult::Failed;
    }

    SWork work;
    for (const auto& [pos, e] : store.Index().Records()) {
        if (pos == 0 || (e.kind != kEntry && e.kind != kAttachment)) continue;
        if (e.kind == kEntry ? !o.withBodies : !o.withAttachments) continue;
        if (!CDateKey::InRange(e.key.ToText(), o.fromKey, o.toKey)) continue;
        (e.kind == kEntry ? work.entries : work.attachments).push_back(pos);
    }
    const std::uint64_t total = work.entries.size() + work.attachments.size();
    std::uint64_t done = 0;
    const QDir folder(o.folder);
    CFileSystem& fs = store.FileSystem();
    CTextEntryFile format(o.encoding);
    port.Begin();

    for (const std::uint64_t pos : work.entries) {
        const CDateKey key = store.Index().At(pos)->key;
        if (key.IsValidDate()) {
            CEntryRecord entry;
            (void)store.ReadEntry(key, &entry);
            const std::optional<QString> body = store.ReadPlainText(key);
            if (!body && store.FindRecord(kPlainText, key) != 0) {
                // The body is there but does not read whole (StrId::DecompressFailed shown): a
                // file without it would pass for the entry, so the date is reported instead.
                NoteUnreadable(s, key);
            } else {
                const QByteArray bytes = format.Encode(key, entry.title, entry.weather, body);
                const EIoError err =
                    WriteWholeFile(fs, folder.filePath(CTextEntryFile::FileName(key)), bytes);
                if (err != EIoError::Ok) {
                    port.Warn(WriteFailureMessage(err));
                    return EExportImportResult::Failed;
                }
                ++s.texts;
            }
        } else {
            ++s.skippedBadKeys;
        }
        if (port.Step(++done, total)) {
            port.ReportCancelled();
            return EExportImportResult::Cancelled;
        }
    }

    std::map<CDateKey, std::map<std::uint32_t, QString>> names;  // by date, filled on first use
    std::set<CDateKey> folders;
    for (const std::uint64_t pos : work.attachments) {
        const SIndexEntry e = *store.Index().At(pos);
        if (e.key.IsValidDate()) {
            const QString dir = folder.filePath(e.key.Stem());
            if (!folders.count(e.key)) {
                if (const EIoError err = MakeFolder(dir); err != EIoError::Ok) {
                    port.Warn(WriteFailureMessage(err));
                    return EExportImportResult::Failed;
                }
                folders.insert(e.key);
            }
            auto dated = names.find(e.key);
            if (dated == names.end())
                dated =
                    names.emplace(e.key, AttachmentFileNames(store.ListAttachments(e.key))).first;
            // An attachment whose header could not be read has no name: it is broken.
            const auto named = dated->second.find(e.number);
            const std::size_t mark = port.Mark();
            if (named != dated->second.end() &&
                store.SaveAttachmentToFile(e.key, e.number, QDir(dir).filePath(named->second),
                                           true)) {
                ++s.attachments;
            } else if (port.ShownSince(mark, {StrId::DiskFull, StrId::FileWriteFailed})) {
                // The file could not be written: the store said why; going on cannot help.
                return EExportImportResult::Failed;
            } else {
                const QList<QVariant> date = {int(e.key.year()), int(e.key.month()),
                                              int(e.key.day())};
                if (port.AskYesNo(StrId::AskSkipBrokenFile, date, true) != CUiPort::EAnswer::Yes)
                    return EExportImportResult::Failed;
                ++s.skippedBroken;
                NoteUnreadable(s, e.key);
            }
        } else {
            ++s.skippedBadKeys;
        }
        if (port.Step(++done, total)) {
            port.ReportCancelled();
            return EExportImportResult::Cancelled;
        }
    }
    return EExportImportResult::Done;
}

EExportImportCommand CExportDiary::RunExport(CDiaryStore& store, const SExportOptions& o,
                                             SExportStats* stats) {
    CUiPort& ui = store.Ui();
    if (const int message = CheckFolder(o.folder); message != 0) {
        ui.Warn(message);
        return EExportImportCommand::Failed;
    }
    std::array<std::uint64_t, 8> counts{};
    if (!store.CountRecords(o.fromKey, o.toKey, counts)) {
        ui.Warn(StrId::ExportCannotOpen);
        return EExportImportCommand::Failed;
    }
    const std::uint64_t entries = o.withBodies ? counts[kEntry] : 0;
    const std::uint64_t attachments = o.withAttachments ? counts[kAttachment] : 0;
    if (entries == 0 && attachments == 0) {
        ui.Warn(StrId::ExportNothing);
        return EExportImportCommand::NothingToDo;
    }
    QString what;
    if (o.withBodies) what += CStringTable::Format(StrId::EntryDayCount, {qulonglong(entries)});
    if (o.withAttachments)
        what += CStringTable::Format(StrId::AttachmentCount, {qulonglong(attachments)});
    if (ui.AskYesNo(StrId::AskExport, {what}, false) != CUiPort::EAnswer::Yes)
        return EExportImportCommand::Declined;
    SExportStats local;
    SExportStats& s = stats ? *stats : local;
    switch (ExportDiary(store, o, &s)) {
        case EExportImportResult::Done:
            if (!s.unreadable.empty()) {
                QStringList dates;
                for (const CDateKey& key : s.unreadable) dates.append(key.Stem());
                ui.Warn(StrId::ExportEntriesUnreadable, {dates.join(u'\n')});
                return EExportImportCommand::Failed;
            }
            ui.ShowMessage(StrId::ExportDone, {}, CUiPort::EIcon::Information);
            return EExportImportCommand::Done;
        case EExportImportResult::Cancelled:
            return EExportImportCommand::Cancelled;
        case EExportImportResult::Failed:
            break;
    }
    ui.Warn(StrId::ExportFailed);
    return EExportImportCommand::Failed;
}
