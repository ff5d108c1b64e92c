#include "core/store/blockstore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

#include "core/resources/stringids.h"
#include "core/store/filesystem.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

CSilentUiPort& SilentPort() {
    static CSilentUiPort port;
    return port;
}

// Bytes read per system call while walking record headers.
constexpr std::size_t kWalkWindow = 16 * 1024;

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

}  // namespace

CBlockStore::CBlockStore(CUiPort* ui, CFileSystem* fs)
    : m_ui(ui), m_fs(fs ? fs : &CFileSystem::Native()) {}

CBlockStore::~CBlockStore() { CloseStore(); }

CUiPort& CBlockStore::Ui() const { return m_ui ? *m_ui : SilentPort(); }

void CBlockStore::NewChangeStamp() {
    static std::atomic<std::uint64_t> s_stamps{0};
    m_changeStamp = ++s_stamps;
    // What the window holds may no longer be what the file holds.
    DropReadWindow();
}

void CBlockStore::Message(int id, const QList<QVariant>& args) const { Ui().Warn(id, args); }

void CBlockStore::SetStoreKey(const QByteArray& key) {
    m_key = key;
    m_cipher.SetKey(key);
}

bool CBlockStore::CanWrite() const { return m_file.IsOpen() && !m_readOnly && m_file.IsWritable(); }

// ---- Creating, opening, validating ---------------------------------------------------

bool CBlockStore::CreateBlockFile(const QString& path, QByteArray header, bool failIfExists) {
    if (!m_cipher.HasKey() || header.size() != qsizetype(kBlockSize)) return false;
    EIoError err = EIoError::Ok;
    auto handle = m_fs->OpenExclusive(
        path,
        failIfExists ? CFileSystem::EOpenMode::CreateNew : CFileSystem::EOpenMode::CreateTruncate,
        &err);
    if (!handle) return false;
    auto* h = Bytes(header);
    h[0] = kStoreHeader;
    Put32(h + 8, 1);
    Put32(h + Header::kBlockCount, 1);
    std::memcpy(h + Header::kMagic, Header::kMagicText, 7);
    h[Header::kFormatFlag] = 1;
    m_cipher.Encipher(h, kBlockSize);
    CZQFile file(std::move(handle));
    file.AllowHeaderWrite();
    const bool ok =
        file.Write(0, header.constData(), kBlockSize).Ok() && file.Sync() == EIoError::Ok;
    file.Close();
    return ok;
}

int CBlockStore::OpenStore(const QString& path, bool readOnlyWanted) {
    // For this open's walk only, whatever becomes of the open.
    const WalkListener listener = std::move(m_openWalkListener);
    m_openWalkListener = nullptr;
    CloseStore();
    if (!m_cipher.HasKey()) return kOpenFailed;
    const SFileStatus st = m_fs->Status(path);
    if (!st.exists || st.isFolder) return kOpenFailed;
    m_readOnly = readOnlyWanted || !st.writable;
    EIoError err = EIoError::Ok;
    auto handle = m_fs->OpenExclusive(
        path, m_readOnly ? CFileSystem::EOpenMode::ReadOnly : CFileSystem::EOpenMode::ReadWrite,
        &err);
    if (!handle) return err == EIoError::InUse ? kInUse : kOpenFailed;
    m_file = CZQFile(std::move(handle));
    m_file.SetWriteGate(&m_writeGate);
    m_file.SetWriteBehind(m_bulkWrite);
    NewChangeStamp();
    m_path = path;
    m_header = QByteArray(kBlockSize, '\0');
    m_blockCount = 0;
    if (m_file.Read(0, m_header.data(), kBlockSize).Ok()) {
        m_cipher.Decipher(Bytes(m_header), kBlockSize);
        m_blockCount = Get32(Bytes(m_header) + Header::kBlockCount);
    } else {
        m_header.fill('\0');
    }
    ExamineTail();
    WalkFile(m_index, &m_chainOk, listener ? &listener : nullptr);
    return kOpened;
}

void CBlockStore::ExamineTail() {
    m_tailDamaged = false;
    if (m_blockCount == 0) return;
    const std::uint64_t end = m_blockCount * kBlockSize;
    const std::uint64_t length = m_file.Length();
    if (length <= end) return;
    if (!IsFreeTail(end, length)) {
        // Blocks the header does not count but that hold something: the count is wrong,
        // and writing on would cut those records off.
        m_tailDamaged = true;
        return;
    }
    // What an interrupted grow leaves: give the space back.
    if (!m_readOnly && m_file.SetLength(end) == EIoError::Ok) (void)m_file.Sync();
}

bool CBlockStore::IsFreeTail(std::uint64_t end, std::uint64_t length) const {
    const std::uint64_t tail = length - end;
    // The grow got as far as the free record that covers the new blocks.
    if (tail % kBlockSize == 0) {
        std::uint8_t head[kRecordHeaderSize];
        if (!m_file.Read(end, head, sizeof head).Ok()) return false;
        m_cipher.Decipher(head, sizeof head);
        const SRecordHeader h = SRecordHeader::Decode(head);
        if (h.kind == kFree && h.length == tail / kBlockSize) return true;
    }
    // The grow only lengthened the file: nothing but zero bytes. Enciphered data is
    // practically never zero, so damage shows within the first few bytes read.
    QByteArray chunk;
    for (std::uint64_t at = end; at < length;) {
        const std::uint64_t want = std::min<std::uint64_t>(kWalkWindow * 4, length - at);
        chunk.resize(qsizetype(want));
        if (!m_file.Read(at, chunk.data(), want).Ok()) return false;
        if (chunk.count('\0') != chunk.size()) return false;
        at += want;
    }
    return true;
}

bool CBlockStore::ValidateStore() {
    if (!m_file.IsOpen() || m_blockCount == 0 || m_tailDamaged) return false;
    if (std::memcmp(Bytes(m_header) + Header::kMagic, Header::kMagicText, 7) != 0) return false;
    return m_chainOk;
}

void CBlockStore::CloseStore() { (void)CloseStoreKeepingFile(); }

std::unique_ptr<CFileHandle> CBlockStore::CloseStoreKeepingFile() {
    if (m_file.IsOpen() && CanWrite()) (void)m_file.Sync();
    std::unique_ptr<CFileHandle> handle = m_file.Release();
    NewChangeStamp();
    m_index.Clear();
    m_blockCount = 0;
    m_chainOk = false;
    m_tailDamaged = false;
    m_readOnly = false;
    return handle;
}

bool CBlockStore::Sync() { return m_file.IsOpen() && m_file.Sync() == EIoError::Ok; }

QStringList CBlockStore::StaleTemporaryPaths(const QString& storePath) {
    const QFileInfo info(storePath);
    const QDir folder = info.absoluteDir();
    QString stem = info.fileName();
    if (stem.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) stem.chop(4);
    return {folder.filePath(QStringLiteral("lumvan.tmp")),
            folder.filePath(stem + QStringLiteral(".mtemp")),
            info.absoluteFilePath() + QStringLiteral(".lvpart")};
}

int CBlockStore::RemoveStaleTemporaries() {
    if (!CanWrite()) return 0;
    int removed = 0;
    for (const QString& path : StaleTemporaryPaths(m_path)) {
        const SFileStatus st = m_fs->Status(path);
        if (!st.exists || st.isFolder) continue;
        // A file someone holds is in use, not left over; holding its lock while removing
        // it keeps anyone from starting on it in between.
        EIoError err = EIoError::Ok;
        auto held = m_fs->OpenExclusive(path, CFileSystem::EOpenMode::ReadWrite, &err);
        if (!held) continue;
        if (m_fs->Remove(path) == EIoError::Ok) ++removed;
    }
    if (removed > 0) (void)m_fs->SyncFolder(QFileInfo(m_path).absolutePath());
    return removed;
}

// ---- The walk and the index ----------------------------------------------------------

bool CBlockStore::WalkFile(CRecordIndex& index, bool* chainOk, const WalkListener* listener) const {
    index.Clear();
    *chainOk = false;
    std::vector<CRecordIndex::SRecord> records;
    const bool whole = WalkChain(records, listener);
    // Put in one go, so that the index's tables are sized once for all of them.
    index.AppendAll(records);
    if (whole) *chainOk = !m_tailDamaged;
    return whole;
}

bool CBlockStore::WalkChain(std::vector<CRecordIndex::SRecord>& records,
                            const WalkListener* listener) const {
    if (!m_file.IsOpen() || m_blockCount == 0) return false;
    QByteArray window;
    std::uint64_t windowStart = 0;  // byte offset of window[0]
    std::uint64_t pos = 0;
    std::uint8_t head[kBlockSize];
    const std::uint64_t endByte = m_blockCount * kBlockSize;
    // A file shorter than its block count says has lost the end of its last record.
    if (m_file.Length() < endByte) return false;
    while (pos < m_blockCount) {
        const std::uint64_t at = pos * kBlockSize;
        // The whole first block: the kind-specific sizes say how long a record may be.
        if (at < windowStart || at + kBlockSize > windowStart + std::uint64_t(window.size())) {
            const std::uint64_t want = std::min<std::uint64_t>(kWalkWindow, endByte - at);
            window.resize(qsizetype(want));
            const SIoResult r = m_file.Read(at, window.data(), want);
            window.resize(qsizetype(r.bytes));
            windowStart = at;
            if (r.bytes < kBlockSize) return false;  // a first block that cannot be read in full
        }
        std::memcpy(head, window.constData() + (at - windowStart), kBlockSize);
        // Units are independent: decipher only what the record's kind needs, the header
        // and the unit after it (all most kinds need) in one step, the rest in another.
        constexpr std::size_t kFirstStep = kRecordHeaderSize + 8;
        m_cipher.Decipher(head, kFirstStep);
        const SRecordHeader h = SRecordHeader::Decode(head);
        const std::size_t fields = KindFieldBytes(h.kind);
        if (fields > kFirstStep) m_cipher.Decipher(head + kFirstStep, fields - kFirstStep);
        if (!IsKnownKind(h.kind) || h.length == 0) return false;
        if (std::uint64_t(h.length) > m_blockCount - pos) return false;  // runs past the end
        if (!RecordLengthFits(pos, head, m_layout)) return false;
        SIndexEntry e{h.kind, h.key, h.length, 0};
        if (h.kind == kAttachment || h.kind == kThumbnail) e.number = Get32(head + 24);
        records.push_back({pos, e});
        if (listener) {
            const std::size_t offset = std::size_t(at - windowStart);
            (*listener)(pos, e, window.constData() + offset, std::size_t(window.size()) - offset);
        }
        pos += h.length;
    }
    return true;
}

void CBlockStore::ReloadIndex() { WalkFile(m_index, &m_chainOk); }

bool CBlockStore::IndexMatchesFile() const {
    CRecordIndex fresh;
    bool ok = false;
    WalkFile(fresh, &ok);
    return ok == m_chainOk && fresh == m_index;
}

// ---- Reading and writing blocks ------------------------------------------------------

bool CBlockStore::ReadStoreHeader(QByteArray& header) const {
    header = QByteArray(kBlockSize, '\0');
    if (!m_file.Read(0, header.data(), kBlockSize).Ok()) return false;
    m_cipher.Decipher(Bytes(header), kBlockSize);
    return true;
}

bool CBlockStore::WriteStoreHeader(const QByteArray& header) {
    if (header.size() != qsizetype(kBlockSize) || !CanWrite()) return false;
    QByteArray cipher = header;
    m_cipher.Encipher(Bytes(cipher), kBlockSize);
    // The one write that may touch block 0: the file refuses every other.
    m_file.AllowHeaderWrite();
    NewChangeStamp();
    if (!m_file.Write(0, cipher.constData(), kBlockSize).Ok()) return false;
    m_header = header;
    return true;
}

bool CBlockStore::WriteCipherAt(std::uint64_t offset, QByteArray bytes) {
    if (!CanWrite()) return false;
    m_cipher.Encipher(Bytes(bytes), std::size_t(bytes.size()));
    return WriteCipherRawAt(offset, bytes.constData(), std::uint64_t(bytes.size()));
}

bool CBlockStore::WriteCipherRawAt(std::uint64_t offset, const char* cipherBytes,
                                   std::uint64_t size) {
    if (!CanWrite()) return false;
    NewChangeStamp();
    return m_file.Write(offset, cipherBytes, std::size_t(size)).Ok();
}

bool CBlockStore::ReadRecordHeader(std::uint64_t block, SRecordHeader& header) const {
    if (block >= m_blockCount) return false;
    std::uint8_t raw[kRecordHeaderSize];
    if (WindowHolds(block, 1))
        std::memcpy(raw, m_window.constData() + (block - m_windowFirst) * kBlockSize, sizeof raw);
    else if (!m_file.Read(block * kBlockSize, raw, sizeof raw).Ok())
        return false;
    m_cipher.Decipher(raw, sizeof raw);
    header = SRecordHeader::Decode(raw);
    return true;
}

bool CBlockStore::WriteRecordHeader(std::uint64_t block, const SRecordHeader& header) {
    if (block == 0 || block >= m_blockCount) return false;  // block 0 only through WriteStoreHeader
    QByteArray raw(kRecordHeaderSize, '\0');
    header.Encode(Bytes(raw));
    return WriteCipherAt(block * kBlockSize, raw);
}

bool CBlockStore::ReadBlocks(std::uint64_t block, std::uint64_t count, QByteArray& out) const {
    if (!ReadRawBlocks(block, count, out)) return false;
    m_cipher.Decipher(Bytes(out), std::size_t(out.size()));
    return true;
}

bool CBlockStore::ReadRawBlocks(std::uint64_t block, std::uint64_t count, QByteArray& out) const {
    out.resize(0);  // keeps the capacity: a loop of reads into one buffer allocates once
    if (count == 0 || block >= m_blockCount || count > m_blockCount - block) return false;
    const std::uint64_t bytes = count * kBlockSize;
    if (bytes > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2)) return false;
    out.resize(qsizetype(bytes));
    if (WindowHolds(block, count)) {
        std::memcpy(out.data(), m_window.constData() + (block - m_windowFirst) * kBlockSize, bytes);
        return true;
    }
    if (!m_file.Read(block * kBlockSize, out.data(), bytes).Ok()) {
        out.clear();
        return false;
    }
    return true;
}

bool CBlockStore::SetReadWindow(std::uint64_t block, std::uint64_t count) const {
    // The buffer is kept from one window to the next, so that a walk's runs reuse it.
    m_windowBlocks = 0;
    if (count == 0 || block >= m_blockCount || count > m_blockCount - block ||
        count * kBlockSize > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2)) {
        DropReadWindow();
        return false;
    }
    m_window.resize(qsizetype(count * kBlockSize));
    if (!m_file.Read(block * kBlockSize, m_window.data(), count * kBlockSize).Ok()) {
        DropReadWindow();
        return false;
    }
    m_windowFirst = block;
    m_windowBlocks = count;
    return true;
}

void CBlockStore::DropReadWindow() const {
    m_window.clear();
    m_windowFirst = 0;
    m_windowBlocks = 0;
}

bool CBlockStore::WindowHolds(std::uint64_t block, std::uint64_t count) const {
    return m_windowBlocks != 0 && block >= m_windowFirst && count <= m_windowBlocks &&
           block - m_windowFirst <= m_windowBlocks - count;
}

SIoResult CBlockStore::CopyRawBlocksTo(std::uint64_t block, std::uint64_t count,
                                       CFileHandle& target, std::uint64_t offset) const {
    if (count == 0 || block >= m_blockCount || count > m_blockCount - block)
        return {0, EIoError::Other};
    return m_file.CopyTo(block * kBlockSize, count * kBlockSize, target, offset);
}

bool CBlockStore::WriteBlocks(std::uint64_t block, const QByteArray& image) {
    if (image.isEmpty() || image.size() % qsizetype(kBlockSize) != 0) return false;
    const std::uint64_t count = std::uint64_t(image.size()) / kBlockSize;
    if (block == 0 || block >= m_blockCount || count > m_blockCount - block) return false;
    return WriteCipherAt(block * kBlockSize, image);
}

bool CBlockStore::WriteFreeHeader(std::uint64_t block, std::uint32_t length) {
    SRecordHeader h;
    h.kind = kFree;
    h.length = length;
    QByteArray raw(kRecordHeaderSize, '\0');
    h.Encode(Bytes(raw));
    return WriteCipherAt(block * kBlockSize, raw);
}

// ---- Allocation and growth -----------------------------------------------------------

std::uint64_t CBlockStore::AllocateBlocks(std::uint64_t n) {
    bool failed = false;
    const std::uint64_t s = ClaimBlocks(n, failed, nullptr);
    if (s == 0) return 0;
    // The claimed run as a free record of its own, once the rest's header is durable.
    if (!Barrier() || !WriteFreeHeader(s, std::uint32_t(n))) {
        ReloadIndex();
        return 0;
    }
    return s;
}

bool CBlockStore::Barrier() { return !m_ordered || Sync(); }

std::uint64_t CBlockStore::ClaimBlocks(std::uint64_t n, bool& failed,
                                       std::vector<SPendingHead>* pending) {
    failed = false;
    if (m_blockCount == 0 || n == 0 || !CanWrite()) return 0;
    const auto& records = m_index.Records();
    const auto& free = m_index.FreeRecords();
    auto it = free.begin();
    while (it != free.end()) {
        const std::uint64_t s = *it;
        if (s == 0) {
            ++it;
            continue;
        }
        std::uint64_t d = m_index.At(s)->length;
        std::uint64_t next = s + d;
        while (d < n && next < m_blockCount) {
            auto r = records.find(next);
            if (r == records.end() || r->second.kind != kFree) break;
            d += r->second.length;
            next += r->second.length;
        }
        if (d >= n) {
            const std::uint64_t first = d == m_index.At(s)->length ? 0 : 1;  // 1: a joined run
            bool ok = true;
            if (first) {
                // The data will overwrite the headers of the free records after the first:
                // the header that joins them must be on the disk before that, and the
                // chain must reach it (heads still pending in this step go first).
                if (pending && !pending->empty()) ok = WriteHeads(*pending);
                ok = ok && WriteFreeHeader(s, std::uint32_t(d)) && Barrier();
            }
            // The rest's header lies inside the free record at s, which covers it until the
            // record's own header shortens it; it is synced before that header is written.
            if (ok && d > n) ok = WriteFreeHeader(s + n, std::uint32_t(d - n));
            if (!ok) {
                failed = true;
                ReloadIndex();
                return 0;
            }
            for (auto r = records.lower_bound(s); r != records.end() && r->first < s + d;)
                m_index.Remove((r++)->first);
            m_index.Put(s, SIndexEntry{kFree, CDateKey(), std::uint32_t(n), 0});
            if (d > n) m_index.Put(s + n, SIndexEntry{kFree, CDateKey(), std::uint32_t(d - n), 0});
            return s;
        }
        it = free.lower_bound(next);
    }
    return 0;
}

std::uint64_t CBlockStore::GrowStore(std::uint64_t newCount, bool quietWhenFull) {
    if (!CanWrite() || newCount <= m_blockCount || newCount > 0xFFFFFFFFull) return 0;
    const std::uint64_t oldCount = m_blockCount;
    const std::uint64_t oldLength = m_file.Length();
    // Blocks past the count that the open did not take back are not ours to cut off, nor
    // to write over.
    if (m_tailDamaged || oldLength > oldCount * kBlockSize) return 0;
    NewChangeStamp();
    const EIoError grown = m_file.SetLength(newCount * kBlockSize);
    if (grown != EIoError::Ok) {
        if (grown == EIoError::DiskFull && !quietWhenFull) Message(StrId::DiskFull);
        (void)m_file.SetLength(oldLength);
        return 0;
    }
    // The new blocks become one free record, durable before the header counts them, so the
    // chain stays whole whatever happens to the write that follows or to the power.
    QByteArray header = m_header;
    Put32(Bytes(header) + Header::kBlockCount, std::uint32_t(newCount));
    if (!WriteFreeHeader(oldCount, std::uint32_t(newCount - oldCount)) || !Barrier() ||
        !WriteStoreHeader(header)) {
        (void)m_file.SetLength(oldLength);
        return 0;
    }
    m_blockCount = newCount;
    m_index.Put(oldCount, SIndexEntry{kFree, CDateKey(), std::uint32_t(newCount - oldCount), 0});
    return oldCount;
}

// ---- Writing and freeing records -----------------------------------------------------

bool CBlockStore::WriteRecord(const QByteArray& image, std::uint64_t* position) {
    return WriteRecord(QByteArray(image), position);
}

// The header of `image` when the image is whole blocks and its header's length says so.
static std::optional<SRecordHeader> WholeRecordHeader(const QByteArray& image) {
    if (image.size() < qsizetype(kBlockSize) || image.size() % qsizetype(kBlockSize) != 0)
        return std::nullopt;
    const SRecordHeader h = SRecordHeader::Decode(reinterpret_cast<const std::uint8_t*>(image.constData()));
    if (h.length == 0 || std::uint64_t(h.length) * kBlockSize != std::uint64_t(image.size()))
        return std::nullopt;
    return h;
}

bool CBlockStore::WriteRecord(QByteArray&& image, std::uint64_t* position) {
    const auto whole = WholeRecordHeader(image);
    if (!whole) return false;
    const SRecordHeader h = *whole;
    // A record a walk would refuse is never written: it would make the store invalid.
    if (h.kind == kStoreHeader || !RecordLengthFits(1, Bytes(image), m_layout)) return false;
    m_cipher.Encipher(Bytes(image), std::size_t(image.size()));  // in place: the image is ours now
    return WriteRawRecord(image, h, position);
}

bool CBlockStore::WriteRawRecord(const QByteArray& cipherImage, const SRecordHeader& h,
                                 std::uint64_t* position) {
    if (!CanWrite()) return false;
    std::vector<SPendingHead> pending;
    if (!PlaceRecord(cipherImage, h, pending)) return false;
    const std::uint64_t s = pending.front().block;
    if (!WriteHeads(pending)) return false;
    if (position) *position = s;
    return true;
}

bool CBlockStore::WriteRecords(std::vector<QByteArray> images, std::vector<std::uint64_t>* positions) {
    if (!CanWrite()) return false;
    std::vector<std::pair<QByteArray, SRecordHeader>> records;
    records.reserve(images.size());
    for (QByteArray& image : images) {
        const auto h = WholeRecordHeader(image);
        if (!h) return false;
        m_cipher.Encipher(Bytes(image), std::size_t(image.size()));
        records.emplace_back(std::move(image), *h);
    }
    return WriteRawRecords(std::move(records), positions);
}

bool CBlockStore::WriteRawRecords(std::vector<std::pair<QByteArray, SRecordHeader>> records,
                                  std::vector<std::uint64_t>* positions) {
    if (!CanWrite()) return false;
    std::vector<SPendingHead> pending;
    std::vector<std::uint64_t> placed;
    auto undo = [&] {
        // What the file holds now: records of this step whose headers were written (before
        // a join, or before a later header failed) are freed again.
        ReloadIndex();
        for (std::uint64_t b : placed)
            if (const SIndexEntry* e = m_index.At(b); e && e->kind != kFree) (void)SetRecordKind(b, kFree);
        ReloadIndex();
        return false;
    };
    for (auto& [image, h] : records) {
        if (!PlaceRecord(image, h, pending)) return undo();
        placed.push_back(pending.back().block);
        image = QByteArray();  // the first block is kept in `pending`
    }
    if (!WriteHeads(pending)) return undo();
    if (positions) *positions = placed;
    return true;
}

bool CBlockStore::PlaceRecord(const QByteArray& cipherImage, const SRecordHeader& h,
                              std::vector<SPendingHead>& pending) {
    const std::uint64_t n = h.length;
    if (n == 0 || n * kBlockSize != std::uint64_t(cipherImage.size())) return false;
    if (h.kind >= 8) return false;
    {
        std::uint8_t head[kBlockSize];
        std::memcpy(head, cipherImage.constData(), kBlockSize);
        m_cipher.Decipher(head, kBlockSize);
        if (!RecordLengthFits(1, head, m_layout)) return false;
    }
    const std::uint64_t s = ClaimRecordSpace(n, &pending);
    if (s == 0) return false;
    // The body first and the record's own header last: until the header is written the
    // space is still (part of) a free record.
    if (n > 1 && !WriteCipherRawAt((s + 1) * kBlockSize, cipherImage.constData() + kBlockSize,
                                   (n - 1) * kBlockSize)) {
        ReloadIndex();
        return false;
    }
    SIndexEntry e{h.kind, h.key, h.length, 0};
    if (h.kind == kAttachment || h.kind == kThumbnail) {
        std::uint8_t unit[8];
        std::memcpy(unit, cipherImage.constData() + 24, 8);
        m_cipher.Decipher(unit, 8);
        e.number = Get32(unit);
    }
    m_index.Put(s, e);
    pending.push_back({s, cipherImage.left(qsizetype(kBlockSize))});
    return true;
}

bool CBlockStore::WriteHeads(std::vector<SPendingHead>& pending) {
    // The data and the free headers the new records rely on reach the disk first.
    if (!pending.empty() && !Barrier()) {
        ReloadIndex();
        return false;
    }
    for (const SPendingHead& p : pending) {
        if (!WriteCipherRawAt(p.block * kBlockSize, p.cipherBlock.constData(), kBlockSize)) {
            ReloadIndex();
            return false;
        }
    }
    pending.clear();
    return true;
}

std::uint64_t CBlockStore::ClaimRecordSpace(std::uint64_t n, std::vector<SPendingHead>* pending) {
    bool claimFailed = false;
    std::uint64_t s = ClaimBlocks(n, claimFailed, pending);
    if (claimFailed) return 0;
    if (s == 0) {
        if ((m_blockCount + n) * kBlockSize > kMaxStoreBytes) {
            Message(StrId::StoreTooLarge);
            m_storeFull = true;
            return 0;
        }
        if (m_growthBlocks <= n) return GrowStore(m_blockCount + n);
        // A bulk write grows ahead, as far as the size limit and the disk let it, and takes
        // the record from the new free run as from any other.
        const std::uint64_t most = kMaxStoreBytes / kBlockSize;
        if (GrowStore(std::min(m_blockCount + m_growthBlocks, most), /*quietWhenFull=*/true) == 0)
            return GrowStore(m_blockCount + n);
        s = ClaimBlocks(n, claimFailed, pending);
    }
    return s;
}

void CBlockStore::BeginBulkWrite(std::uint64_t growthBlocks) {
    m_bulkWrite = true;
    m_growthBlocks = growthBlocks;
    m_file.SetWriteBehind(true);
}

bool CBlockStore::EndBulkWrite() {
    const bool was = m_bulkWrite;
    m_bulkWrite = false;
    m_growthBlocks = 0;
    m_file.SetWriteBehind(false);
    if (!was || !CanWrite()) return true;
    return TrimFreeTail() && Sync();
}

bool CBlockStore::TrimFreeTail() {
    const auto& records = m_index.Records();
    if (records.empty() || m_tailDamaged) return true;
    const auto last = std::prev(records.end());
    const std::uint64_t s = last->first;
    if (last->second.kind != kFree || s == 0 || s + last->second.length != m_blockCount) return true;
    // Everything before the free record is on the disk before the count leaves it out; a cut
    // between the count and the length leaves a free tail that the next open takes back.
    QByteArray header = m_header;
    Put32(Bytes(header) + Header::kBlockCount, std::uint32_t(s));
    if (!Barrier() || !WriteStoreHeader(header) || !Barrier()) return false;
    m_blockCount = s;
    m_index.Remove(s);
    NewChangeStamp();
    return m_file.SetLength(s * kBlockSize) == EIoError::Ok;
}

bool CBlockStore::CopyRawRecord(const CBlockStore& source, std::uint64_t sourcePosition,
                                const SRecordHeader& h, std::uint32_t number,
                                std::uint64_t* position) {
    if (!CanWrite() || !source.IsOpen()) return false;
    const std::uint64_t n = h.length;
    if (n == 0 || h.kind >= 8 || sourcePosition == 0 || sourcePosition >= source.m_blockCount ||
        n > source.m_blockCount - sourcePosition)
        return false;
    const std::uint64_t s = ClaimRecordSpace(n, nullptr);
    if (s == 0) return false;
    // As in WriteRawRecord: the body first and the free headers it relies on durable, the
    // record's own header last.
    NewChangeStamp();
    auto copy = [&](std::uint64_t from, std::uint64_t to, std::uint64_t blocks) {
        const std::uint64_t bytes = blocks * kBlockSize;
        const SIoResult r = m_file.CopyFrom(source.m_file, from * kBlockSize, to * kBlockSize, bytes);
        return r.Ok() && r.bytes == bytes;
    };
    bool ok = true;
    if (!m_ordered) {
        // Without a power-cut order the whole record goes in one copy.
        ok = copy(sourcePosition, s, n);
    } else {
        ok = n == 1 || copy(sourcePosition + 1, s + 1, n - 1);
        if (ok) ok = Barrier() && copy(sourcePosition, s, 1);
    }
    if (!ok) {
        ReloadIndex();
        return false;
    }
    m_index.Put(s, SIndexEntry{h.kind, h.key, h.length,
                               h.kind == kAttachment || h.kind == kThumbnail ? number : 0});
    if (position) *position = s;
    return true;
}

bool CBlockStore::ReplaceRecordHead(std::uint64_t position, QByteArray head,
                                    std::uint64_t* newPosition) {
    if (!CanWrite()) return false;
    const SIndexEntry* e = m_index.At(position);
    if (!e || e->kind == kFree || head.isEmpty() || head.size() % qsizetype(kBlockSize) != 0)
        return false;
    const SIndexEntry old = *e;
    const std::uint64_t n = old.length;
    const std::uint64_t k = std::uint64_t(head.size()) / kBlockSize;
    const SRecordHeader h = SRecordHeader::Decode(Bytes(head));
    if (k > n || h.kind != old.kind || h.length != old.length || !(h.key == old.key) ||
        !RecordLengthFits(1, Bytes(head), m_layout))
        return false;
    std::uint32_t number = 0;
    if (h.kind == kAttachment || h.kind == kThumbnail) number = Get32(Bytes(head) + 24);
    m_cipher.Encipher(Bytes(head), std::size_t(head.size()));

    const std::uint64_t s = ClaimRecordSpace(n, nullptr);
    if (s == 0) return false;
    // As in WriteRawRecord: the rest of the record first (the unchanged blocks copied, then
    // the new ones after the first), the free headers it relies on durable, its header last.
    NewChangeStamp();
    bool ok = true;
    if (n > k) {
        const std::uint64_t bytes = (n - k) * kBlockSize;
        const SIoResult r = m_file.CopyFrom(m_file, (position + k) * kBlockSize, (s + k) * kBlockSize, bytes);
        ok = r.Ok() && r.bytes == bytes;
    }
    if (ok && k > 1)
        ok = WriteCipherRawAt((s + 1) * kBlockSize, head.constData() + kBlockSize, (k - 1) * kBlockSize);
    if (ok) ok = Barrier() && WriteCipherRawAt(s * kBlockSize, head.constData(), kBlockSize);
    if (!ok) {
        ReloadIndex();
        return false;
    }
    m_index.Put(s, SIndexEntry{old.kind, old.key, old.length, number});
    if (!CommitReplacement({position}, {s})) return false;
    if (newPosition) *newPosition = s;
    return true;
}

bool CBlockStore::FreeRecord(std::uint64_t block) { return SetRecordKind(block, kFree); }

bool CBlockStore::SetRecordKind(std::uint64_t block, std::uint8_t kind) {
    if (!CanWrite() || block == 0) return false;
    const SIndexEntry* e = m_index.At(block);
    if (!e)
        return false;  // not the start of a record: rewriting a header there would break the chain
    // The kind lives in the first cipher unit with the date key and two reserved zero
    // bytes, all of which the index knows: rewrite that one unit without reading it.
    std::uint8_t unit[8] = {};
    unit[0] = kind;
    Put16(unit + 2, static_cast<std::uint16_t>(e->key.year()));
    unit[4] = e->key.month();
    unit[5] = e->key.day();
    std::uint32_t number = 0;
    if (kind == kAttachment || kind == kThumbnail) {
        // Bringing back an attachment: its number is in the fourth unit.
        std::uint8_t fourth[8];
        if (!m_file.Read(block * kBlockSize + 24, fourth, sizeof fourth).Ok()) return false;
        m_cipher.Decipher(fourth, sizeof fourth);
        number = Get32(fourth);
    }
    m_cipher.Encipher(unit, sizeof unit);
    if (!WriteCipherRawAt(block * kBlockSize, reinterpret_cast<const char*>(unit), sizeof unit))
        return false;
    SIndexEntry changed = *e;
    changed.kind = kind;
    changed.number = number;
    m_index.Put(block, changed);
    return true;
}

bool CBlockStore::FreeRecords(const std::vector<std::uint64_t>& blocks) {
    bool ok = true;
    for (std::uint64_t b : blocks) ok = FreeRecord(b) && ok;
    return ok;
}

bool CBlockStore::Durable(bool ok) { return ok && (m_bulkWrite || Barrier()); }

bool CBlockStore::CommitReplacement(const std::vector<std::uint64_t>& old,
                                    const std::vector<std::uint64_t>& written) {
    // The new version is on the disk before any free of the old one may be.
    if (!old.empty() && !written.empty() && !Barrier()) {
        (void)FreeRecords(written);
        return false;
    }
    // Free the old records; if a free fails, bring back the ones already freed and drop
    // the new version, so that what the records hold is exactly as before.
    std::vector<std::pair<std::uint64_t, std::uint8_t>> freed;
    for (std::uint64_t pos : old) {
        const std::uint8_t kind = m_index.At(pos)->kind;
        if (!FreeRecord(pos)) {
            for (const auto& [p, k] : freed) (void)SetRecordKind(p, k);
            (void)FreeRecords(written);
            return false;
        }
        freed.emplace_back(pos, kind);
    }
    return Durable(true);
}

void CBlockStore::SetIndexedNumber(std::uint64_t block, std::uint32_t number) {
    const SIndexEntry* e = m_index.At(block);
    if (!e) return;
    SIndexEntry changed = *e;
    changed.number = number;
    m_index.Put(block, changed);
}

bool CBlockStore::ReadRecordData(std::uint64_t position, QByteArray& record) const {
    const SIndexEntry* e = m_index.At(position);
    if (!e) return false;
    return ReadBlocks(position, e->length, record);
}

// ---- Fields of the store header ------------------------------------------------------

bool CBlockStore::WriteHeaderField(int offset, const QByteArray& bytes) {
    if (!CanWrite()) return false;
    QByteArray header = m_header;
    std::memcpy(header.data() + offset, bytes.constData(), std::size_t(bytes.size()));
    return Durable(WriteStoreHeader(header));
}
