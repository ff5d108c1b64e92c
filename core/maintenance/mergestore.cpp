/*
 * Merges the records of a source store file into a destination store and, when asked, frees the
 * merged records in the source. RunMerge closes the program's open store, copies its file, runs
 * Merge on that copy, renames the copy over the store file, and only then empties the source and
 * reopens the store. Merge opens and checks the source (OpenSource), asks the user, opens the
 * destination, settles the password and, in takeover mode, the settings, then runs RunPasses,
 * which hands each chosen record to MergeRecord and CopyRecord. The members m_source, m_copied,
 * m_readFailed and m_report carry state between these steps. EmptySource frees exactly the
 * positions listed in m_copied.
 */
#include "core/maintenance/mergestore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/uiloan.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

// MergeRecord returns this when no message should be shown; RunPasses then fails without a warning
// of its own.
constexpr int kFailSilently = -1;
constexpr int kMinimumYear = 1900;
// The title of a one-block entry record written by an older version: bytes 24-63.
constexpr int kLegacyTitleOffset = 24;
constexpr int kLegacyTitleBytes = 40;
// The write test in the source folder when the source is to be emptied.
constexpr char kWriteTestName[] = "$zqtemp$";

// "1234567" -> "1,234,567".
QString Thousands(std::uint64_t n) {
    QString digits = QString::number(n);
    // Inserting from the right keeps the lower indices valid: for "1234567", i=4 gives "1234,567",
    // i=1 gives "1,234,567", and i=-2 ends the loop; three digits or fewer are returned unchanged.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

// Whether two paths name the same file: symbolic links and ".." resolved. Case counts,
// as it does in the file system.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    const QString ca = fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a path not yet created is
    // compared by its cleaned absolute form instead.
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Copies `from` to `to` (created or truncated, held exclusively, given the permissions of
// `from`) file to file, in the kernel where it can, and syncs it.
bool CopyStoreFile(CFileSystem& fs, const QString& from, const QString& to) {
    EIoError err = EIoError::Ok;
    auto in = fs.Open(from, CFileSystem::EOpenMode::ReadOnly, &err);
    if (!in) return false;
    auto out = fs.OpenExclusive(to, CFileSystem::EOpenMode::CreateTruncate, &err);
    // The copy takes the source's permissions, so after the rename in RunMerge the store file
    // keeps the permissions it had.
    if (!out || !QFile::setPermissions(to, QFile::permissions(from))) return false;
    const std::uint64_t length = in->Length();
    // An empty source is not copied. The length check below confirms that every byte arrived
    // before the sync is trusted as success.
    if (length > 0 && !out->CopyRangeFrom(*in, 0, 0, length).Ok()) return false;
    return out->Length() == length && out->Sync() == EIoError::Ok;
}

// The passes, in their order.
constexpr std::uint8_t kPassKinds[] = {kEntry,      kPlainText,  kRichText,
                                       kStickyNote, kAttachment, kThumbnail};

}  // namespace

CMergeStore::CMergeStore(CUiPort& ui, CFileSystem& fs, const QByteArray& storeKey)
    : m_ui(ui), m_fs(fs), m_key(storeKey) {}

// Closing here also covers a merge abandoned on any early return.
CMergeStore::~CMergeStore() { CloseSource(); }

QString CMergeStore::SourcePathFor(const QString& sourceFolder) {
    return QDir(sourceFolder).filePath(QStringLiteral("LumVan42.dat"));
}

QString CMergeStore::SafetyCopyPathFor(const QString& storePath) {
    QString path = storePath;
    // "diary.DAT" becomes "diary.mtemp" (case ignored), and "diary" becomes "diary.mtemp".
    if (path.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) path.chop(4);
    return path + QStringLiteral(".mtemp");
}

bool CMergeStore::IsMergeableDate(const CDateKey& key) {
    const int y = key.year();
    const int m = key.month();
    const int d = key.day();
    if (y < kMinimumYear || y > 9999 || m < 1 || m > 12) return false;
    // Day 0 is taken as it stands; any other day must exist in that month, so day 31 of a 30-day
    // month is refused.
    return d == 0 || QDate::isValid(y, m, d);
}

void CMergeStore::CloseSource() {
    if (m_source) m_source->CloseStore();
    m_source.reset();
}

// ---- The merge -----------------------------------------------------------------------

EMaintenanceResult CMergeStore::MergeStore(const QString& destinationPath,
                                           const QString& sourceFolder, bool deleteFromSource,
                                           EMergeMode mode, const QString& openStorePath) {
    // With emptySourceNow true, the source is emptied inside Merge as soon as the destination is
    // synced and closed.
    return Merge(destinationPath, sourceFolder, deleteFromSource, mode, openStorePath, true);
}

EMaintenanceResult CMergeStore::Merge(const QString& destinationPath, const QString& sourceFolder,
                                      bool deleteFromSource, EMergeMode mode,
                                      const QString& openStorePath, bool emptySourceNow) {
    m_report = SMergeReport();
    m_copied.clear();
    // Runs on every return. The source stays open only in one case: Done, delete from source, and
    // emptying deferred (RunMerge). There, EmptySource is called later, after the rename. In every
    // other case the source is emptied when that is due and then closed.
    auto done = [&](EMaintenanceResult r) {
        m_report.result = r;
        if (r != EMaintenanceResult::Done || !deleteFromSource || emptySourceNow) {
            if (r == EMaintenanceResult::Done && deleteFromSource)
                m_report.sourceEmptied = EmptySource();
            CloseSource();
        }
        return r;
    };

    const QString sourcePath = SourcePathFor(sourceFolder);
    if (const EMaintenanceResult r =
            OpenSource(sourcePath, openStorePath, destinationPath, deleteFromSource);
        r != EMaintenanceResult::Done)
        return done(r);
    // Checked after the source is open, so a missing or damaged source is reported first.
    if (deleteFromSource && !SourceFolderWritable(sourceFolder)) {
        m_ui.Warn(StrId::MergeSourceReadOnly);
        return done(EMaintenanceResult::Failed);
    }

    // Indexed by record kind; the sum below decides whether the source holds anything worth
    // merging.
    std::array<std::uint64_t, 8> counts{};
    if (!m_source->CountRecords(QString(), QString(), counts))
        return done(EMaintenanceResult::Failed);
    if (counts[kEntry] + counts[kPlainText] + counts[kStickyNote] + counts[kAttachment] +
            counts[kThumbnail] ==
        0) {
        m_ui.Warn(StrId::MergeSourceEmpty);
        return done(EMaintenanceResult::Failed);
    }
    // Only a plain merge asks first; a takeover goes ahead without a question.
    if (mode == EMergeMode::Merge) {
        const QString attachments =
            counts[kAttachment] == 0 ? QString()
                                     : CStringTable::Format(StrId::MergeAttachmentCountLine,
                                                            {Thousands(counts[kAttachment])});
        // The attachment line is empty when the source has no attachments, so the question then
        // leaves it out. No is the default answer.
        if (m_ui.AskYesNo(StrId::AskMerge, {Thousands(counts[kPlainText]), attachments},
                          false) != CUiPort::EAnswer::Yes)
            return done(EMaintenanceResult::Cancelled);
    }

    CDiaryStore destination(&m_ui, &m_fs);
    destination.SetStoreKey(m_key);
    // A destination that cannot be opened for writing fails without a warning from here.
    if (destination.OpenStore(destinationPath) != CDiaryStore::kOpened || destination.IsReadOnly())
        return done(EMaintenanceResult::Failed);
    // A copy counts only once it is synced and renamed over the store: its writes need no
    // order against a power cut, and syncing each would slow a large merge down.
    destination.SetOrderedWrites(!m_destinationIsCopy);
    if (!destination.ValidateStore()) {
        m_ui.Warn(StrId::StoreInvalid);
        return done(EMaintenanceResult::Failed);
    }
    const QString sourcePassword = m_source->GetPassword();
    // No prompt when the source has no password or shares the destination's password.
    if (!sourcePassword.isEmpty() && sourcePassword != destination.GetPassword() &&
        !AskSourcePassword(sourcePassword))
        return done(EMaintenanceResult::Failed);
    if (mode == EMergeMode::Takeover && !AdoptSettings(destination))
        return done(EMaintenanceResult::Failed);

    // Thousands of records in a row: the store grows ahead instead of once a record, and
    // gives back what it did not use.
    destination.BeginBulkWrite();
    const EMaintenanceResult passes = RunPasses(destination);
    // EndBulkWrite runs even after failed or cancelled passes, so space grown ahead is given back.
    // The result of the passes still takes precedence over its failure.
    const bool ended = destination.EndBulkWrite();
    if (passes != EMaintenanceResult::Done) return done(passes);
    if (!ended) {
        m_ui.Warn(StrId::StoreWriteFailed);
        return done(EMaintenanceResult::Failed);
    }
    // The merge is complete only once it is on the disk; the source is emptied after that.
    const bool synced = destination.Sync();
    destination.CloseStore();
    return done(synced ? EMaintenanceResult::Done : EMaintenanceResult::Failed);
}

EMaintenanceResult CMergeStore::OpenSource(const QString& sourcePath, const QString& openStorePath,
                                           const QString& destinationPath, bool deleteFromSource) {
    // In RunMerge the destination is the copy and openStorePath is the real store, so both are
    // checked against the source.
    const QString own = openStorePath.isEmpty() ? destinationPath : openStorePath;
    if (SameFile(sourcePath, own) || SameFile(sourcePath, destinationPath)) {
        m_ui.Warn(StrId::MergeIntoItself);
        return EMaintenanceResult::Failed;
    }
    const SFileStatus status = m_fs.Status(sourcePath);
    if (!status.exists || status.isFolder) {
        m_ui.Warn(StrId::MergeSourceMissing);
        return EMaintenanceResult::Failed;
    }
    m_source = std::make_unique<CDiaryStore>(&m_ui, &m_fs);
    m_source->SetStoreKey(m_key);
    if (m_source->OpenStore(sourcePath, !deleteFromSource) != CDiaryStore::kOpened ||
        !m_source->ValidateStore()) {
        m_ui.Warn(StrId::StoreInvalid);
        return EMaintenanceResult::Failed;
    }
    if (deleteFromSource && (m_source->IsReadOnly() || (status.attributes & 0x01))) {
        m_ui.Warn(StrId::MergeSourceReadOnly);
        return EMaintenanceResult::Failed;
    }
    return EMaintenanceResult::Done;
}

bool CMergeStore::SourceFolderWritable(const QString& sourceFolder) {
    // A file made and removed at once: the folder must take new files for the source to be
    // changed safely.
    const QString probe = QDir(sourceFolder).filePath(QLatin1String(kWriteTestName));
    EIoError err = EIoError::Ok;
    // CreateNew fails with Exists when the probe name is already present; that case gets one retry
    // after removing the file.
    auto file = m_fs.Open(probe, CFileSystem::EOpenMode::CreateNew, &err);
    if (!file && err == EIoError::Exists) {
        // Left behind by an interrupted test: ours to remove.
        (void)m_fs.Remove(probe);
        file = m_fs.Open(probe, CFileSystem::EOpenMode::CreateNew, &err);
    }
    if (!file) return false;
    // The handle is closed before the probe is removed.
    file.reset();
    return m_fs.Remove(probe) == EIoError::Ok;
}

bool CMergeStore::AskSourcePassword(const QString& sourcePassword) {
    m_ui.ShowMessage(StrId::MergeSourcePassword, {}, CUiPort::EIcon::Information);
    // A cancelled prompt (no value) stops at once; each wrong entry warns, and after three the
    // merge fails.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::optional<QString> typed = m_ui.AskPassword(StrId::MergeSourcePassword, sourcePassword);
        if (!typed) return false;
        if (*typed == sourcePassword) return true;
        m_ui.Warn(StrId::WrongPassword);
    }
    return false;
}

bool CMergeStore::AdoptSettings(CDiaryStore& destination) {
    // The cached header is edited in memory and written whole, so every byte outside the copied
    // ranges stays the destination's own.
    QByteArray header = destination.CachedHeader();
    const QByteArray& source = m_source->CachedHeader();
    // Bytes 49-55: plain-text mode, entry without Enter, shrink pictures, largest side.
    constexpr int first = Header::kPlainTextMode;
    // The +4 covers the 32-bit largest-side field, so the range runs from the plain-text byte to
    // the end of that field.
    constexpr int end = Header::kMaxPictureSide + 4;
    std::memcpy(header.data() + first, source.constData() + first, std::size_t(end - first));
    const bool withPassword = !m_source->GetPassword().isEmpty();
    // Without a source password, the destination keeps its own password bytes.
    if (withPassword)
        std::memcpy(header.data() + Header::kPassword, source.constData() + Header::kPassword,
                    Header::kPasswordSize);
    if (!destination.WriteStoreHeader(header)) return false;
    SStoreWideSettings settings;
    const auto* b = reinterpret_cast<const std::uint8_t*>(source.constData());
    settings.plainTextMode = b[Header::kPlainTextMode];
    // Only the value 1 counts as on.
    settings.passwordWithoutEnter = b[Header::kPasswordNoEnter] == 1;
    settings.shrinkPictures = b[Header::kShrinkPictures] == 1;
    settings.maxPictureSide = Get32(b + Header::kMaxPictureSide);
    m_report.adoptedSettings = settings;
    m_report.passwordAdopted = withPassword;
    return true;
}

// A reader sees the first record of a kind and key. Attachments and thumbnails are also told apart
// by number, so for them the first block in the key's list carrying the same number decides. A
// number not found gives false.
bool CMergeStore::IsFirstOfItsKey(std::uint64_t position, const SIndexEntry& e) const {
    const CRecordIndex& index = m_source->Index();
    if (e.kind != kAttachment && e.kind != kThumbnail)
        return index.First(e.kind, e.key) == position;
    const auto* blocks = index.Find(e.kind, e.key);
    if (!blocks) return false;
    for (std::uint64_t p : *blocks)
        if (index.At(p)->number == e.number) return p == position;
    return false;
}

EMaintenanceResult CMergeStore::RunPasses(CDiaryStore& destination) {
    const CRecordIndex& index = m_source->Index();
    // Counted with the same filter as the passes, including duplicates, because each of them also
    // advances the progress below.
    std::uint64_t work = 0;
    for (const auto& [position, e] : index.Records())
        if (position != 0 &&
            std::find(std::begin(kPassKinds), std::end(kPassKinds), e.kind) !=
                std::end(kPassKinds) &&
            IsMergeableDate(e.key))
            ++work;
    std::uint64_t handled = 0;
    m_ui.ProgressOpen(StrId::Merging);
    // Kinds go in kPassKinds order, so each entry is in the destination before its text records,
    // which MergeRecord refuses without one.
    for (std::uint8_t kind : kPassKinds) {
        for (const auto& [position, e] : index.Records()) {
            // Position 0 is the store header and is never merged.
            if (position == 0 || e.kind != kind || !IsMergeableDate(e.key)) continue;
            if (IsFirstOfItsKey(position, e)) {
                const int message = MergeRecord(destination, position, e);
                if (message != 0) {
                    m_ui.ProgressClose();
                    if (message != kFailSilently) m_ui.Warn(message);
                    return EMaintenanceResult::Failed;
                }
            }
            ++handled;
            // max(work, 1) avoids dividing by zero; a true return means the user cancelled.
            if (m_ui.ProgressPump(int(handled * 100 / std::max<std::uint64_t>(work, 1)))) {
                m_ui.ProgressClose();
                m_ui.ShowMessage(StrId::Cancelled, {}, CUiPort::EIcon::Information);
                return EMaintenanceResult::Cancelled;
            }
        }
    }
    m_ui.ProgressClose();
    return EMaintenanceResult::Done;
}

int CMergeStore::MergeRecord(CDiaryStore& destination, std::uint64_t position,
                             const SIndexEntry& e) {
    const CRecordIndex& dest = destination.Index();
    const CDateKey& key = e.key;
    // Frees the destination's first record of this kind and key until none is left, so duplicates
    // go too.
    auto freeAll = [&](std::uint8_t kind) {
        while (const std::uint64_t old = dest.First(kind, key))
            if (!destination.FreeRecord(old)) return false;
        return true;
    };
    switch (e.kind) {
        case kEntry:
            // The day's title, weather, colours and bodies are replaced as a whole; its
            // sticky note and attachments stay unless the source has its own.
            if (dest.First(kEntry, key) != 0 && !destination.DeleteDay(key, false, false))
                return kFailSilently;
            break;
        case kPlainText:
        case kRichText:
            // The entry pass has already run, so a text record with no entry for its date is
            // damage in the source.
            if (dest.First(kEntry, key) == 0) return StrId::StoreInvalid;
            if (!freeAll(e.kind)) return kFailSilently;
            break;
        case kStickyNote:
            if (!freeAll(kStickyNote)) return kFailSilently;
            break;
        case kAttachment:
            // Repeats until no attachment with this number is left, removing duplicates as well.
            while (destination.FindAttachment(key, e.number) != 0)
                if (!destination.DeleteAttachment(key, e.number)) return kFailSilently;
            break;
        case kThumbnail:
            // A thumbnail belongs to an attachment; one without its attachment in the source
            // would end up beside another picture.
            if (m_source->FindAttachment(key, e.number) == 0) return 0;
            while (const std::uint64_t old = destination.FindThumbnail(key, e.number))
                if (!destination.FreeRecord(old)) return kFailSilently;
            break;
        default:
            return 0;
    }
    int message = 0;
    // An allocation failure while copying becomes the out-of-memory message rather than an
    // exception leaving the passes.
    try {
        if (!CopyRecord(destination, position, e)) message = kFailSilently;
    } catch (const std::bad_alloc&) {
        message = StrId::OutOfMemory;
    }
    // A failed read of the source gets its own message; a failed write stays silent.
    if (message == kFailSilently && m_readFailed) message = StrId::FileReadFailed;
    if (message != 0) return message;
    // Only records actually written are listed, so EmptySource frees nothing that did not reach
    // the destination.
    m_copied.push_back(position);
    ++m_report.merged[e.kind];
    return 0;
}

bool CMergeStore::CopyRecord(CDiaryStore& destination, std::uint64_t position,
                             const SIndexEntry& e) {
    // Reset for each record, so the flag always describes the latest copy.
    m_readFailed = false;
    SRecordHeader h;
    h.kind = e.kind;
    h.key = e.key;
    h.length = e.length;
    if (e.kind == kEntry && e.length == 1) {
        // A one-block entry of an older version is written in the two-block form: its
        // 20-unit title moves to the title block.
        QByteArray block;
        if (!m_source->ReadBlocks(position, 1, block)) {
            m_readFailed = true;
            return false;
        }
        QByteArray image(qsizetype(2 * kBlockSize), '\0');
        std::memcpy(image.data(), block.constData(), kBlockSize);
        // Block 0 keeps everything except bytes 24-63, which are cleared. Those 40 bytes go to the
        // start of block 1, and bytes 8-11, the record length, become 2.
        std::memset(image.data() + kLegacyTitleOffset, 0, kLegacyTitleBytes);
        std::memcpy(image.data() + kBlockSize, block.constData() + kLegacyTitleOffset,
                    kLegacyTitleBytes);
        Put32(Bytes(image) + 8, 2);
        return destination.WriteRecord(std::move(image));
    }
    // The same key: the record moves as it stands, file to file, without deciphering.
    if (destination.StoreKey() == m_source->StoreKey())
        return destination.CopyRawRecord(*m_source, position, h, e.number);
    QByteArray record;
    if (!m_source->ReadBlocks(position, e.length, record)) {
        m_readFailed = true;
        return false;
    }
    return destination.WriteRecord(std::move(record));
}

bool CMergeStore::EmptySource() {
    if (!m_source || !m_source->IsOpen()) return false;
    bool ok = true;
    // Stops at the first failed free; the sync below still runs, so what was freed up to that
    // point is kept.
    for (std::uint64_t position : m_copied) {
        if (!m_source->FreeRecord(position)) {
            ok = false;
            break;
        }
    }
    // Sync is called first, so it runs even when a free failed.
    ok = m_source->Sync() && ok;
    if (!ok) m_ui.Warn(StrId::StoreWriteFailed);
    return ok;
}

// ---- The runner around the open store -------------------------------------------------

bool CMergeStore::RunMerge(CDiaryStore& store, const QString& sourceFolder, bool deleteFromSource,
                           EMergeMode mode, CUiPort& ui, SMergeReport* report) {
    // The store's messages go to `ui` until this function returns.
    const CUiLoan loan(store, ui);
    SMergeReport failed;
    // Early returns leave the caller a report that says failed.
    if (report) *report = failed;
    if (!store.IsOpen() || store.IsReadOnly()) return false;
    const QString storePath = store.Path();
    CFileSystem& fs = store.FileSystem();
    const QString copy = SafetyCopyPathFor(storePath);

    // The store stays closed while its copy is merged; every path below opens it again.
    store.CloseStore();
    if (!CopyStoreFile(fs, storePath, copy)) {
        (void)fs.Remove(copy);
        ui.Warn(StrId::StoreWriteFailed);
        (void)store.OpenStore(storePath);
        return false;
    }
    CMergeStore merge(ui, fs, store.StoreKey());
    // The copy becomes the store only by the rename, so its writes need no ordering.
    merge.m_destinationIsCopy = true;
    EMaintenanceResult result = merge.Merge(copy, sourceFolder, deleteFromSource, mode, storePath,
                                            /*emptySourceNow=*/false);
    // If the rename fails, the store file is unchanged and the source untouched; the merge is
    // dropped.
    if (result == EMaintenanceResult::Done && fs.Rename(copy, storePath) != EIoError::Ok) {
        // The store file stays as it was; the merge is discarded, the source untouched.
        ui.Warn(StrId::StoreWriteFailed);
        result = EMaintenanceResult::Failed;
        merge.m_report.result = result;
    }
    if (result == EMaintenanceResult::Done) {
        (void)fs.SyncFolder(QFileInfo(storePath).absolutePath());
        if (deleteFromSource) merge.m_report.sourceEmptied = merge.EmptySource();
    } else {
        (void)fs.Remove(copy);
    }
    merge.CloseSource();
    (void)store.OpenStore(storePath);
    // Carries out the counts, settings, and the emptying result of the merge run on the copy.
    if (report) *report = merge.m_report;
    return result == EMaintenanceResult::Done;
}
