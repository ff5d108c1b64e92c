#include "core/maintenance/storemaintenance.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <new>

#include "core/resources/stringids.h"
#include "core/store/attachmentheader.h"
#include "core/store/bulkrecordreader.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/storekey.h"
#include "core/store/streamcodec.h"
#include "core/store/temporarystore.h"
#include "core/store/uiloan.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

// Byte 72 of an attachment record: 1 when its data is a zlib stream; 80: the stored size.
constexpr int kCompressedFlag = 72;
constexpr int kStoredSize = 80;
constexpr int kRecordLength = 8;

int MessageFor(CTemporaryStore::EFailure failure) {
    switch (failure) {
        case CTemporaryStore::EFailure::Read:
            return StrId::FileReadFailed;
        case CTemporaryStore::EFailure::Memory:
            return StrId::OutOfMemory;
        default:
            break;
    }
    return StrId::StoreWriteFailed;
}

// Whether the attachment record at `position` is to be compressed by a rebuild: its data
// is stored as it is, its name asks for compression and its size fits its record. 0 when
// it is (or is copied as it stands: `compress` false), else the message to show.
int RebuildDecision(const CDiaryStore& store, std::uint64_t position, const SIndexEntry& e,
                    bool& compress) {
    compress = false;
    if (e.length < CAttachmentHeader::kFixedBlocks) return 0;
    QByteArray fixed;
    CAttachmentHeader h;
    if (!store.ReadBlocks(position, CAttachmentHeader::kFixedBlocks, fixed))
        return StrId::FileReadFailed;
    if (!CAttachmentHeader::Decode(fixed, h)) return 0;
    if (h.compressed || !CStoreMaintenance::ShouldCompress(h.name)) return 0;
    const std::uint64_t capacity =
        (std::uint64_t(e.length) - CAttachmentHeader::kFixedBlocks) * kBlockSize;
    // A record whose declared size runs past its blocks is damage a walk refuses: copied,
    // it would make the new store invalid; dropped, it would be lost without a word.
    if (h.size > capacity) return StrId::StoreInvalid;
    compress = true;
    return 0;
}

// The deciphered attachment `record` with its data compressed: header and name bytes stay
// exactly as they were; only length, flag and stored size change. 0 when done, else the
// message to show.
int CompressedImage(const QByteArray& record, QByteArray& image) {
    try {
        CAttachmentHeader h;
        if (!CAttachmentHeader::Decode(record.left(qsizetype(CAttachmentHeader::kDataOffset)), h))
            return StrId::FileReadFailed;
        image = record.left(qsizetype(CAttachmentHeader::kDataOffset));
        image.reserve(qsizetype(CAttachmentHeader::kDataOffset + h.size / 2 + 4096));
        if (!CStreamCodec::CompressAppend(record.constData() + CAttachmentHeader::kDataOffset,
                                          std::size_t(h.size), image))
            return StrId::CompressFailed;
        const std::uint64_t stored = std::uint64_t(image.size()) - CAttachmentHeader::kDataOffset;
        const std::uint64_t length = CAttachmentHeader::RecordBlocks(stored);
        if (length > 0xFFFFFFFFull) return StrId::StoreWriteFailed;
        auto* b = Bytes(image);
        Put32(b + kRecordLength, std::uint32_t(length));
        b[kCompressedFlag] = 1;
        Put64(b + kStoredSize, stored);
        image.resize(qsizetype(length * kBlockSize), '\0');
    } catch (const std::bad_alloc&) {
        return StrId::OutOfMemory;
    }
    return 0;
}

}  // namespace

bool CStoreMaintenance::ShouldCompress(const QString& name) {
    const QString ext = QFileInfo(name).suffix();
    return ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0 &&
           ext.compare(QLatin1String("lzh"), Qt::CaseInsensitive) != 0;
}

EMaintenanceResult CStoreMaintenance::CompactStore(CDiaryStore& store, CUiPort& ui) {
    return Rewrite(store, ui, EMode::Compact);
}

EMaintenanceResult CStoreMaintenance::CompactStore(const QString& storePath, CUiPort& ui,
                                                   CFileSystem* fs, const QByteArray& storeKey) {
    return RewriteFile(storePath, ui, fs, storeKey, EMode::Compact);
}

EMaintenanceResult CStoreMaintenance::RebuildCompressed(CDiaryStore& store, CUiPort& ui) {
    return Rewrite(store, ui, EMode::Rebuild);
}

EMaintenanceResult CStoreMaintenance::RebuildCompressed(const QString& storePath, CUiPort& ui,
                                                        CFileSystem* fs,
                                                        const QByteArray& storeKey) {
    return RewriteFile(storePath, ui, fs, storeKey, EMode::Rebuild);
}

EMaintenanceResult CStoreMaintenance::RewriteFile(const QString& storePath, CUiPort& ui,
                                                  CFileSystem* fs, const QByteArray& storeKey,
                                                  EMode mode) {
    CDiaryStore store(&ui, fs);
    store.SetStoreKey(storeKey.isEmpty() ? CStoreKey::Application() : storeKey);
    if (store.OpenStore(storePath) != CDiaryStore::kOpened) {
        ui.Warn(StrId::StoreWriteFailed);
        return EMaintenanceResult::Failed;
    }
    const EMaintenanceResult result = Rewrite(store, ui, mode);
    store.CloseStore();
    return result;
}

EMaintenanceResult CStoreMaintenance::Rewrite(CDiaryStore& store, CUiPort& ui, EMode mode) {
    const CUiLoan loan(store, ui);
    if (!store.IsOpen() || store.IsReadOnly()) {
        ui.Warn(StrId::StoreWriteFailed);
        return EMaintenanceResult::Failed;
    }
    // A store whose chain of records is broken has an index that does not reach its end:
    // rewriting it would drop whatever lies behind the break.
    if (!store.ValidateStore()) {
        ui.Warn(StrId::StoreInvalid);
        return EMaintenanceResult::Failed;
    }
    const QString path = store.Path();
    CTemporaryStore temp(store);
    if (!temp.Begin()) return EMaintenanceResult::Failed;
    std::array<std::uint64_t, 8> counts{};
    // Counting fails only on a record of an unknown kind inside the store: a damaged store.
    if (!store.CountRecords(QString(), QString(), counts)) {
        temp.Abandon();
        ui.Warn(StrId::StoreInvalid);
        return EMaintenanceResult::Failed;
    }

    // The live records are what the new store holds (a rebuild holds less when it compresses).
    std::uint64_t liveBlocks = 1;
    for (const auto& [position, e] : store.Index().Records())
        if (position != 0 && e.kind >= kEntry && e.kind <= kThumbnail) liveBlocks += e.length;
    if (!temp.Preallocate(liveBlocks)) {
        temp.Abandon();
        ui.Warn(StrId::StoreWriteFailed);
        return EMaintenanceResult::Failed;
    }

    ui.ProgressOpen(mode == EMode::Compact ? StrId::Compacting
                                           : StrId::CompressingAttachments);
    auto fail = [&](int message) {
        ui.ProgressClose();
        ui.Warn(message);
        temp.Abandon();
        return EMaintenanceResult::Failed;
    };
    const std::uint64_t total = store.BlockCount();
    // One job per record in file order. A rebuild reads the attachments it compresses in
    // bulk and compresses them on all cores; every other record is copied as it stands.
    struct SJob {
        std::uint64_t position = 0;
        SIndexEntry entry;
        bool compress = false;
        int message = 0;
        QByteArray image;  // the compressed record, once worked
    };
    std::vector<SJob> jobs;
    std::vector<std::vector<SBulkSpan>> spans;
    for (const auto& [position, e] : store.Index().Records()) {
        if (position == 0) continue;  // the header is in place already
        SJob job{position, e, false, 0, {}};
        if (mode == EMode::Rebuild && e.kind == kAttachment)
            job.message = RebuildDecision(store, position, e, job.compress);
        spans.push_back(job.compress ? std::vector<SBulkSpan>{{position, e.length}}
                                     : std::vector<SBulkSpan>{});
        jobs.push_back(std::move(job));
    }
    auto work = [&](std::size_t i, unsigned, std::vector<QByteArray>& records) {
        SJob& job = jobs[i];
        if (!job.compress) return;
        if (records[0].isEmpty()) {
            job.message = StrId::FileReadFailed;
            return;
        }
        job.message = CompressedImage(records[0], job.image);
        records[0] = QByteArray();
    };
    EMaintenanceResult result = EMaintenanceResult::Done;
    auto deliver = [&](std::size_t i, bool failed) {
        SJob job = std::move(jobs[i]);
        jobs[i] = {};
        const SIndexEntry& e = job.entry;
        if (e.kind == kStoreHeader) {
            result = fail(StrId::StoreInvalid);
            return false;
        }
        if (e.kind >= kEntry && e.kind <= kThumbnail) {
            int message = failed ? StrId::OutOfMemory : job.message;
            if (message == 0) {
                if (job.compress) {
                    if (!temp.AppendRecord(std::move(job.image))) message = MessageFor(temp.LastFailure());
                } else if (!temp.CopyRecord(job.position)) {
                    message = MessageFor(temp.LastFailure());
                }
            }
            if (message != 0) {
                result = fail(message);
                return false;
            }
        }
        // Free records are dropped.
        const int percent = int((job.position + e.length) * 100 / total);
        if (ui.ProgressPump(percent)) {
            ui.ProgressClose();
            ui.ShowMessage(StrId::Cancelled, {}, CUiPort::EIcon::Information);
            temp.Abandon();
            result = EMaintenanceResult::Cancelled;
            return false;
        }
        return true;
    };
    // Compaction only copies: nothing for workers to do.
    CBulkRecordReader reader(store, mode == EMode::Rebuild ? CBulkPipeline::kAllCores : 0);
    if (!reader.Run(spans, work, deliver)) return result;
    ui.ProgressClose();
    // Done, the store is open on the new file; else closed, and open again as it was.
    const bool committed = temp.Commit();
    if (!committed) (void)store.OpenStore(path);
    return committed ? EMaintenanceResult::Done : EMaintenanceResult::Failed;
}

QStringList CStoreMaintenance::RemoveTemporaryFiles(
    const QStringList& files, CFileSystem& fs,
    const std::function<bool(const QString&)>& askRetry) {
    QStringList left;
    for (const QString& path : files) {
        for (;;) {
            const SFileStatus status = fs.Status(path);
            if (!status.exists) break;
            if (status.attributes & 0x01)
                (void)QFile::setPermissions(path,
                                            QFile::permissions(path) | QFileDevice::WriteOwner);
            if (fs.Remove(path) == EIoError::Ok) break;
            if (!askRetry || !askRetry(QFileInfo(path).fileName())) {
                left.append(path);
                break;
            }
        }
    }
    return left;
}
