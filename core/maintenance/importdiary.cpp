/*
 * Imports a folder written by export. It lists date-named text files and date-named subfolders,
 * then runs one pipeline job per file, text files first: loading and delivery follow job order,
 * while decoding, packing and enciphering run on workers. Delivery saves each packed entry or
 * attachment through the store, counts outcomes in SImportStats, and stops the run when the store
 * reports it cannot grow or the user cancels. One CExportImportPort wraps the store's port for the
 * whole run, so progress, messages and the list of shown ids used to classify failures share one
 * place.
 */
#include "core/maintenance/importdiary.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/blowfishcipher.h"
#include "core/store/bulkpipeline.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"

using namespace StoreFormat;

namespace {

// Hidden files and folders are included, and "." and ".." are excluded, so a subfolder scan never
// revisits the folder itself or its parent.
constexpr QDir::Filters kFiles = QDir::Files | QDir::Hidden;
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;

// Whether the store said, since `mark`, that it cannot grow: then every later write fails
// the same way and going on would only repeat the message.
bool StoreCannotGrow(const CExportImportPort& port, std::size_t mark) {
    return port.ShownSince(mark, {StrId::DiskFull, StrId::StoreTooLarge});
}

enum class ERead { Ok, Unreadable, TooLarge };

// TooLarge covers a size over limit, a size over half the largest qsizetype, and a failed
// allocation, so a huge file is refused instead of letting bad_alloc escape.
ERead ReadWholeFile(CFileSystem& fs, const QString& path, std::uint64_t limit, QByteArray& bytes) {
    EIoError err = EIoError::Ok;
    auto file = fs.Open(path, CFileSystem::EOpenMode::ReadOnly, &err);
    if (!file) return ERead::Unreadable;
    const std::uint64_t size = file->Length();
    if (size > limit || size > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2))
        return ERead::TooLarge;
    try {
        bytes.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        return ERead::TooLarge;
    }
    // An empty file skips the read and stays Ok with empty bytes.
    if (size != 0 && !file->ReadAt(0, bytes.data(), std::size_t(size)).Ok())
        return ERead::Unreadable;
    return ERead::Ok;
}

// The new number is one above the highest stored number for the date, not the count, so gaps are
// never filled: numbers 1, 2 and 5 give 6 with count 3.
std::uint32_t NextAttachmentNumber(const CDiaryStore& store, const CDateKey& key,
                                   std::size_t& count) {
    std::uint32_t highest = 0;
    count = 0;
    if (const auto* blocks = store.Index().Find(kAttachment, key)) {
        count = blocks->size();
        for (const std::uint64_t pos : *blocks)
            highest = std::max(highest, store.Index().At(pos)->number);
    }
    return highest + 1;
}

// What an imported entry saves: title cut to 64 code units, weather to 20 (of which the
// entry record keeps 10), default title colours, the plain text.
SEntryContent EntryContent(const QString& title, const QString& weather, const QString& body) {
    SEntryContent content;
    content.entry.title = title.left(CEntryRecord::kTitleUnits);
    content.entry.weather = weather.left(20);
    content.plainText = body;
    return content;
}

}  // namespace

std::vector<CImportDiary::SSource> CImportDiary::TextFiles(const QString& folder) {
    std::vector<SSource> out;
    if (folder.isEmpty()) return out;  // not the current folder
    for (const QFileInfo& fi : QDir(folder).entryInfoList(kFiles, QDir::Name)) {
        const QString name = fi.fileName();
        CDateKey key;
        // A file is kept only if its name passes IsTextFileName and its name without the last four
        // characters parses as a date, which becomes its key; files come in name order.
        if (CTextEntryFile::IsTextFileName(name) &&
            CTextEntryFile::ParseDateName(QStringView(name).chopped(4), key))
            out.push_back({fi.filePath(), name, key});
    }
    return out;
}

std::vector<std::vector<CImportDiary::SSource>> CImportDiary::AttachmentFiles(
    const QString& folder) {
    std::vector<std::vector<SSource>> out;
    if (folder.isEmpty()) return out;
    // Only files directly inside each date folder are listed, not those in deeper folders, and a
    // folder without files adds no group.
    for (const QFileInfo& sub : QDir(folder).entryInfoList(kFolders, QDir::Name)) {
        CDateKey key;
        if (!CTextEntryFile::ParseDateName(sub.fileName(), key)) continue;
        std::vector<SSource> files;
        for (const QFileInfo& fi : QDir(sub.filePath()).entryInfoList(kFiles, QDir::Name))
            files.push_back({fi.filePath(), fi.fileName(), key});
        if (!files.empty()) out.push_back(std::move(files));
    }
    return out;
}

std::uint64_t CImportDiary::CountImportTexts(const QString& folder) {
    return TextFiles(folder).size();
}

std::uint64_t CImportDiary::CountImportFiles(const QString& folder) {
    std::uint64_t n = 0;
    for (const auto& files : AttachmentFiles(folder)) n += files.size();
    return n;
}

bool CImportDiary::ImportEntry(CDiaryStore& store, const CDateKey& key, const QString& title,
                               const QString& weather, const QString& body) {
    // A port with title 0 shows no progress but records messages, so a failure the store already
    // explained can be told apart from one that still needs DiskWriteFailed.
    CExportImportPort watch(store, 0);
    const std::size_t mark = watch.Mark();
    if (store.SaveEntry(key, EntryContent(title, weather, body))) return true;
    if (!watch.ShownSince(mark, {StrId::CompressFailed, StrId::SaveOutOfMemory}))
        watch.Warn(StrId::DiskWriteFailed);
    return false;
}

bool CImportDiary::ImportPackedEntry(CDiaryStore& store, const CDateKey& key,
                                     const CDiaryStore::SPackedEntry& packed) {
    CExportImportPort watch(store, 0);
    const std::size_t mark = watch.Mark();
    if (store.SavePackedEntry(key, packed)) return true;
    if (!watch.ShownSince(mark, {StrId::CompressFailed, StrId::SaveOutOfMemory}))
        watch.Warn(StrId::DiskWriteFailed);
    return false;
}

EExportImportResult CImportDiary::ImportDiary(CDiaryStore& store, const SImportOptions& o,
                                              SImportStats* stats) {
    // The stats are reset even when the caller passes its own, so they describe this run only.
    SImportStats local;
    SImportStats& s = stats ? *stats : local;
    s = {};
    CExportImportPort port(store, StrId::Importing);
    if (!store.IsOpen() || store.IsReadOnly()) {
        port.Warn(StrId::DiskWriteFailed);
        return EExportImportResult::Failed;
    }
    const std::vector<SSource> texts = TextFiles(o.folder);
    std::vector<SSource> files;  // by date folder, then by name
    std::vector<bool> firstOfFolder;
    // The folder groups are flattened into one list. firstOfFolder marks each group's first file,
    // so the once-per-folder warning about too many attachments can be shown again for the next
    // folder.
    for (std::vector<SSource>& dated : AttachmentFiles(o.folder)) {
        for (std::size_t i = 0; i < dated.size(); ++i) {
            files.push_back(std::move(dated[i]));
            firstOfFolder.push_back(i == 0);
        }
    }
    // Job numbers below texts.size() are text files and the rest are attachments: 3 texts and 2
    // files give jobs 0-2 and 3-4, with a total of 5.
    const std::uint64_t total = texts.size() + files.size();
    std::uint64_t done = 0;

    // One job per file, the text files first: read here in order, decoded, compressed and
    // enciphered on all cores, written here in order.
    CBlowfishCipher cipher;
    cipher.SetKey(store.StoreKey());
    const bool plainTextMode = store.GetPlainTextMode();
    CBulkPipeline pipeline(o.threads, o.windowBytes);
    // Each worker slot gets its own decoder, created on its first text job, indexed by the worker
    // number the pipeline passes.
    std::vector<std::unique_ptr<CTextEntryFile>> formats(pipeline.Workers());
    struct SText {
        ERead read = ERead::Unreadable;
        QByteArray bytes;
        CDiaryStore::SPackedEntry packed;
    };
    std::vector<SText> textJobs(texts.size());
    std::vector<CDiaryStore::SAttachSource> fileJobs(files.size());

    // A text that fails to read keeps no bytes, so its job reports a size of 0.
    auto load = [&](std::size_t job) -> std::uint64_t {
        if (job < texts.size()) {
            SText& t = textJobs[job];
            t.read = ReadWholeFile(store.FileSystem(), texts[job].path, o.maxTextFileBytes, t.bytes);
            if (t.read != ERead::Ok) t.bytes = QByteArray();
            return std::uint64_t(t.bytes.size());
        }
        CDiaryStore::SAttachSource& f = fileJobs[job - texts.size()];
        f = store.ReadAttachSource(files[job - texts.size()].path);
        return std::uint64_t(f.image.size());
    };
    auto work = [&](std::size_t job, unsigned worker) {
        if (job >= texts.size()) {
            CDiaryStore::PackAttachSource(fileJobs[job - texts.size()], cipher);
            return;
        }
        SText& t = textJobs[job];
        if (t.read != ERead::Ok) return;
        if (!formats[worker]) formats[worker] = std::make_unique<CTextEntryFile>(o.encoding);
        const CTextEntryFile::SContent c = formats[worker]->Decode(t.bytes);
        // The raw bytes are dropped once decoded, so only the packed records are held until
        // delivery.
        t.bytes = QByteArray();
        t.packed = CDiaryStore::PackEntry(texts[job].key, EntryContent(c.title, c.weather, c.body),
                                          plainTextMode, cipher);
    };

    EExportImportResult result = EExportImportResult::Done;
    bool fullShown = false;
    auto deliverText = [&](std::size_t job, bool failed) {
        SText t = std::move(textJobs[job]);
        textJobs[job] = {};
        // Returning false stops the run: a text too large to hold ends the import as failed, while
        // an unreadable text is only counted.
        switch (t.read) {
            case ERead::TooLarge:
                port.Warn(StrId::OutOfMemory);
                result = EExportImportResult::Failed;
                return false;
            case ERead::Unreadable:
                ++s.unreadable;
                break;
            case ERead::Ok: {
                const std::size_t mark = port.Mark();
                // A job whose packing failed is not saved: SaveOutOfMemory is shown and the entry
                // counts in failedEntries. The run goes on unless the store reported that it
                // cannot grow.
                const bool saved = failed ? false : ImportPackedEntry(store, texts[job].key, t.packed);
                if (failed) port.Warn(StrId::SaveOutOfMemory);
                if (saved) {
                    ++s.entries;
                } else {
                    ++s.failedEntries;
                    if (StoreCannotGrow(port, mark)) {
                        result = EExportImportResult::Failed;
                        return false;
                    }
                }
                break;
            }
        }
        return true;
    };
    auto deliverFile = [&](std::size_t i, bool failed) {
        CDiaryStore::SAttachSource source = std::move(fileJobs[i]);
        fileJobs[i] = {};
        const SSource& file = files[i];
        // fullShown is cleared at each folder's first file, so TooManyAttachments is shown at most
        // once per folder.
        if (firstOfFolder[i]) fullShown = false;
        std::size_t count = 0;
        const std::uint32_t number = NextAttachmentNumber(store, file.key, count);
        // A name the date already has is checked before the limit, so such a file counts as
        // alreadyAttached even on a full date.
        if (store.FindAttachmentByName(file.key, file.name)) {
            ++s.alreadyAttached;
        } else if (count >= kMaxAttachmentsPerDate) {
            if (!fullShown) port.Warn(StrId::TooManyAttachments);
            fullShown = true;
            ++s.refusedFiles;
        } else {
            const std::size_t mark = port.Mark();
            // Packing ran out of memory: attach it the store's own way.
            const bool added = failed ? store.AddAttachment(file.path, file.key, number)
                                      : store.AddPackedAttachment(std::move(source), file.key, number);
            if (added) {
                ++s.attachments;
            } else {
                ++s.refusedFiles;
                if (StoreCannotGrow(port, mark)) {
                    result = EExportImportResult::Failed;
                    return false;
                }
            }
        }
        return true;
    };
    // Each delivered job advances progress by one of total, and a stop from delivery or a cancel
    // makes deliver return false.
    auto deliver = [&](std::size_t job, bool failed) {
        const bool goOn = job < texts.size() ? deliverText(job, failed)
                                             : deliverFile(job - texts.size(), failed);
        if (!goOn) return false;
        return port.StepOrCancel(++done, total, result);
    };

    port.Begin();
    // Many records in a row: the store grows ahead instead of once a record, and one sync
    // at the end makes everything durable instead of one after every entry.
    store.BeginBulkWrite();
    (void)pipeline.Run(std::size_t(total), load, work, deliver);
    // EndBulkWrite runs even after a stop, so what was delivered is synced. Its failure is
    // reported only when nothing failed or was cancelled before.
    if (!store.EndBulkWrite() && result == EExportImportResult::Done) {
        port.Warn(StrId::DiskWriteFailed);
        result = EExportImportResult::Failed;
    }
    return result;
}

EExportImportCommand CImportDiary::RunImport(CDiaryStore& store, SImportOptions o,
                                             SImportStats* stats) {
    // Messages before and after the run go straight to the store's current port; ImportDiary puts
    // its own port in place only while it runs.
    CUiPort& ui = store.Ui();
    // The options are a copy, so the trimmed folder is what both the counts and ImportDiary use.
    o.folder = o.folder.trimmed();
    const std::uint64_t texts = CountImportTexts(o.folder);
    const std::uint64_t files = CountImportFiles(o.folder);
    if (texts == 0 && files == 0) {
        ui.Warn(StrId::ImportNothing);
        return EExportImportCommand::NothingToDo;
    }
    const QString what = CStringTable::Format(StrId::EntryDayCount, {qulonglong(texts)}) +
                         CStringTable::Format(StrId::AttachmentCount, {qulonglong(files)});
    // No is the default answer, so anything but an explicit Yes declines the import.
    if (ui.AskYesNo(StrId::AskImport, {what}, false) != CUiPort::EAnswer::Yes)
        return EExportImportCommand::Declined;
    switch (ImportDiary(store, o, stats)) {
        case EExportImportResult::Done:
            ui.ShowMessage(StrId::ImportDone, {}, CUiPort::EIcon::Information);
            return EExportImportCommand::Done;
        // A cancel has already shown Cancelled through the run's port, so nothing more is shown
        // here.
        case EExportImportResult::Cancelled:
            return EExportImportCommand::Cancelled;
        case EExportImportResult::Failed:
            break;
    }
    // The cause was shown already; the string table has no text for the failure as a whole.
    return EExportImportCommand::Failed;
}
