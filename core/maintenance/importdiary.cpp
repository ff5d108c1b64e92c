#include "core/maintenance/importdiary.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <new>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"

using namespace StoreFormat;

namespace {

constexpr QDir::Filters kFiles = QDir::Files | QDir::Hidden;
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;

// Whether the store said, since `mark`, that it cannot grow: then every later write fails
// the same way and going on would only repeat the message.
bool StoreCannotGrow(const CExportImportPort& port, std::size_t mark) {
    return port.ShownSince(mark, {StrId::DiskFull, StrId::StoreTooLarge});
}

enum class ERead { Ok, Unreadable, TooLarge };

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
    if (size != 0 && !file->ReadAt(0, bytes.data(), std::size_t(size)).Ok())
        return ERead::Unreadable;
    return ERead::Ok;
}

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

}  // namespace

std::vector<CImportDiary::SSource> CImportDiary::TextFiles(const QString& folder) {
    std::vector<SSource> out;
    if (folder.isEmpty()) return out;  // not the current folder
    for (const QFileInfo& fi : QDir(folder).entryInfoList(kFiles, QDir::Name)) {
        const QString name = fi.fileName();
        CDateKey key;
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
    CExportImportPort watch(store, 0);
    SEntryContent content;
    content.entry.title = title.left(CEntryRecord::kTitleUnits);
    content.entry.weather = weather.left(20);  // of which the entry record keeps 10
    content.plainText = body;
    const std::size_t mark = watch.Mark();
    if (store.SaveEntry(key, content)) return true;
    if (!watch.ShownSince(mark, {StrId::CompressFailed, StrId::SaveOutOfMemory}))
        watch.Warn(StrId::DiskWriteFailed);
    return false;
}

EExportImportResult CImportDiary::ImportDiary(CDiaryStore& store, const SImportOptions& o,
                                              SImportStats* stats) {
    SImportStats local;
    SImportStats& s = stats ? *stats : local;
    s = {};
    CExportImportPort port(store, StrId::Importing);
    if (!store.IsOpen() || store.IsReadOnly()) {
        port.Warn(StrId::DiskWriteFailed);
        return EExportImportResult::Failed;
    }
    const std::vector<SSource> texts = TextFiles(o.folder);
    const std::vector<std::vector<SSource>> dates = AttachmentFiles(o.folder);
    std::uint64_t total = texts.size();
    for (const auto& files : dates) total += files.size();
    std::uint64_t done = 0;
    CTextEntryFile format(o.encoding);
    port.Begin();

    for (const SSource& text : texts) {
        QByteArray bytes;
        switch (ReadWholeFile(store.FileSystem(), text.path, o.maxTextFileBytes, bytes)) {
            case ERead::TooLarge:
                port.Warn(StrId::OutOfMemory);
                return EExportImportResult::Failed;
            case ERead::Unreadable:
                ++s.unreadable;
                break;
            case ERead::Ok: {
                const CTextEntryFile::SContent c = format.Decode(bytes);
                bytes = QByteArray();
                const std::size_t mark = port.Mark();
                if (ImportEntry(store, text.key, c.title, c.weather, c.body)) {
                    ++s.entries;
                } else {
                    ++s.failedEntries;
                    if (StoreCannotGrow(port, mark)) return EExportImportResult::Failed;
                }
                break;
            }
        }
        if (port.Step(++done, total)) {
            port.ReportCancelled();
            return EExportImportResult::Cancelled;
        }
    }

    for (const std::vector<SSource>& files : dates) {
        bool fullShown = false;
        for (const SSource& file : files) {
            std::size_t count = 0;
            const std::uint32_t number = NextAttachmentNumber(store, file.key, count);
            if (store.FindAttachmentByName(file.key, file.name)) {
                ++s.alreadyAttached;
            } else if (count >= kMaxAttachmentsPerDate) {
                if (!fullShown) port.Warn(StrId::TooManyAttachments);
                fullShown = true;
                ++s.refusedFiles;
            } else {
                const std::size_t mark = port.Mark();
                if (store.AddAttachment(file.path, file.key, number)) {
                    ++s.attachments;
                } else {
                    ++s.refusedFiles;
                    if (StoreCannotGrow(port, mark)) return EExportImportResult::Failed;
                }
            }
            if (port.Step(++done, total)) {
                port.ReportCancelled();
                return EExportImportResult::Cancelled;
            }
        }
    }
    return EExportImportResult::Done;
}

EExportImportCommand CImportDiary::RunImport(CDiaryStore& store, SImportOptions o,
                                             SImportStats* stats) {
    CUiPort& ui = store.Ui();
    o.folder = o.folder.trimmed();
    const std::uint64_t texts = CountImportTexts(o.folder);
    const std::uint64_t files = CountImportFiles(o.folder);
    if (texts == 0 && files == 0) {
        ui.Warn(StrId::ImportNothing);
        return EExportImportCommand::NothingToDo;
    }
    const QString what = CStringTable::Format(StrId::EntryDayCount, {qulonglong(texts)}) +
                         CStringTable::Format(StrId::AttachmentCount, {qulonglong(files)});
    if (ui.AskYesNo(StrId::AskImport, {what}, false) != CUiPort::EAnswer::Yes)
        return EExportImportCommand::Declined;
    switch (ImportDiary(store, o, stats)) {
        case EExportImportResult::Done:
            ui.ShowMessage(StrId::ImportDone, {}, CUiPort::EIcon::Information);
            return EExportImportCommand::Done;
        case EExportImportResult::Cancelled:
            return EExportImportCommand::Cancelled;
        case EExportImportResult::Failed:
            break;
    }
    // The cause was shown already; the string table has no text for the failure as a whole.
    return EExportImportCommand::Failed;
}
