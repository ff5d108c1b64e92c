// The record level of CDiaryStore: finding and walking records, entries and their bodies,
// deleting, sticky notes, the weather list and the password.
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/resources/stringids.h"
#include "core/store/codepage.h"
#include "core/store/diarystore.h"
#include "core/store/streamcodec.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

// Writable unsigned view of the array's bytes; non-const data() detaches a shared array first.
std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

constexpr int kPlainHeaderBytes = 44;  // data of a plain-text record starts here
constexpr std::uint64_t kPlainFirstData = kBlockSize - kPlainHeaderBytes;  // 84

}  // namespace

// ---- Finding and walking -------------------------------------------------------------

std::uint64_t CDiaryStore::FindRecord(std::uint8_t kind, const CDateKey& key, QByteArray* fixedBlocks) const {
    const std::uint64_t pos = m_index.First(kind, key);
    // Without fixedBlocks only the position is looked up and nothing is read.
    if (pos == 0 || !fixedBlocks) return pos;
    const SIndexEntry* e = m_index.At(pos);
    std::uint64_t count = 1;
    // Entry records are read up to 2 blocks, sticky notes up to 3, any other kind 1; the min keeps
    // a shorter record from being read past its end.
    if (kind == kEntry) count = std::min<std::uint64_t>(2, e->length);
    if (kind == kStickyNote) count = std::min<std::uint64_t>(3, e->length);
    // A failed read reports the record as missing.
    if (!ReadBlocks(pos, count, *fixedBlocks)) return 0;
    return pos;
}

namespace {
// The record header as the index knows it; the kind-specific bytes 12-23 are unused by
// every record kind the store writes, so walks need not read the file for them.
SRecordHeader HeaderFromIndex(const SIndexEntry& e) {
    SRecordHeader h;
    h.kind = e.kind;
    h.key = e.key;
    h.length = e.length;
    return h;
}
}  // namespace

std::uint64_t CDiaryStore::NextRecord(std::uint64_t from, CKindSet kinds, SRecordHeader* header) const {
    const auto& records = m_index.Records();
    // lower_bound includes from itself, so a walk passes the last position plus one to move on.
    for (auto it = records.lower_bound(from); it != records.end(); ++it) {
        if (!kinds.Has(it->second.kind)) continue;
        // The header comes from the index alone; no block is read.
        if (header) *header = HeaderFromIndex(it->second);
        return it->first;
    }
    return 0;
}

std::uint64_t CDiaryStore::NextRecordOfYear(std::uint64_t from, int year, SRecordHeader* header) const {
    // The first position of the year's list that is not before from; 0 when none is left.
    for (std::uint64_t pos : m_index.RecordsOfYear(year)) {
        if (pos < from) continue;
        if (header) *header = HeaderFromIndex(*m_index.At(pos));
        return pos;
    }
    return 0;
}

std::uint64_t CDiaryStore::NextRecordByDate(const CDateKey& key) const {
    // Nearest later key among plain-text and attachment records; on equal keys the first
    // record in the file wins.
    std::uint64_t bestPos = 0;
    std::optional<CDateKey> best;
    for (const auto& [pos, e] : m_index.Records()) {
        if (e.kind != kPlainText && e.kind != kAttachment) continue;
        // The key must be strictly later, and the best is replaced only by a strictly earlier key,
        // so of equal keys the first one met stays.
        if (key < e.key && (!best || e.key < *best)) {
            best = e.key;
            bestPos = pos;
        }
    }
    return bestPos;
}

// Mirror of NextRecordByDate: nearest strictly earlier key among plain-text and attachment
// records, the first in file order on ties, 0 if none.
std::uint64_t CDiaryStore::PreviousRecordByDate(const CDateKey& key) const {
    std::uint64_t bestPos = 0;
    std::optional<CDateKey> best;
    for (const auto& [pos, e] : m_index.Records()) {
        if (e.kind != kPlainText && e.kind != kAttachment) continue;
        if (e.key < key && (!best || *best < e.key)) {
            best = e.key;
            bestPos = pos;
        }
    }
    return bestPos;
}

bool CDiaryStore::CountRecords(const QString& lowest, const QString& highest,
                               std::array<std::uint64_t, 8>& counts) const {
    // Counts are zeroed before the checks, so a closed file or a broken chain returns false with
    // every count 0.
    counts.fill(0);
    if (!m_file.IsOpen() || !m_chainOk) return false;
    for (const auto& [pos, e] : m_index.Records()) {
        // Position 0 is skipped and never counted.
        if (pos == 0) continue;
        // The range test compares the text form of each key with lowest and highest.
        if (!CDateKey::InRange(e.key.ToText(), lowest, highest)) continue;
        // A kind past 7 has no slot in counts and fails the whole count; counts made up to then
        // stay in the array.
        if (e.kind > 7) return false;
        ++counts[e.kind];
    }
    return true;
}

// ---- Reading records -------------------------------------------------------------------

bool CDiaryStore::ReadRecordData(std::uint64_t position, QByteArray& record) const {
    const SIndexEntry* e = m_index.At(position);
    if (!e) return false;
    // Reads every block of the record, as many as the index gives for its length.
    return ReadBlocks(position, e->length, record);
}

// Position of the day's entry record, 0 when absent or not decodable; block1 receives its first
// block for patching.
std::uint64_t CDiaryStore::ReadEntry(const CDateKey& key, CEntryRecord* entry, QByteArray* block1) const {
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
    const std::uint64_t pos = m_index.First(kPlainText, key);
    if (pos == 0) return std::nullopt;
    return ReadPlainTextAt(pos);
}

std::optional<QByteArray> CDiaryStore::UnpackBody(const QByteArray& record, std::uint64_t dataOffset,
                                                  std::uint64_t unpacked, bool packed, std::uint64_t stored) const {
    // The data must lie inside the record, and inflate to no more than the record says.
    const std::uint64_t capacity = std::uint64_t(record.size()) - std::min<std::uint64_t>(dataOffset, record.size());
    const char* data = record.constData() + std::min<std::uint64_t>(dataOffset, record.size());
    QByteArray out;
    if (!packed) {
        // Raw data is copied only when the record holds all of it.
        if (unpacked <= capacity) return QByteArray(data, qsizetype(unpacked));
    } else if (stored <= capacity && CStreamCodec::Expand(data, stored, out, unpacked)) {
        return out;
    }
    // Every other outcome is reported here, once.
    Message(StrId::DecompressFailed);
    return std::nullopt;
}

std::optional<QString> CDiaryStore::ReadPlainTextAt(std::uint64_t position) const {
    QByteArray rec;
    if (!ReadRecordData(position, rec)) return std::nullopt;
    const auto* b = Bytes(rec);
    // A record of another kind gives nullopt with no message.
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
    // Without a NUL the whole decoded text is kept.
    if (end >= 0) s.truncate(end);
    return s;
}

std::uint64_t CDiaryStore::FindRichText(const CDateKey& key) const { return m_index.First(kRichText, key); }

std::optional<QByteArray> CDiaryStore::ReadRichText(const CDateKey& key) const {
    const std::uint64_t pos = FindRichText(key);
    if (pos == 0) return std::nullopt;
    QByteArray rec;
    if (!ReadRecordData(pos, rec)) return std::nullopt;
    const auto* b = Bytes(rec);
    // Rich-text data begins at the second block, with a 64-bit stored size at 32.
    return UnpackBody(rec, kBlockSize, Get32(b + 24), b[28] == 1, Get64(b + 32));
}

// ---- Building and saving entries -------------------------------------------------------

bool CDiaryStore::BuildPlainTextRecord(const CDateKey& key, const QString& text, QByteArray& image) {
    // UTF-16LE text with its terminating NUL, compressed.
    QByteArray raw(qsizetype((text.size() + 1) * 2), '\0');
    // The last two bytes are never written and stay zero as the terminating NUL.
    for (qsizetype i = 0; i < text.size(); ++i) Put16(Bytes(raw) + 2 * i, text[i].unicode());
    QByteArray packed;
    if (!CStreamCodec::Compress(raw.constData(), std::size_t(raw.size()), packed)) {
        Message(StrId::CompressFailed);
        return false;
    }
    const std::uint64_t stored = std::uint64_t(packed.size());
    // Past the 84 data bytes of the first block each further 128 bytes needs a block: stored 300
    // gives 2 + 216 / 128 = 3 blocks.
    const std::uint64_t length = stored <= kPlainFirstData ? 1 : 2 + (stored - kPlainFirstData) / kBlockSize;
    image = QByteArray(qsizetype(length * kBlockSize), '\0');
    auto* b = Bytes(image);
    SRecordHeader h;
    h.kind = kPlainText;
    h.key = key;
    h.length = std::uint32_t(length);
    h.Encode(b);
    Put32(b + 24, std::uint32_t(raw.size()));
    // Always marked compressed.
    b[28] = 1;
    Put32(b + 32, std::uint32_t(stored));
    std::memcpy(b + kPlainHeaderBytes, packed.constData(), std::size_t(packed.size()));
    return true;
}

bool CDiaryStore::BuildRichTextRecord(const CDateKey& key, const QByteArray& rtf, QByteArray& image) {
    QByteArray packed;
    if (!CStreamCodec::Compress(rtf.constData(), std::size_t(rtf.size()), packed)) {
        Message(StrId::CompressFailed);
        return false;
    }
    const std::uint64_t stored = std::uint64_t(packed.size());
    // Data starts on the second block: stored 256 gives 4 blocks, stored 0 gives 2.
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
        if (const auto* s = m_index.Find(kind, key)) old.insert(old.end(), s->begin(), s->end());
    }
    std::vector<std::uint64_t> written;
    // A failure part-way frees the records already written, so no half-written new version stays;
    // the old one has not been touched yet.
    auto rollback = [&] {
        (void)FreeRecords(written);
        return false;
    };
    if (!content.IsEmpty()) {
        CEntryRecord entry = content.entry;
        entry.title.truncate(CEntryRecord::kTitleUnits);
        QByteArray plain;
        QByteArray rich;
        if (!BuildPlainTextRecord(key, content.plainText, plain)) return false;
        const bool withRich = content.richText.has_value() && !GetPlainTextMode();
        if (withRich && !BuildRichTextRecord(key, *content.richText, rich)) return false;
        const QByteArray entryImage = entry.Encode(key);
        // Written in order entry, plain text, rich text; the rich image is empty when none was
        // built and is skipped.
        for (const QByteArray* image : std::initializer_list<const QByteArray*>{&entryImage, &plain, &rich}) {
            if (image->isEmpty()) continue;
            std::uint64_t pos = 0;
            if (!WriteRecord(*image, &pos)) return rollback();
            written.push_back(pos);
        }
    }
    return CommitReplacement(old, written);
}

bool CDiaryStore::CommitReplacement(const std::vector<std::uint64_t>& old,
                                    const std::vector<std::uint64_t>& written) {
    // Free the old records; if a free fails, bring back the ones already freed and drop
    // the new version, so that what the records hold is exactly as before.
    std::vector<std::pair<std::uint64_t, std::uint8_t>> freed;
    for (std::uint64_t pos : old) {
        // The kind is read before the free, because SetRecordKind needs it to bring the record
        // back.
        const std::uint8_t kind = m_index.At(pos)->kind;
        if (!FreeRecord(pos)) {
            // Earlier frees are undone by restoring their kinds, then every new record is freed.
            for (const auto& [p, k] : freed) (void)SetRecordKind(p, k);
            (void)FreeRecords(written);
            return false;
        }
        freed.emplace_back(pos, kind);
    }
    return true;
}

bool CDiaryStore::SetEntryColours(const CDateKey& key, const STitleColours& colours) {
    if (!CanWrite()) return false;
    QByteArray block1;
    const std::uint64_t pos = ReadEntry(key, nullptr, &block1);
    // No entry record yet: one is written that holds only these colours.
    if (pos == 0) {
        CEntryRecord entry;
        entry.colours = colours;
        return WriteRecord(entry.Encode(key));
    }
    CEntryRecord::PutColours(Bytes(block1), colours);
    // An existing entry has only its first block rewritten in place.
    return WriteBlocks(pos, block1);
}

// ---- Deleting --------------------------------------------------------------------------

bool CDiaryStore::DeleteDay(const CDateKey& key, bool withAttachments, bool withStickyNote) {
    if (!CanWrite()) return false;
    std::vector<std::uint64_t> blocks;
    std::vector<std::uint8_t> kinds = {kEntry, kPlainText, kRichText};
    // Attachments with thumbnails, and the sticky note, are freed only when asked.
    if (withAttachments) kinds.insert(kinds.end(), {kAttachment, kThumbnail});
    if (withStickyNote) kinds.push_back(kStickyNote);
    for (std::uint8_t kind : kinds)
        if (const auto* s = m_index.Find(kind, key)) blocks.insert(blocks.end(), s->begin(), s->end());
    // FreeRecords receives the positions in file order.
    std::sort(blocks.begin(), blocks.end());
    return FreeRecords(blocks);
}

bool CDiaryStore::DeleteAllData() {
    if (!CanWrite()) return false;
    std::vector<std::uint64_t> blocks;
    for (const auto& [pos, e] : m_index.Records())
        if (pos != 0 && e.kind >= kEntry && e.kind <= kThumbnail && e.kind != kWeatherList) blocks.push_back(pos);
    return FreeRecords(blocks);
}

// ---- Sticky notes ----------------------------------------------------------------------

std::uint64_t CDiaryStore::ReadStickyNote(const CDateKey& key, CStickyNoteRecord* note) const {
    QByteArray blocks;
    // Without note only the position is looked up, and nothing is read.
    const std::uint64_t pos = FindRecord(kStickyNote, key, note ? &blocks : nullptr);
    if (pos == 0 || !note) return pos;
    // A note that does not decode gives 0.
    return CStickyNoteRecord::Decode(blocks, *note) ? pos : 0;
}

std::uint64_t CDiaryStore::NextStickyNote(std::uint64_t from, CDateKey* key, CStickyNoteRecord* note) const {
    // Same walk as NextRecord: a note at from itself is returned.
    const std::uint64_t pos = NextRecord(from, CKindSet{kStickyNote});
    if (pos == 0) return 0;
    const SIndexEntry* e = m_index.At(pos);
    if (key) *key = e->key;
    if (note) {
        QByteArray blocks;
        // Up to three blocks, fewer for a shorter record.
        if (!ReadBlocks(pos, std::min<std::uint64_t>(3, e->length), blocks)) return 0;
        if (!CStickyNoteRecord::Decode(blocks, *note)) return 0;
    }
    return pos;
}

bool CDiaryStore::DeleteStickyNote(const CDateKey& key) {
    const std::uint64_t pos = m_index.First(kStickyNote, key);
    // Only the first note at the key is freed; false when there is none or the free fails.
    return pos != 0 && FreeRecord(pos);
}

bool CDiaryStore::WriteStickyNote(const CDateKey& key, const CStickyNoteRecord& note) {
    if (!CanWrite()) return false;
    std::vector<std::uint64_t> old;
    // The new note is written first; the old ones are freed only after that write succeeded.
    if (const auto* s = m_index.Find(kStickyNote, key)) old.assign(s->begin(), s->end());
    std::uint64_t pos = 0;
    if (!WriteRecord(note.Encode(key), &pos)) return false;
    return CommitReplacement(old, {pos});
}

// ---- Weather list ----------------------------------------------------------------------

QStringList CDiaryStore::DefaultWeatherList() {
    // Four default names, then empty strings until there are kWeatherCount slots.
    QStringList names = {QStringLiteral("晴れ"), QStringLiteral("曇り"), QStringLiteral("雨"), QStringLiteral("雪")};
    while (names.size() < kWeatherCount) names.append(QString());
    return names;
}

std::optional<QStringList> CDiaryStore::ReadWeatherList() const {
    // The weather list is stored under the default key.
    const std::uint64_t pos = m_index.First(kWeatherList, CDateKey());
    if (pos == 0) return std::nullopt;
    QByteArray rec;
    // The record must hold its header block plus 20 bytes per name, or nullopt is returned.
    if (!ReadRecordData(pos, rec) || rec.size() < qsizetype(kBlockSize + kWeatherCount * 20)) return std::nullopt;
    QStringList names;
    for (int i = 0; i < kWeatherCount; ++i)
        names.append(GetText16(Bytes(rec) + kBlockSize + 20 * i, CEntryRecord::kWeatherUnits));
    return names;
}

bool CDiaryStore::WriteWeatherList(const QStringList& names) {
    if (!CanWrite()) return false;
    // A fixed five-block record, zero-filled so names left unset read as empty.
    QByteArray image(qsizetype(5 * kBlockSize), '\0');
    SRecordHeader h;
    h.kind = kWeatherList;
    h.length = 5;
    h.Encode(Bytes(image));
    // Names past kWeatherCount are ignored; missing ones stay empty.
    for (int i = 0; i < kWeatherCount && i < names.size(); ++i)
        PutText16(Bytes(image) + kBlockSize + 20 * i, CEntryRecord::kWeatherUnits, names[i]);
    std::vector<std::uint64_t> old;
    // Every weather-list record is replaced, not only the first.
    for (const auto& [pos, e] : m_index.Records())
        if (e.kind == kWeatherList) old.push_back(pos);
    std::uint64_t pos = 0;
    if (!WriteRecord(image, &pos)) return false;
    return CommitReplacement(old, {pos});
}

QStringList CDiaryStore::LoadWeatherList() {
    if (auto names = ReadWeatherList()) return *names;
    const QStringList defaults = DefaultWeatherList();
    (void)WriteWeatherList(defaults);
    return defaults;
}

// ---- Password ----------------------------------------------------------------------------

QString CDiaryStore::GetPassword() const {
    // Reads the password field as NUL-terminated ANSI text of at most kPasswordSize bytes.
    return CCodePage::FromAnsiZ(m_header.constData() + Header::kPassword, Header::kPasswordSize);
}

bool CDiaryStore::SetPassword(const QString& password) {
    // The header holds 11 bytes of CP932. A password that does not fit, or that has
    // characters CP932 cannot hold, would read back as something else and lock the user
    // out, so it is refused instead of being cut.
    QByteArray ansi = CCodePage::ToAnsi(password);
    // The round trip catches characters CP932 cannot hold, which come back changed, and the size
    // check catches encodings longer than kPasswordSize bytes.
    if (ansi.size() > Header::kPasswordSize || CCodePage::FromAnsi(ansi) != password) return false;
    ansi.resize(Header::kPasswordSize, '\0');  // NUL-padded
    return WriteHeaderField(Header::kPassword, ansi);
}
