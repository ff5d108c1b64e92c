#include "core/store/temporarystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <new>

#include "core/resources/stringids.h"
#include "core/store/filesystem.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

// Enciphered bytes gathered before one write to the file.
constexpr qsizetype kFlushBytes = 1 << 20;
// Pieces at least this long are written as they are instead of being gathered.
constexpr std::size_t kDirectBytes = 128 << 10;
// The longest run of records copied in one piece (64 MB), so that progress keeps moving.
constexpr std::uint64_t kRunBlocks = (64u << 20) / kBlockSize;

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

}  // namespace

CTemporaryStore::CTemporaryStore(CDiaryStore& source) : m_source(source) {}

CTemporaryStore::~CTemporaryStore() {
    if (m_active) Abandon();
}

QString CTemporaryStore::TemporaryPathFor(const QString& storePath) {
    return QFileInfo(storePath).absoluteDir().filePath(QStringLiteral("lumvan.tmp"));
}

bool CTemporaryStore::Fail(EFailure failure) {
    m_failure = failure;
    return false;
}

bool CTemporaryStore::Begin() {
    m_tempPath = TemporaryPathFor(m_source.Path());
    CFileSystem& fs = m_source.FileSystem();
    m_failure = EFailure::None;
    m_written = 0;
    m_writeBehind.Reset();
    m_blocks = 0;
    m_records = 0;
    m_pending.clear();
    m_runBlocks = 0;
    if (!m_source.IsOpen() || m_source.CachedHeader().size() != qsizetype(kBlockSize)) {
        m_source.Ui().Warn(StrId::StoreWriteFailed);
        return Fail(EFailure::Invalid);
    }
    (void)fs.Remove(m_tempPath);
    m_cipher.SetKey(m_source.StoreKey());
    m_header = m_source.CachedHeader();
    EIoError err = EIoError::Ok;
    m_file = fs.OpenExclusive(m_tempPath, CFileSystem::EOpenMode::CreateTruncate, &err);
    m_active = m_file != nullptr;
    // The new file is as private as the store it replaces, from its first byte on.
    const bool ok =
        m_file && QFile::setPermissions(m_tempPath, QFile::permissions(m_source.Path()));
    if (!ok) {
        Abandon();
        m_source.Ui().Warn(StrId::StoreWriteFailed);
        return Fail(EFailure::Write);
    }
    m_pending.reserve(kFlushBytes);
    // The header goes first with a block count of 1; Commit writes the real count.
    QByteArray header = m_header;
    Put32(Bytes(header) + Header::kBlockCount, 1);
    m_cipher.Encipher(Bytes(header), kBlockSize);
    m_pending.append(header);
    m_blocks = 1;
    m_records = 1;
    return true;
}

bool CTemporaryStore::Preallocate(std::uint64_t blocks) {
    if (!m_active || !m_file) return Fail(EFailure::Write);
    if (blocks * kBlockSize <= m_file->Length()) return true;
    const EIoError e = m_file->SetLength(blocks * kBlockSize);
    if (e == EIoError::Ok) return true;
    if (e == EIoError::DiskFull) m_source.Ui().Warn(StrId::DiskFull);
    return Fail(EFailure::Write);
}

bool CTemporaryStore::Reserve(std::uint64_t blocks) {
    if (!m_active || !m_file) return Fail(EFailure::Write);
    if (blocks == 0) return Fail(EFailure::Invalid);
    if ((m_blocks + blocks) * kBlockSize > kMaxStoreBytes || m_blocks + blocks > 0xFFFFFFFFull) {
        m_source.Ui().Warn(StrId::StoreTooLarge);
        return Fail(EFailure::TooLarge);
    }
    return true;
}

bool CTemporaryStore::CopyRecord(std::uint64_t position) {
    const SIndexEntry* e = m_source.Index().At(position);
    if (!e || position == 0) return Fail(EFailure::Invalid);
    const std::uint64_t length = e->length;
    if (!Reserve(length)) return false;
    // Records that follow each other in the source are copied as one run.
    if (m_runBlocks > 0 && m_runStart + m_runBlocks == position &&
        m_runBlocks + length <= kRunBlocks) {
        m_runBlocks += length;
    } else {
        if (!Flush()) return false;
        m_runStart = position;
        m_runBlocks = length;
    }
    m_blocks += length;
    ++m_records;
    return true;
}

bool CTemporaryStore::FlushRun() {
    if (m_runBlocks == 0) return true;
    const std::uint64_t bytes = m_runBlocks * kBlockSize;
    const SIoResult r = m_source.CopyRawBlocksTo(m_runStart, m_runBlocks, *m_file, m_written);
    m_runBlocks = 0;
    if (!r.Ok() || r.bytes != bytes) {
        if (r.error == EIoError::DiskFull) m_source.Ui().Warn(StrId::DiskFull);
        // A kernel copy does not tell a failed read from a failed write: both leave the
        // temporary store unfinished, which is what the message says.
        return Fail(EFailure::Write);
    }
    m_writeBehind.Note(*m_file, m_written, bytes);
    m_written += bytes;
    return true;
}

bool CTemporaryStore::AppendRecord(QByteArray&& image) {
    if (image.size() < qsizetype(kBlockSize) || image.size() % qsizetype(kBlockSize) != 0)
        return Fail(EFailure::Invalid);
    const SRecordHeader h = SRecordHeader::Decode(Bytes(image));
    const std::uint64_t length = std::uint64_t(image.size()) / kBlockSize;
    if (h.length != length || h.kind >= 8) return Fail(EFailure::Invalid);
    if (!Reserve(length)) return false;
    m_cipher.Encipher(Bytes(image), std::size_t(image.size()));
    if (!AppendCipher(image.constData(), std::size_t(image.size()))) return false;
    m_blocks += length;
    ++m_records;
    return true;
}

bool CTemporaryStore::AppendCipher(const char* data, std::size_t size) {
    if (!FlushRun()) return false;
    if (m_pending.size() + qsizetype(size) > kFlushBytes && !Flush()) return false;
    if (size < kDirectBytes) {
        m_pending.append(data, qsizetype(size));
        return true;
    }
    if (!Flush() || !WriteAt(m_written, data, size)) return false;
    m_written += size;
    return true;
}

bool CTemporaryStore::Flush() {
    if (!FlushRun()) return false;
    if (m_pending.isEmpty()) return true;
    if (!WriteAt(m_written, m_pending.constData(), std::size_t(m_pending.size()))) return false;
    m_written += std::uint64_t(m_pending.size());
    m_pending.resize(0);
    return true;
}

bool CTemporaryStore::WriteHeader(std::uint64_t blockCount) {
    QByteArray header = m_header;
    Put32(Bytes(header) + Header::kBlockCount, std::uint32_t(blockCount));
    m_cipher.Encipher(Bytes(header), kBlockSize);
    return WriteAt(0, header.constData(), kBlockSize);
}

bool CTemporaryStore::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    const SIoResult r = m_file->WriteAt(offset, data, size);
    if (r.Ok()) {
        m_writeBehind.Note(*m_file, offset, size);
        return true;
    }
    if (r.error == EIoError::DiskFull) m_source.Ui().Warn(StrId::DiskFull);
    return Fail(EFailure::Write);
}

bool CTemporaryStore::OpenWritten() {
    const bool ok = m_source.OpenStore(m_tempPath) == CDiaryStore::kOpened &&
                    m_source.ValidateStore() && m_source.BlockCount() == m_blocks &&
                    std::uint64_t(m_source.Index().Records().size()) == m_records;
    return ok || Fail(EFailure::Invalid);
}

bool CTemporaryStore::Commit() {
    const QString storePath = m_source.Path();
    CFileSystem& fs = m_source.FileSystem();
    bool ok = m_active && m_file && Flush() && WriteHeader(m_blocks);
    // Room reserved beyond what was appended is given back.
    if (ok && m_file->Length() > m_written && m_file->SetLength(m_written) != EIoError::Ok)
        ok = Fail(EFailure::Write);
    if (ok && m_file->Sync() != EIoError::Ok) ok = Fail(EFailure::Write);
    m_file.reset();
    // The old file stays open over the rename, which then only swaps names; its blocks are
    // given back when it is closed.
    std::unique_ptr<CFileHandle> old = m_source.CloseStoreKeepingFile();
    ok = ok && OpenWritten();
    if (ok && fs.Rename(m_tempPath, storePath) != EIoError::Ok) ok = Fail(EFailure::Write);
    if (ok) {
        m_source.FileRenamed(storePath);
        fs.CloseReplaced(std::move(old));
    } else {
        // Still the store: closed now, so that it can be opened again at once.
        m_source.CloseStore();
        old.reset();
        Abandon();
        m_source.Ui().Warn(StrId::StoreWriteFailed);
        return false;
    }
    m_active = false;
    (void)fs.SyncFolder(QFileInfo(storePath).absolutePath());
    return true;
}

void CTemporaryStore::Abandon() {
    m_file.reset();
    m_pending.clear();
    m_runBlocks = 0;
    if (m_active && !m_tempPath.isEmpty()) (void)m_source.FileSystem().Remove(m_tempPath);
    m_active = false;
}
