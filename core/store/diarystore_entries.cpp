// Entries of CDiaryStore: the entry record with its title, weather and colours, and the
// plain-text and rich-text records of its body; reading, building, saving and recolouring.
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/streamcodec.h"

using namespace StoreFormat;

namespace {

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

constexpr int kPlainHeaderBytes = 44;  // data of a plain-text record starts here
constexpr std::uint64_t kPlainFirstData = kBlockSize - kPlainHeaderBytes;  // 84

}  // namespace

// ---- Reading records -------------------------------------------------------------------

std::uint64_t CDiaryStore::ReadEntry(const CDateKey& key, CEntryRecord* entry,
                                     QByteArray* block1) const {
    QByteArray blocks;
    const std::uint64_t pos = FindRecord(kEntry, key, &blocks);
    if (pos == 0) return 0;
    CEntryRecord rec;
    if (!CEntryRecord::Decode(blocks, rec)) return 0;
    if (entry) *entry = rec;
    if (block1) *block1 = blocks.left(qsizetype(kBlockSize));
    return pos;
}

std::optional<QString> CDiaryStore::ReadPlainText(const CDateKey& key) const {
    const std::uint64_t pos = Index().First(kPlainText, key);
    if (pos == 0) return std::nullopt;
    return ReadPlainTextAt(pos);
}

std::optional<QByteArray> CDiaryStore::UnpackBody(const QByteArray& record,
                                                  std::uint64_t dataOffset, std::uint64_t unpacked,
                                                  bool packed, std::uint64_t stored) const {
    // The data must lie inside the record, and inflate to no more than the record says.
    const std::uint64_t capacity =
        std::uint64_t(record.size()) - std::min<std::uint64_t>(dataOffset, record.size());
    const char* data = record.constData() + std::min<std::uint64_t>(dataOffset, record.size());
    QByteArray out;
    if (unpacked > kMaxBodyBytes) {
        // No body is that long: the size is damaged, or the record was made to exhaust memory.
        Message(StrId::DecompressFailed);
        return std::nullopt;
    }
    if (!packed) {
        if (unpacked <= capacity) return QByteArray(data, qsizetype(unpacked));
    } else if (stored <= capacity && CStreamCodec::Expand(data, stored, out, unpacked)) {
        return out;
    }
    Message(StrId::DecompressFailed);
    return std::nullopt;
}

std::optional<QString> CDiaryStore::ReadPlainTextAt(std::uint64_t position) const {
    QByteArray rec;
    if (!ReadRecordData(position, rec)) return std::nullopt;
    const auto* b = Bytes(rec);
    if (b[0] != kPlainText) return std::nullopt;
    const auto text = UnpackBody(rec, kPlainHeaderBytes, Get32(b + 24), b[28] == 1, Get32(b + 32));
    if (!text) return std::nullopt;
    // UTF-16LE up to the first NUL.
    const qsizetype n = text->size() / 2;
    QString s(n, Qt::Uninitialized);
    std::memcpy(s.data(), text->constData(), std::size_t(n) * 2);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (QChar& c : s) c = QChar(qFromLittleEndian(c.unicode()));
    }
    const qsizetype end = s.indexOf(QChar(0));
    if (end >= 0) s.truncate(end);
    return s;
}

std::uint64_t CDiaryStore::FindRichText(const CDateKey& key) const {
    return Index().First(kRichText, key);
}

std::optional<QByteArray> CDiaryStore::ReadRichText(const CDateKey& key) const {
    const std::uint64_t pos = FindRichText(key);
    if (pos == 0) return std::nullopt;
    return ReadRichTextAt(pos);
}

std::optional<QByteArray> CDiaryStore::ReadRichTextAt(std::uint64_t position) const {
    QByteArray rec;
    if (!ReadRecordData(position, rec)) return std::nullopt;
    const auto* b = Bytes(rec);
    if (b[0] != kRichText) return std::nullopt;
    return UnpackBody(rec, kBlockSize, Get32(b + 24), b[28] == 1, Get64(b + 32));
}

// ---- Building and saving entries -------------------------------------------------------

bool CDiaryStore::BuildPlainTextRecord(const CDateKey& key, const QString& text,
                                       QByteArray& image) {
    // UTF-16LE text with its terminating NUL, compressed.
    if (std::uint64_t(text.size() + 1) * 2 > kMaxBodyBytes) {
        Message(StrId::BodyTooLarge);
        return false;
    }
    QByteArray raw(qsizetype((text.size() + 1) * 2), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) Put16(Bytes(raw) + 2 * i, text[i].unicode());
    QByteArray packed;
    if (!CStreamCodec::Compress(raw.constData(), std::size_t(raw.size()), packed)) {
        Message(StrId::CompressFailed);
        return false;
    }
    const std::uint64_t stored = std::uint64_t(packed.size());
    const std::uint64_t length =
        stored <= kPlainFirstData ? 1 : 2 + (stored - kPlainFirstData) / kBlockSize;
    image = QByteArray(qsizetype(length * kBlockSize), '\0');
    auto* b = Bytes(image);
    SRecordHeader h;
    h.kind = kPlainText;
    h.key = key;
    h.length = std::uint32_t(length);
    h.Encode(b);
    Put32(b + 24, std::uint32_t(raw.size()));
    b[28] = 1;
    Put32(b + 32, std::uint32_t(stored));
    std::memcpy(b + kPlainHeaderBytes, packed.constData(), std::size_t(packed.size()));
    return true;
}

bool CDiaryStore::BuildRichTextRecord(const CDateKey& key, const QByteArray& rtf,
                                      QByteArray& image) {
    if (std::uint64_t(rtf.size()) > kMaxBodyBytes) {
        Message(StrId::BodyTooLarge);
        return false;
    }
    QByteArray packed;
    if (!CStreamCodec::Compress(rtf.constData(), std::size_t(rtf.size()), packed)) {
        Message(StrId::CompressFailed);
        return false;
    }
    const std::uint64_t stored = std::uint64_t(packed.size());
    const std::uint64_t length = 2 + stored / kBlockSize;
    image = QByteArray(qsizetype(length * kBlockSize), '\0');
    auto* b = Bytes(image);
    SRecordHeader h;
    h.kind = kRichText;
    h.key = key;
    h.length = std::uint32_t(length);
    h.Encode(b);
    Put32(b + 24, std::uint32_t(rtf.size()));
    b[28] = 1;
    Put64(b + 32, stored);
    std::memcpy(b + kBlockSize, packed.constData(), std::size_t(packed.size()));
    return true;
}

bool CDiaryStore::SaveEntry(const CDateKey& key, const SEntryContent& content) {
    if (!CanWrite()) return false;
    // The records of the previous version, freed only once the new version is complete.
    std::vector<std::uint64_t> old;
    for (std::uint8_t kind : {kEntry, kPlainText, kRichText}) {
        if (const auto* s = Index().Find(kind, key)) old.insert(old.end(), s->begin(), s->end());
    }
    std::vector<std::uint64_t> written;
    if (!content.IsEmpty()) {
        CEntryRecord entry = content.entry;
        entry.title.truncate(CEntryRecord::kTitleUnits);
        QByteArray plain;
        QByteArray rich;
        if (!BuildPlainTextRecord(key, content.plainText, plain)) return false;
        const bool withRich = content.richText.has_value() && !GetPlainTextMode();
        if (withRich && !BuildRichTextRecord(key, *content.richText, rich)) return false;
        // One step: the data of all three records, one sync, then their headers.
        std::vector<QByteArray> images{entry.Encode(key), std::move(plain)};
        if (!rich.isEmpty()) images.push_back(std::move(rich));
        if (!WriteRecords(std::move(images), &written)) return false;
    }
    return CommitReplacement(old, written);
}

bool CDiaryStore::SetEntryColours(const CDateKey& key, const STitleColours& colours) {
    if (!CanWrite()) return false;
    QByteArray block1;
    const std::uint64_t pos = ReadEntry(key, nullptr, &block1);
    if (pos == 0) {
        CEntryRecord entry;
        entry.colours = colours;
        return Durable(WriteRecord(entry.Encode(key)));
    }
    CEntryRecord::PutColours(Bytes(block1), colours);
    return Durable(WriteBlocks(pos, block1));
}
