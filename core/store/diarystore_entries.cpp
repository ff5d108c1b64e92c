// Entries of CDiaryStore: the entry record with its title, weather and colours, and the
// plain-text and rich-text records of its body; reading, building, saving and recolouring.
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/recordcontent.h"
#include "core/store/streamcodec.h"

using namespace StoreFormat;

namespace {

// Writable unsigned view of the array's bytes; non-const data() detaches a shared array first.
std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

constexpr int kPlainHeaderBytes = 44;  // data of a plain-text record starts here
constexpr std::uint64_t kPlainFirstData = kBlockSize - kPlainHeaderBytes;  // 84

}  // namespace

// ---- Reading records -------------------------------------------------------------------

std::uint64_t CDiaryStore::ReadEntry(const CDateKey& key, CEntryRecord* entry,
                                     QByteArray* block1) const {
    QByteArray blocks;
    // For kEntry, FindRecord reads up to two blocks of the record into blocks.
    const std::uint64_t pos = FindRecord(kEntry, key, &blocks);
    if (pos == 0) return 0;
    CEntryRecord rec;
    // A record that does not decode counts as absent: 0 is returned and neither output is set.
    if (!CEntryRecord::Decode(blocks, rec)) return 0;
    if (entry) *entry = rec;
    // Only the first block is handed back, the block SetEntryColours patches.
    if (block1) *block1 = blocks.left(qsizetype(kBlockSize));
    return pos;
}

std::optional<QString> CDiaryStore::ReadPlainText(const CDateKey& key) const {
    // Position 0 means there is no plain-text record for this key.
    const std::uint64_t pos = Index().First(kPlainText, key);
    if (pos == 0) return std::nullopt;
    return ReadPlainTextAt(pos);
}

std::optional<QByteArray> CDiaryStore::UnpackBody(const QByteArray& record,
                                                  std::uint64_t dataOffset, std::uint64_t unpacked,
                                                  bool packed, std::uint64_t stored) const {
    // A size past kMaxBodyBytes is damage, or a record made to exhaust memory.
    auto out = RecordContent::UnpackBody(record, dataOffset, unpacked, packed, stored, kMaxBodyBytes);
    // Any failure of the shared unpacking is shown as a decompression failure; the caller sees
    // only nullopt.
    if (!out) Message(StrId::DecompressFailed);
    return out;
}

std::optional<QString> CDiaryStore::ReadPlainTextAt(std::uint64_t position) const {
    QByteArray rec;
    if (!ReadRecordData(position, rec)) return std::nullopt;
    QString text;
    // A record of another kind at this position gives nullopt with no message; only damaged data
    // is reported.
    switch (RecordContent::PlainText(rec, kMaxBodyBytes, text)) {
        case RecordContent::EBody::Ok:
            return text;
        case RecordContent::EBody::Damaged:
            Message(StrId::DecompressFailed);
            break;
        case RecordContent::EBody::WrongKind:
            break;
    }
    return std::nullopt;
}

namespace {

// UTF-16LE bytes as text, up to the first NUL; whether a NUL (the text's end) was found.
bool TextOfUtf16(const QByteArray& bytes, QString& text) {
    // An odd trailing byte is dropped: 7 bytes give 3 characters.
    const qsizetype n = bytes.size() / 2;
    text.resize(n);
    std::memcpy(text.data(), bytes.constData(), std::size_t(n) * 2);
    // The bytes are little-endian; on a big-endian host each unit is swapped after the copy.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (QChar& c : text) c = QChar(qFromLittleEndian(c.unicode()));
    }
    const qsizetype end = text.indexOf(QChar(0));
    // Without a NUL the text keeps every character decoded so far, so callers can test a partial
    // text.
    if (end < 0) return false;
    text.truncate(end);
    return true;
}

}  // namespace

std::optional<QString> CDiaryStore::ReadPlainTextStartAt(std::uint64_t position,
                                                         const TextEnough& enough) const {
    // The first read takes a few blocks: one system call costs more than deciphering them,
    // and a first line mostly lies within them.
    constexpr std::uint64_t kFirstRead = 4;
    // A position the index does not know, or a record of no blocks, gives nullopt before anything
    // is read.
    const SIndexEntry* e = Index().At(position);
    QByteArray block;
    if (!e || e->length == 0 || !ReadBlocks(position, std::min<std::uint64_t>(e->length, kFirstRead), block))
        return std::nullopt;
    const auto* b = Bytes(block);
    if (b[0] != kPlainText) return std::nullopt;
    // Unpacked size at 24, compressed flag at 28, stored size at 32; uncompressed data is stored
    // at its unpacked size.
    const std::uint64_t unpacked = Get32(b + 24);
    const bool packed = b[28] == 1;
    const std::uint64_t stored = packed ? Get32(b + 32) : unpacked;
    // The same checks of the sizes as a whole read makes, before any data is read.
    const std::uint64_t capacity = std::uint64_t(e->length) * kBlockSize - kPlainHeaderBytes;
    if (unpacked > kMaxBodyBytes || stored > capacity) {
        Message(StrId::DecompressFailed);
        return std::nullopt;
    }

    // The data after the header: what the first read brought, then runs of blocks that
    // double in length, each deciphered once read.
    std::uint64_t nextBlock = position + std::uint64_t(block.size()) / kBlockSize;
    std::uint64_t dataLeft = stored;
    std::uint64_t run = 4;
    // The first piece is what followed the 44 header bytes; it may run past the stored data, which
    // dataLeft keeps out.
    QByteArray piece = block.mid(kPlainHeaderBytes);
    qsizetype pieceAt = 0;
    bool readFailed = false;
    // Fills at most size bytes from the record's data and returns how many; 0 once the stored
    // bytes are used up, -1 after a failed read.
    const auto source = [&](char* buffer, std::size_t size) -> std::int64_t {
        std::size_t given = 0;
        while (given < size && dataLeft > 0) {
            if (pieceAt == piece.size()) {
                // Blocks still needed, capped by the run: with 300 bytes left and a run of 4,
                // ceil(300 / 128) = 3 blocks are read.
                const std::uint64_t count = std::min(run, (dataLeft + kBlockSize - 1) / kBlockSize);
                if (!ReadBlocks(nextBlock, count, piece)) {
                    readFailed = true;
                    return -1;
                }
                nextBlock += count;
                // Runs go 4, 8, 16, 32 blocks and then stay at 32.
                run = std::min<std::uint64_t>(run * 2, 32);
                pieceAt = 0;
            }
            const std::size_t n = std::size_t(
                std::min<std::uint64_t>({size - given, std::uint64_t(piece.size() - pieceAt), dataLeft}));
            std::memcpy(buffer + given, piece.constData() + pieceAt, n);
            given += n;
            pieceAt += qsizetype(n);
            dataLeft -= n;
            // Hand over what one read brought; inflation asks again when it needs more.
            if (pieceAt == piece.size()) break;
        }
        return std::int64_t(given);
    };

    QString text;
    QByteArray bytes;
    const auto textEnough = [&](const QByteArray& out) {
        // Reading stops once the text's NUL has appeared or the caller's test, when one is given,
        // accepts the partial text.
        return TextOfUtf16(out, text) || (enough && enough(text));
    };
    if (packed) {
        // Expansion draws on the source only until textEnough holds or the unpacked size is
        // reached.
        const CStreamCodec::EPrefix result = CStreamCodec::ExpandPrefix(source, bytes, unpacked, textEnough);
        if (result == CStreamCodec::EPrefix::Failed) {
            // When a block read failed the data was never seen, so no decompression message is
            // shown.
            if (!readFailed) Message(StrId::DecompressFailed);
            return std::nullopt;
        }
    } else {
        // Stored as it is: the text grows by what each read brings.
        char buffer[4096];
        for (;;) {
            const std::int64_t n = source(buffer, sizeof buffer);
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            bytes.append(buffer, qsizetype(n));
            if (textEnough(bytes)) break;
        }
    }
    // Cuts the result at its NUL; without one the whole decoded prefix is returned.
    TextOfUtf16(bytes, text);
    return text;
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
    // A record of another kind at this position gives nullopt with no message.
    if (b[0] != kRichText) return std::nullopt;
    // Rich-text data begins at the second block, and its stored size is a 64-bit field at 32,
    // where the plain-text record has 32 bits.
    return UnpackBody(rec, kBlockSize, Get32(b + 24), b[28] == 1, Get64(b + 32));
}

// ---- Building and saving entries -------------------------------------------------------

bool CDiaryStore::BuildPlainTextRecord(const CDateKey& key, const QString& text,
                                       QByteArray& image) {
    const int message = PlainTextImage(key, text, image);
    // Same image as PlainTextImage, but any message is shown at once; true only when an image was
    // built.
    if (message != 0) Message(message);
    return message == 0;
}

int CDiaryStore::PlainTextImage(const CDateKey& key, const QString& text, QByteArray& image) {
    // UTF-16LE text with its terminating NUL, compressed.
    if (std::uint64_t(text.size() + 1) * 2 > kMaxBodyBytes) return StrId::BodyTooLarge;
    QByteArray raw(qsizetype((text.size() + 1) * 2), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) Put16(Bytes(raw) + 2 * i, text[i].unicode());
    QByteArray packed;
    if (!CStreamCodec::Compress(raw.constData(), std::size_t(raw.size()), packed))
        return StrId::CompressFailed;
    const std::uint64_t stored = std::uint64_t(packed.size());
    // Data past the 84 bytes of the first block fills further blocks: stored 84 gives 1 block, 85
    // gives 2, and 300 gives 2 + 216 / 128 = 3, which hold 340.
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
    // The flag at 28 always says compressed; this builder never stores raw text.
    b[28] = 1;
    Put32(b + 32, std::uint32_t(stored));
    std::memcpy(b + kPlainHeaderBytes, packed.constData(), std::size_t(packed.size()));
    return 0;
}

bool CDiaryStore::BuildRichTextRecord(const CDateKey& key, const QByteArray& rtf,
                                      QByteArray& image) {
    const int message = RichTextImage(key, rtf, image);
    if (message != 0) Message(message);
    return message == 0;
}

int CDiaryStore::RichTextImage(const CDateKey& key, const QByteArray& rtf, QByteArray& image) {
    if (std::uint64_t(rtf.size()) > kMaxBodyBytes) return StrId::BodyTooLarge;
    QByteArray packed;
    if (!CStreamCodec::Compress(rtf.constData(), std::size_t(rtf.size()), packed))
        return StrId::CompressFailed;
    const std::uint64_t stored = std::uint64_t(packed.size());
    // One header block, then data from the second block on: stored 256 gives 4 blocks with room
    // for 384 data bytes, and stored 0 still gives 2.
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
    return 0;
}

bool CDiaryStore::SaveEntry(const CDateKey& key, const SEntryContent& content) {
    if (!CanWrite()) return false;
    // The records of the previous version, freed only once the new version is complete.
    std::vector<std::uint64_t> old;
    for (std::uint8_t kind : {kEntry, kPlainText, kRichText}) {
        if (const auto* s = Index().Find(kind, key)) old.insert(old.end(), s->begin(), s->end());
    }
    std::vector<std::uint64_t> written;
    // Empty content writes nothing, so the commit only frees the old records and the day's entry
    // goes away.
    if (!content.IsEmpty()) {
        CEntryRecord entry = content.entry;
        entry.title.truncate(CEntryRecord::kTitleUnits);
        QByteArray plain;
        QByteArray rich;
        if (!BuildPlainTextRecord(key, content.plainText, plain)) return false;
        // In plain-text mode the rich text is dropped even when present.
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
    // With no entry record yet, a new one is written that holds only the colours.
    if (pos == 0) {
        CEntryRecord entry;
        entry.colours = colours;
        return Durable(WriteRecord(entry.Encode(key)));
    }
    // An existing entry is changed in place: only its first block is rewritten and no new record
    // is made.
    CEntryRecord::PutColours(Bytes(block1), colours);
    return Durable(WriteBlocks(pos, block1));
}
