#include "core/maintenance/storerepair.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/attachmentheader.h"
#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/storeformat.h"
#include "core/store/storekey.h"
#include "core/store/streamcodec.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

// Bytes read per system call while looking at record headers.
constexpr std::uint64_t kWindowBytes = 64 * 1024;
// Data copied and checked per piece.
constexpr std::uint64_t kPieceBlocks = 8192;  // 1 MiB
// Blocks LooksRepairable looks through for a record header.
constexpr std::uint64_t kProbeBlocks = 4096;
// Plain-text and rich-text layouts.
constexpr int kTextUnpacked = 24;
constexpr int kTextPacked = 28;
constexpr int kTextStored = 32;
constexpr std::uint64_t kRichDataOffset = kBlockSize;
// The length field and the unused bytes after it: the second cipher unit of a header.
constexpr int kLengthUnit = 8;

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

bool PossibleKey(std::uint8_t kind, const std::uint8_t* head) {
    const std::uint8_t month = head[4];
    const std::uint8_t day = head[5];
    if (kind == kWeatherList) return Get16(head + 2) == 0 && month == 0 && day == 0;
    return month <= 12 && day <= 31 && (month != 0 || day == 0);
}

bool IsDated(std::uint8_t kind) {
    return kind == kEntry || kind == kPlainText || kind == kStickyNote || kind == kAttachment ||
           kind == kRichText || kind == kThumbnail;
}

// Reads and deciphers the first block of records of the damaged file through a window.
class CSourceReader {
public:
    CSourceReader(CFileHandle& file, const CBlowfishCipher& cipher, std::uint64_t blocks)
        : m_file(file), m_cipher(cipher), m_blocks(blocks) {}

    std::uint64_t Blocks() const { return m_blocks; }

    // The deciphered record header of `block` and the kind fields its kind needs; false
    // when the block cannot be read.
    bool Head(std::uint64_t block, std::uint8_t* head) {
        const std::uint64_t at = block * kBlockSize;
        if (at < m_windowStart || at + kBlockSize > m_windowStart + std::uint64_t(m_window.size())) {
            const std::uint64_t want = std::min<std::uint64_t>(kWindowBytes, (m_blocks - block) * kBlockSize);
            m_window.resize(qsizetype(want));
            const SIoResult r = m_file.ReadAt(at, m_window.data(), want);
            m_window.resize(qsizetype(r.bytes - r.bytes % kBlockSize));
            m_windowStart = at;
            if (m_window.isEmpty()) return false;
        }
        std::memcpy(head, m_window.constData() + (at - m_windowStart), kBlockSize);
        m_cipher.Decipher(head, kRecordHeaderSize);
        const std::size_t fields = KindFieldBytes(head[0]);
        if (fields > kRecordHeaderSize) m_cipher.Decipher(head + kRecordHeaderSize, fields - kRecordHeaderSize);
        return true;
    }

    // A header that fits its kind, its place and the file: what a walk follows.
    bool Fits(std::uint64_t block, const std::uint8_t* head) const {
        const std::uint8_t kind = head[0];
        const std::uint64_t length = Get32(head + 8);
        if (kind > kThumbnail || length == 0 || length > m_blocks - block) return false;
        return RecordLengthFits(block, head);
    }

    // A header that also has its reserved bytes zero and a possible date key: what only a
    // record header, not damage or data, looks like.
    static bool Plausible(const std::uint8_t* head) {
        return head[0] <= kThumbnail && head[1] == 0 && head[6] == 0 && head[7] == 0 &&
               PossibleKey(head[0], head);
    }

    // Where a walk may start again after damage: a plausible, fitting header after which
    // the chain goes on (or the file ends).
    bool IsResyncPoint(std::uint64_t block) {
        std::uint8_t head[kBlockSize];
        if (!Head(block, head) || !Plausible(head) || !Fits(block, head)) return false;
        const std::uint64_t next = block + Get32(head + 8);
        if (next == m_blocks) return true;
        std::uint8_t after[kBlockSize];
        return Head(next, after) && Fits(next, after);
    }

    std::uint64_t NextResyncPoint(std::uint64_t from, std::uint64_t end) {
        for (std::uint64_t b = from; b < end; ++b)
            if (IsResyncPoint(b)) return b;
        return end;
    }

private:
    CFileHandle& m_file;
    const CBlowfishCipher& m_cipher;
    std::uint64_t m_blocks;
    QByteArray m_window;
    std::uint64_t m_windowStart = 0;
};

// The fewest blocks the record whose header is `head` needs for what it declares.
std::uint64_t NeededBlocks(const std::uint8_t* head) {
    const std::uint64_t length = Get32(head + 8);
    switch (head[0]) {
        case kPlainText: {
            const std::uint64_t bytes = head[kTextPacked] == 1 ? Get32(head + kTextStored) : Get32(head + kTextUnpacked);
            const std::uint64_t inFirst = kBlockSize - kPlainTextDataOffset;
            return bytes <= inFirst ? 1 : 1 + BlocksFor(bytes - inFirst);
        }
        case kRichText: {
            const std::uint64_t bytes = head[kTextPacked] == 1 ? Get64(head + kTextStored) : Get32(head + kTextUnpacked);
            return 1 + BlocksFor(bytes);
        }
        case kAttachment:
        case kThumbnail: {
            const bool packed = head[72] == 1;
            const std::uint64_t bytes = packed ? Get64(head + 80) : Get64(head + 32);
            return CAttachmentHeader::kFixedBlocks + BlocksFor(bytes);
        }
        default:
            return length;
    }
}

// What became of the records of one date.
struct SDateState {
    std::uint8_t recovered = 0;  // bit per kind
    bool damaged = false;
    std::set<std::uint32_t> attachments;
    std::set<std::uint32_t> thumbnails;
    bool Has(std::uint8_t kind) const { return (recovered >> kind) & 1; }
};

// The new store, written front to back: block 0 last, records appended as ciphertext. A
// record is appended in pieces and counts only once it is complete, so a record that
// turns out not to read whole is simply written over by the next one.
class CRepairTarget {
public:
    CRepairTarget(CFileSystem& fs, CUiPort& ui) : m_fs(fs), m_ui(ui) {}

    bool Create(const QString& path, bool overwrite) {
        EIoError err = EIoError::Ok;
        m_file = m_fs.OpenExclusive(path, overwrite ? CFileSystem::EOpenMode::CreateTruncate
                                                    : CFileSystem::EOpenMode::CreateNew, &err);
        m_path = path;
        return m_file != nullptr;
    }
    std::uint64_t Blocks() const { return m_blocks; }
    // Writes `size` enciphered bytes at `offset` bytes into the record being appended.
    bool WritePiece(std::uint64_t offset, const char* data, std::size_t size) {
        const SIoResult r = m_file->WriteAt(m_blocks * kBlockSize + offset, data, size);
        if (r.error == EIoError::DiskFull && !m_diskFullShown) {
            m_ui.Warn(StrId::DiskFull);
            m_diskFullShown = true;
        }
        return r.Ok();
    }
    void Commit(std::uint64_t blocks) { m_blocks += blocks; }
    // Block 0 (deciphered, block count filled in here), then length and sync.
    bool Finish(QByteArray header, const CBlowfishCipher& cipher) {
        Put32(Bytes(header) + Header::kBlockCount, std::uint32_t(m_blocks));
        cipher.Encipher(Bytes(header), kBlockSize);
        const bool ok = m_file->WriteAt(0, header.constData(), kBlockSize).Ok() &&
                        m_file->SetLength(m_blocks * kBlockSize) == EIoError::Ok &&
                        m_file->Sync() == EIoError::Ok;
        m_file.reset();
        return ok && m_fs.SyncFolder(QFileInfo(m_path).absolutePath()) == EIoError::Ok;
    }
    void Abandon() {
        m_file.reset();
        if (!m_path.isEmpty()) (void)m_fs.Remove(m_path);
    }

private:
    CFileSystem& m_fs;
    CUiPort& m_ui;
    QString m_path;
    std::unique_ptr<CFileHandle> m_file;
    std::uint64_t m_blocks = 1;  // block 0 is the header
    bool m_diskFullShown = false;
};

// One pass over the damaged file.
class CRepairPass {
public:
    CRepairPass(CSourceReader& reader, CFileHandle& file, const CBlowfishCipher& cipher,
                CRepairTarget& target, CUiPort& ui, SRepairReport& report)
        : m_reader(reader), m_file(file), m_cipher(cipher), m_target(target), m_ui(ui), m_report(report) {}

    enum class EEnd { Done, WriteFailed, Cancelled };

    EEnd Run() {
        const std::uint64_t blocks = m_reader.Blocks();
        std::uint64_t pos = 1;
        std::uint8_t head[kBlockSize];
        while (pos < blocks) {
            std::uint64_t next = 0;
            if (m_reader.Head(pos, head) && m_reader.Fits(pos, head)) {
                std::uint64_t length = Get32(head + 8);
                // A length grown by damage swallows the records after it: a header that
                // validates past what the record needs ends it.
                const std::uint64_t needed = std::max<std::uint64_t>(1, NeededBlocks(head));
                if (length > needed) {
                    const std::uint64_t end = m_reader.NextResyncPoint(pos + needed, pos + length);
                    if (end < pos + length) length = end - pos;
                }
                const EEnd e = Take(pos, head, length, length != Get32(head + 8));
                if (e != EEnd::Done) return e;
                next = pos + length;
            } else {
                // Damage: the next header that validates is where the walk goes on.
                next = m_reader.NextResyncPoint(pos + 1, blocks);
                bool taken = false;
                if (m_reader.Head(pos, head) && CSourceReader::Plausible(head) && head[0] != kFree) {
                    // The kind and date read: perhaps only the length was hit.
                    Put32(head + 8, std::uint32_t(std::min<std::uint64_t>(next - pos, 0xFFFFFFFFu)));
                    if (m_reader.Fits(pos, head)) {
                        const std::uint64_t before = m_report.recordsRecovered;
                        const EEnd e = Take(pos, head, next - pos, true);
                        if (e != EEnd::Done) return e;
                        taken = m_report.recordsRecovered != before;
                    } else {
                        Damaged(head);
                    }
                }
                if (!taken) m_report.unreadableBlocks += next - pos;
            }
            pos = next;
            if (m_ui.ProgressPump(int(pos * 100 / blocks))) return EEnd::Cancelled;
        }
        Classify();
        return EEnd::Done;
    }

private:
    void Damaged(const std::uint8_t* head) {
        ++m_report.recordsDamaged;
        if (IsDated(head[0])) m_dates[Key(head)].damaged = true;
    }
    static CDateKey Key(const std::uint8_t* head) {
        return CDateKey(static_cast<std::int16_t>(Get16(head + 2)), head[4], head[5]);
    }

    // Checks the record at `pos` of `length` blocks and, when it reads whole, appends it.
    // `lengthRepaired`: its header's length field was damaged and is written as `length`.
    EEnd Take(std::uint64_t pos, const std::uint8_t* head, std::uint64_t length, bool lengthRepaired) {
        const std::uint8_t kind = head[0];
        if (kind == kFree) return EEnd::Done;
        if (kind == kWeatherList && m_weatherTaken) return EEnd::Done;  // one per store
        bool writeFailed = false;
        if (!Copy(pos, head, length, lengthRepaired, writeFailed)) {
            if (writeFailed) return EEnd::WriteFailed;
            Damaged(head);
            return EEnd::Done;
        }
        m_target.Commit(length);
        ++m_report.recordsRecovered;
        if (kind == kWeatherList) m_weatherTaken = true;
        if (IsDated(kind)) {
            SDateState& d = m_dates[Key(head)];
            d.recovered |= std::uint8_t(1u << kind);
            if (kind == kAttachment) d.attachments.insert(Get32(head + 24));
            if (kind == kThumbnail) d.thumbnails.insert(Get32(head + 24));
        }
        return EEnd::Done;
    }

    // Streams the record to the target while the data it declares is checked: the range
    // of its data must lie inside it, and a zlib stream must inflate whole to no more than
    // the size declared. False when it does not read whole (or a write failed).
    bool Copy(std::uint64_t pos, const std::uint8_t* head, std::uint64_t length, bool lengthRepaired,
              bool& writeFailed) {
        const std::uint8_t kind = head[0];
        std::uint64_t dataOffset = 0;  // bytes into the record
        std::uint64_t dataBytes = 0;   // stored bytes to check
        std::uint64_t maxOutput = 0;
        bool packed = false;
        const std::uint64_t capacity = length * kBlockSize;
        switch (kind) {
            case kPlainText:
            case kRichText: {
                dataOffset = kind == kPlainText ? kPlainTextDataOffset : kRichDataOffset;
                packed = head[kTextPacked] == 1;
                maxOutput = Get32(head + kTextUnpacked);
                if (maxOutput > CDiaryStore::kMaxBodyBytes) return false;
                dataBytes = packed ? (kind == kPlainText ? Get32(head + kTextStored) : Get64(head + kTextStored))
                                   : maxOutput;
                break;
            }
            case kAttachment:
            case kThumbnail: {
                if (length < CAttachmentHeader::kFixedBlocks) return false;
                dataOffset = CAttachmentHeader::kDataOffset;
                packed = head[72] == 1;
                maxOutput = Get64(head + 32);
                dataBytes = packed ? Get64(head + 80) : maxOutput;
                break;
            }
            default:
                break;
        }
        if (dataOffset > capacity || dataBytes > capacity - dataOffset) return false;

        // The pieces of the record, enciphered as they are and deciphered for the check.
        std::uint64_t done = 0;  // blocks handed on
        QByteArray raw;
        QByteArray plain;
        qsizetype plainAt = 0;      // next unread byte of `plain`
        std::uint64_t consumed = 0;  // record bytes before plain[0]
        bool readFailed = false;
        auto nextPiece = [&]() -> bool {
            if (done == length) return false;
            const std::uint64_t count = std::min(kPieceBlocks, length - done);
            raw.resize(qsizetype(count * kBlockSize));
            if (!m_file.ReadAt((pos + done) * kBlockSize, raw.data(), std::size_t(raw.size())).Ok()) {
                readFailed = true;
                return false;
            }
            if (done == 0) {
                // The first block carries the header; a repaired length is written anew
                // (with the unused bytes of its cipher unit, which the damage hit too).
                if (lengthRepaired) {
                    std::uint8_t unit[8] = {};
                    Put32(unit, std::uint32_t(length));
                    m_cipher.Encipher(unit, sizeof unit);
                    std::memcpy(raw.data() + kLengthUnit, unit, sizeof unit);
                }
            }
            if (!m_target.WritePiece(done * kBlockSize, raw.constData(), std::size_t(raw.size()))) {
                writeFailed = true;
                return false;
            }
            consumed = done * kBlockSize;
            plain = raw;
            m_cipher.Decipher(Bytes(plain), std::size_t(plain.size()));
            plainAt = 0;
            done += count;
            return true;
        };
        if (!nextPiece()) return false;
        if (packed && dataBytes > 0) {
            // Skip to the data, then inflate exactly the stored bytes.
            std::uint64_t left = dataBytes;
            auto reader = [&](char* buffer, std::size_t want) -> std::int64_t {
                if (left == 0) return 0;
                for (;;) {
                    if (plainAt == plain.size()) {
                        if (!nextPiece()) return readFailed || writeFailed ? -1 : 0;
                        continue;
                    }
                    const std::uint64_t at = consumed + std::uint64_t(plainAt);
                    if (at >= dataOffset) break;
                    plainAt += qsizetype(std::min<std::uint64_t>(dataOffset - at, std::uint64_t(plain.size() - plainAt)));
                }
                const std::size_t n = std::size_t(std::min<std::uint64_t>(
                    {std::uint64_t(want), left, std::uint64_t(plain.size() - plainAt)}));
                std::memcpy(buffer, plain.constData() + plainAt, n);
                plainAt += qsizetype(n);
                left -= n;
                return std::int64_t(n);
            };
            const bool whole = CStreamCodec::ExpandStream(
                reader, [](const char*, std::size_t) { return true; }, maxOutput);
            if (!whole || writeFailed || readFailed) return false;
        }
        // The rest of the record is copied as it stands.
        while (done < length)
            if (!nextPiece()) return false;
        return true;
    }

    void Classify() {
        for (const auto& [key, d] : m_dates) {
            bool partly = d.damaged;
            if ((d.Has(kPlainText) || d.Has(kRichText)) && !d.Has(kEntry)) partly = true;
            if (d.Has(kRichText) && !d.Has(kPlainText)) partly = true;
            for (std::uint32_t n : d.thumbnails)
                if (!d.attachments.count(n)) partly = true;
            if (d.damaged && d.recovered == 0)
                m_report.lostDates.push_back(key);
            else if (partly)
                m_report.partlyLostDates.push_back(key);
        }
    }

    struct SKeyOrder {
        bool operator()(const CDateKey& a, const CDateKey& b) const { return a.ToText() < b.ToText(); }
    };

    CSourceReader& m_reader;
    CFileHandle& m_file;
    const CBlowfishCipher& m_cipher;
    CRepairTarget& m_target;
    CUiPort& m_ui;
    SRepairReport& m_report;
    std::map<CDateKey, SDateState, SKeyOrder> m_dates;
    bool m_weatherTaken = false;
};

// The header of a new store, as CDiaryStore::CreateStore writes it.
QByteArray NewStoreHeader() {
    QByteArray header(qsizetype(kBlockSize), '\0');
    auto* h = Bytes(header);
    h[0] = kStoreHeader;
    Put32(h + 8, 1);
    std::memcpy(h + Header::kMagic, Header::kMagicText, 7);
    h[Header::kFormatFlag] = 1;
    h[Header::kStamp1] = 4;
    h[Header::kStamp2] = 70;
    h[Header::kPasswordNoEnter] = 1;
    h[Header::kShrinkPictures] = 1;
    Put32(h + Header::kMaxPictureSide, CDiaryStore::kDefaultMaxPictureSide);
    return header;
}

}  // namespace

CStoreRepair::CStoreRepair(CUiPort& ui, CFileSystem* fs, const QByteArray& key)
    : m_ui(ui), m_fs(fs ? fs : &CFileSystem::Native()), m_key(key.isEmpty() ? CStoreKey::Application() : key) {}

bool CStoreRepair::LooksRepairable(const QString& path) const {
    EIoError err = EIoError::Ok;
    auto file = m_fs->OpenExclusive(path, CFileSystem::EOpenMode::ReadOnly, &err);
    if (!file) return false;
    const std::uint64_t blocks = std::min<std::uint64_t>(file->Length() / kBlockSize, 0xFFFFFFFFu);
    if (blocks < 2) return false;
    CBlowfishCipher cipher;
    cipher.SetKey(m_key);
    QByteArray header(qsizetype(kBlockSize), '\0');
    if (file->ReadAt(0, header.data(), kBlockSize).Ok()) {
        cipher.Decipher(Bytes(header), kBlockSize);
        if (std::memcmp(header.constData() + Header::kMagic, Header::kMagicText, 7) == 0) return true;
    }
    CSourceReader reader(*file, cipher, blocks);
    const std::uint64_t end = std::min(blocks, 1 + kProbeBlocks);
    return reader.NextResyncPoint(1, end) < end;
}

CStoreRepair::EResult CStoreRepair::Repair(const QString& sourcePath, const QString& targetPath,
                                           SRepairReport& report, bool overwrite) {
    report = SRepairReport();
    if (QFileInfo(sourcePath).absoluteFilePath() == QFileInfo(targetPath).absoluteFilePath())
        return EResult::Failed;
    EIoError err = EIoError::Ok;
    auto file = m_fs->OpenExclusive(sourcePath, CFileSystem::EOpenMode::ReadOnly, &err);
    if (!file) return EResult::Failed;
    CBlowfishCipher cipher;
    cipher.SetKey(m_key);
    const std::uint64_t blocks = std::min<std::uint64_t>(file->Length() / kBlockSize, 0xFFFFFFFFu);
    report.blocks = blocks;

    // The old header keeps the password and the store-wide settings when its magic reads.
    QByteArray header(qsizetype(kBlockSize), '\0');
    bool headerOk = blocks > 0 && file->ReadAt(0, header.data(), kBlockSize).Ok();
    if (headerOk) {
        cipher.Decipher(Bytes(header), kBlockSize);
        headerOk = std::memcmp(header.constData() + Header::kMagic, Header::kMagicText, 7) == 0;
    }
    if (headerOk) {
        auto* h = Bytes(header);
        h[0] = kStoreHeader;
        h[1] = 0;
        std::memset(h + 2, 0, 6);
        Put32(h + 8, 1);
    } else {
        header = NewStoreHeader();
        report.headerRebuilt = true;
    }

    CRepairTarget target(*m_fs, m_ui);
    if (!target.Create(targetPath, overwrite)) return EResult::Failed;
    CSourceReader reader(*file, cipher, blocks);
    m_ui.ProgressOpen(StrId::Repairing);
    CRepairPass pass(reader, *file, cipher, target, m_ui, report);
    const CRepairPass::EEnd end = pass.Run();
    m_ui.ProgressClose();
    if (end != CRepairPass::EEnd::Done) {
        target.Abandon();
        if (end == CRepairPass::EEnd::Cancelled)
            m_ui.ShowMessage(StrId::Cancelled, {}, CUiPort::EIcon::Information);
        return end == CRepairPass::EEnd::Cancelled ? EResult::Cancelled : EResult::Failed;
    }
    if (report.recordsRecovered == 0 && !headerOk) {
        target.Abandon();
        return EResult::NothingFound;
    }
    if (!target.Finish(header, cipher)) {
        target.Abandon();
        return EResult::Failed;
    }
    // What was written must be a store every walk accepts.
    CDiaryStore check(nullptr, m_fs);
    check.SetStoreKey(m_key);
    const bool valid = check.OpenStore(targetPath, true) == CDiaryStore::kOpened && check.ValidateStore();
    check.CloseStore();
    if (!valid) {
        target.Abandon();
        return EResult::Failed;
    }
    return EResult::Repaired;
}

QString CStoreRepair::RepairedPathFor(const QString& storePath) {
    const QFileInfo info(storePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".repaired"));
}

QString CStoreRepair::DamagedPathFor(const QString& storePath, CFileSystem& fs) {
    const QFileInfo info(storePath);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged"));
    QString path = stem;
    for (int n = 2; fs.Status(path).exists; ++n) path = stem + QString::number(n);
    return path;
}

bool CStoreRepair::ReplaceWithRepaired(const QString& storePath, const QString& repairedPath,
                                       CFileSystem& fs, QString* keptAs) {
    const QString kept = DamagedPathFor(storePath, fs);
    if (fs.Rename(storePath, kept) != EIoError::Ok) return false;
    if (fs.Rename(repairedPath, storePath) != EIoError::Ok) {
        (void)fs.Rename(kept, storePath);
        return false;
    }
    (void)fs.SyncFolder(QFileInfo(storePath).absolutePath());
    if (keptAs) *keptAs = kept;
    return true;
}

QString CStoreRepair::DatesText(const std::vector<CDateKey>& dates, int max) {
    if (dates.empty()) return CStringTable::Text(StrId::RepairNoDates);
    QStringList shown;
    for (std::size_t i = 0; i < dates.size() && i < std::size_t(max); ++i) shown << dates[i].SlashText();
    QString text = shown.join(QStringLiteral("、"));
    if (dates.size() > std::size_t(max))
        text += CStringTable::Format(StrId::RepairMoreDates, {QString::number(dates.size() - std::size_t(max))});
    return text;
}

QList<QVariant> CStoreRepair::ReportArguments(const SRepairReport& report, const QString& keptAs) {
    const QString unreadable =
        report.unreadableBlocks == 0
            ? QString()
            : CStringTable::Format(StrId::RepairUnreadableBlocks, {QString::number(report.unreadableBlocks)});
    const QString header = report.headerRebuilt ? CStringTable::Text(StrId::RepairHeaderRebuilt) : QString();
    return {QString::number(report.recordsRecovered), DatesText(report.lostDates),
            DatesText(report.partlyLostDates), unreadable, header, QDir::toNativeSeparators(keptAs)};
}
