#include "core/maintenance/exportdiary.h"

#include <errno.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/bulkrecordreader.h"
#include "core/store/diarystore.h"
#include "core/store/recordcontent.h"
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

// Records longer than this are not held in memory by the bulk pass: the store streams them.
constexpr std::uint64_t kMaxHeldRecordBytes = 2 * CDiaryStore::kMaxInMemoryAttachmentBytes;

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

namespace {

// What a worker made of one entry record: its text file's bytes, or why there is none.
struct SEntryOut {
    bool badKey = false;      // not a real date: no file
    bool unreadable = false;  // the body is there but does not read whole
    bool damaged = false;     // ... because it does not inflate (StrId::DecompressFailed)
    QByteArray bytes;
};

// The first attachment record of `key` with `number` (any number when 0), as the store's
// own lookup of an attachment finds it.
std::uint64_t AttachmentPosition(const CRecordIndex& index, const CDateKey& key,
                                 std::uint32_t number) {
    const auto* blocks = index.Find(kAttachment, key);
    if (!blocks) return 0;
    for (const std::uint64_t pos : *blocks)
        if (number == 0 || index.At(pos)->number == number) return pos;
    return 0;
}

}  // namespace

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
    const CRecordIndex& index = store.Index();
    for (const auto& [pos, e] : index.Records()) {
        if (pos == 0 || (e.kind != kEntry && e.kind != kAttachment)) continue;
        if (e.kind == kEntry ? !o.withBodies : !o.withAttachments) continue;
        if (!CDateKey::InRange(e.key.ToText(), o.fromKey, o.toKey)) continue;
        (e.kind == kEntry ? work.entries : work.attachments).push_back(pos);
    }
    const std::uint64_t total = work.entries.size() + work.attachments.size();
    const std::size_t entryJobs = work.entries.size();
    const QDir folder(o.folder);
    CFileSystem& fs = store.FileSystem();

    // One job per record, entries first, each naming the records it reads: an entry's own
    // record and its plain text; an attachment's whole record. The records are read in bulk,
    // deciphered and decoded on all cores, and written here in this order.
    std::vector<std::vector<SBulkSpan>> jobs(total);
    for (std::size_t i = 0; i < entryJobs; ++i) {
        const CDateKey key = index.At(work.entries[i])->key;
        if (!key.IsValidDate()) continue;
        if (const std::uint64_t e = index.First(kEntry, key); e != 0)
            jobs[i].push_back({e, std::min<std::uint64_t>(2, index.At(e)->length)});
        else
            jobs[i].push_back({});
        if (const std::uint64_t p = index.First(kPlainText, key); p != 0)
            jobs[i].push_back({p, index.At(p)->length});
    }
    for (std::size_t i = 0; i < work.attachments.size(); ++i) {
        const SIndexEntry& e = *index.At(work.attachments[i]);
        if (!e.key.IsValidDate()) continue;
        const std::uint64_t at = AttachmentPosition(index, e.key, e.number);
        // A record too long to be held in memory is streamed from the store when written.
        if (at != 0 && std::uint64_t(index.At(at)->length) * kBlockSize <= kMaxHeldRecordBytes)
            jobs[entryJobs + i].push_back({at, index.At(at)->length});
    }

    CBulkRecordReader reader(store, o.threads, o.windowBytes);
    std::vector<std::unique_ptr<CTextEntryFile>> formats(reader.Workers());
    std::vector<SEntryOut> entries(entryJobs);
    std::vector<std::optional<RecordContent::SAttachment>> attachments(work.attachments.size());

    auto decode = [&](std::size_t job, unsigned worker, std::vector<QByteArray>& records) {
        if (job < entryJobs) {
            SEntryOut& out = entries[job];
            if (records.empty()) {
                out.badKey = true;
                return;
            }
            CEntryRecord entry;
            if (!records[0].isEmpty() && !CEntryRecord::Decode(records[0], entry)) entry = {};
            std::optional<QString> body;
            if (records.size() > 1) {
                QString text;
                const RecordContent::EBody r =
                    records[1].isEmpty()
                        ? RecordContent::EBody::WrongKind
                        : RecordContent::PlainText(records[1], CDiaryStore::kMaxBodyBytes, text);
                if (r != RecordContent::EBody::Ok) {
                    // A file without the body would pass for the entry: the date is reported.
                    out.unreadable = true;
                    out.damaged = r == RecordContent::EBody::Damaged;
                    return;
                }
                body = std::move(text);
            }
            if (!formats[worker]) formats[worker] = std::make_unique<CTextEntryFile>(o.encoding);
            const CDateKey key = index.At(work.entries[job])->key;
            out.bytes = formats[worker]->Encode(key, entry.title, entry.weather, body);
            return;
        }
        if (!records.empty() && !records[0].isEmpty())
            attachments[job - entryJobs] = RecordContent::AttachmentData(
                records[0], CDiaryStore::kMaxInMemoryAttachmentBytes);
    };

    std::uint64_t done = 0;
    EExportImportResult result = EExportImportResult::Done;
    std::map<CDateKey, std::map<std::uint32_t, QString>> names;  // by date, filled on first use
    std::set<CDateKey> folders;

    auto writeEntry = [&](std::size_t job) {
        SEntryOut out = std::move(entries[job]);
        const CDateKey key = index.At(work.entries[job])->key;
        if (out.badKey) {
            ++s.skippedBadKeys;
        } else if (out.unreadable) {
            if (out.damaged) store.Ui().Warn(StrId::DecompressFailed);
            NoteUnreadable(s, key);
        } else {
            const EIoError err =
                WriteWholeFile(fs, folder.filePath(CTextEntryFile::FileName(key)), out.bytes);
            if (err != EIoError::Ok) {
                port.Warn(WriteFailureMessage(err));
                result = EExportImportResult::Failed;
                return false;
            }
            ++s.texts;
        }
        return true;
    };

    // An entry read record by record through the store (the bulk decode had no memory).
    std::unique_ptr<CTextEntryFile> format;
    auto writeEntryFromStore = [&](std::size_t job) {
        const CDateKey key = index.At(work.entries[job])->key;
        SEntryOut& out = entries[job];
        if (!key.IsValidDate()) {
            out.badKey = true;
            return writeEntry(job);
        }
        CEntryRecord entry;
        (void)store.ReadEntry(key, &entry);
        const std::optional<QString> body = store.ReadPlainText(key);
        if (!body && store.FindRecord(kPlainText, key) != 0) {
            out.unreadable = true;  // StrId::DecompressFailed shown by the store if it applies
            return writeEntry(job);
        }
        if (!format) format = std::make_unique<CTextEntryFile>(o.encoding);
        out.bytes = format->Encode(key, entry.title, entry.weather, body);
        return writeEntry(job);
    };

    auto writeAttachment = [&](std::size_t i) {
        const std::uint64_t pos = work.attachments[i];
        const SIndexEntry e = *index.At(pos);
        std::optional<RecordContent::SAttachment> content = std::move(attachments[i]);
        attachments[i].reset();
        if (!e.key.IsValidDate()) {
            ++s.skippedBadKeys;
            return true;
        }
        const QString dir = folder.filePath(e.key.Stem());
        if (!folders.count(e.key)) {
            if (const EIoError err = MakeFolder(dir); err != EIoError::Ok) {
                port.Warn(WriteFailureMessage(err));
                result = EExportImportResult::Failed;
                return false;
            }
            folders.insert(e.key);
        }
        auto dated = names.find(e.key);
        if (dated == names.end())
            dated = names.emplace(e.key, AttachmentFileNames(store.ListAttachments(e.key))).first;
        // An attachment whose header could not be read has no name: it is broken.
        const auto named = dated->second.find(e.number);
        const std::size_t mark = port.Mark();
        bool saved = false;
        if (named != dated->second.end()) {
            const QString path = QDir(dir).filePath(named->second);
            // Not read in the bulk pass (too long, or the read failed): the store streams it.
            saved = content ? store.SaveAttachmentContentToFile(e.key, *content, path)
                            : store.SaveAttachmentToFile(e.key, e.number, path, true);
        }
        if (saved) {
            ++s.attachments;
        } else if (port.ShownSince(mark, {StrId::DiskFull, StrId::FileWriteFailed})) {
            // The file could not be written: the store said why; going on cannot help.
            result = EExportImportResult::Failed;
            return false;
        } else {
            const QList<QVariant> date = {int(e.key.year()), int(e.key.month()), int(e.key.day())};
            if (port.AskYesNo(StrId::AskSkipBrokenFile, date, true) != CUiPort::EAnswer::Yes) {
                result = EExportImportResult::Failed;
                return false;
            }
            ++s.skippedBroken;
            NoteUnreadable(s, e.key);
        }
        return true;
    };

    auto deliver = [&](std::size_t job, bool failed) {
        bool goOn = true;
        if (failed) {
            // The worker ran out of memory: this one record the store's own way.
            if (job < entryJobs) {
                entries[job] = {};
                goOn = writeEntryFromStore(job);
            } else {
                attachments[job - entryJobs].reset();
                goOn = writeAttachment(job - entryJobs);
            }
        } else {
            goOn = job < entryJobs ? writeEntry(job) : writeAttachment(job - entryJobs);
        }
        if (!goOn) return false;
        return port.StepOrCancel(++done, total, result);
    };

    port.Begin();
    (void)reader.Run(jobs, decode, deliver);
    return result;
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
