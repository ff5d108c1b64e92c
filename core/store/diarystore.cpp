// CDiaryStore apart from the kinds of record that have files of their own: creating a store
// with its first settings, the store-wide settings and the password in the header, finding,
// walking and counting records, and deleting a day or all data.
#include "core/store/diarystore.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/store/codepage.h"

using namespace StoreFormat;

namespace {

std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }
const std::uint8_t* Bytes(const QByteArray& a) {
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

}  // namespace

CDiaryStore::CDiaryStore(CUiPort* ui, CFileSystem* fs) : CBlockStore(ui, fs) {}

bool CDiaryStore::CreateStore(const QString& path, ECreateValues values, bool failIfExists) {
    QByteArray header(kBlockSize, '\0');
    auto* h = Bytes(header);
    if (values == ECreateValues::Normal) {
        h[Header::kStamp1] = 4;
        h[Header::kStamp2] = 70;
        h[Header::kPlainTextMode] = 0;  // never chosen: the first start asks
        h[Header::kPasswordNoEnter] = 1;
        h[Header::kShrinkPictures] = 1;
        Put32(h + Header::kMaxPictureSide, kDefaultMaxPictureSide);
    } else {
        h[Header::kStamp1] = 2;
        h[Header::kStamp2] = 1;
        h[Header::kPlainTextMode] = 1;
    }
    return CreateBlockFile(path, header, failIfExists);
}

// ---- Store-wide settings in the header -------------------------------------------------

bool CDiaryStore::GetPlainTextMode() const {
    return Bytes(CachedHeader())[Header::kPlainTextMode] == 1;
}
bool CDiaryStore::IsPlainTextModeChosen() const {
    return Bytes(CachedHeader())[Header::kPlainTextMode] != 0;
}
bool CDiaryStore::SetPlainTextMode(bool on) {
    return WriteHeaderField(Header::kPlainTextMode, QByteArray(1, on ? 1 : 2));
}
bool CDiaryStore::GetPasswordWithoutEnter() const {
    return Bytes(CachedHeader())[Header::kPasswordNoEnter] == 1;
}
bool CDiaryStore::SetPasswordWithoutEnter(bool on) {
    return WriteHeaderField(Header::kPasswordNoEnter, QByteArray(1, on ? 1 : 0));
}
bool CDiaryStore::GetShrinkPictures() const {
    return Bytes(CachedHeader())[Header::kShrinkPictures] == 1;
}
bool CDiaryStore::SetShrinkPictures(bool on) {
    return WriteHeaderField(Header::kShrinkPictures, QByteArray(1, on ? 1 : 0));
}
std::uint32_t CDiaryStore::GetMaxPictureSide() const {
    return Get32(Bytes(CachedHeader()) + Header::kMaxPictureSide);
}
bool CDiaryStore::SetMaxPictureSide(std::uint32_t pixels) {
    QByteArray b(4, '\0');
    Put32(Bytes(b), pixels);
    return WriteHeaderField(Header::kMaxPictureSide, b);
}

// ---- Password ----------------------------------------------------------------------------

QString CDiaryStore::GetPassword() const {
    return CCodePage::FromAnsiZ(CachedHeader().constData() + Header::kPassword,
                                Header::kPasswordSize);
}

bool CDiaryStore::IsStorablePassword(const QString& password) {
    const QByteArray ansi = CCodePage::ToAnsi(password);
    return ansi.size() <= Header::kPasswordSize && CCodePage::FromAnsi(ansi) == password;
}

bool CDiaryStore::SetPassword(const QString& password) {
    // The header holds 11 bytes of CP932. A password that does not fit, or that has
    // characters CP932 cannot hold, would read back as something else and lock the user
    // out, so it is refused instead of being cut.
    if (!IsStorablePassword(password)) return false;
    QByteArray ansi = CCodePage::ToAnsi(password);
    ansi.resize(Header::kPasswordSize, '\0');  // NUL-padded
    return WriteHeaderField(Header::kPassword, ansi);
}

// ---- Finding and walking -------------------------------------------------------------

std::uint64_t CDiaryStore::FindRecord(std::uint8_t kind, const CDateKey& key,
                                      QByteArray* fixedBlocks) const {
    const std::uint64_t pos = Index().First(kind, key);
    if (pos == 0 || !fixedBlocks) return pos;
    const SIndexEntry* e = Index().At(pos);
    std::uint64_t count = 1;
    if (kind == kEntry) count = std::min<std::uint64_t>(2, e->length);
    if (kind == kStickyNote) count = std::min<std::uint64_t>(3, e->length);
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

std::uint64_t CDiaryStore::NextRecord(std::uint64_t from, CKindSet kinds,
                                      SRecordHeader* header) const {
    const auto& records = Index().Records();
    for (auto it = records.lower_bound(from); it != records.end(); ++it) {
        if (!kinds.Has(it->second.kind)) continue;
        if (header) *header = HeaderFromIndex(it->second);
        return it->first;
    }
    return 0;
}

std::uint64_t CDiaryStore::NextRecordOfYear(std::uint64_t from, int year,
                                            SRecordHeader* header) const {
    for (std::uint64_t pos : Index().RecordsOfYear(year)) {
        if (pos < from) continue;
        if (header) *header = HeaderFromIndex(*Index().At(pos));
        return pos;
    }
    return 0;
}

std::uint64_t CDiaryStore::NextRecordByDate(const CDateKey& key) const {
    // Nearest later key among plain-text and attachment records; on equal keys the first
    // record in the file wins.
    std::uint64_t bestPos = 0;
    std::optional<CDateKey> best;
    for (const auto& [pos, e] : Index().Records()) {
        if (e.kind != kPlainText && e.kind != kAttachment) continue;
        if (key < e.key && (!best || e.key < *best)) {
            best = e.key;
            bestPos = pos;
        }
    }
    return bestPos;
}

std::uint64_t CDiaryStore::PreviousRecordByDate(const CDateKey& key) const {
    std::uint64_t bestPos = 0;
    std::optional<CDateKey> best;
    for (const auto& [pos, e] : Index().Records()) {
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
    counts.fill(0);
    if (!IsOpen() || !ChainOk()) return false;
    for (const auto& [pos, e] : Index().Records()) {
        if (pos == 0) continue;
        if (!CDateKey::InRange(e.key.ToText(), lowest, highest)) continue;
        if (e.kind > 7) return false;
        ++counts[e.kind];
    }
    return true;
}

// ---- Deleting --------------------------------------------------------------------------

bool CDiaryStore::DeleteDay(const CDateKey& key, bool withAttachments, bool withStickyNote) {
    if (!CanWrite()) return false;
    std::vector<std::uint64_t> blocks;
    std::vector<std::uint8_t> kinds = {kEntry, kPlainText, kRichText};
    if (withAttachments) kinds.insert(kinds.end(), {kAttachment, kThumbnail});
    if (withStickyNote) kinds.push_back(kStickyNote);
    for (std::uint8_t kind : kinds)
        if (const auto* s = Index().Find(kind, key))
            blocks.insert(blocks.end(), s->begin(), s->end());
    std::sort(blocks.begin(), blocks.end());
    return Durable(FreeRecords(blocks));
}

bool CDiaryStore::DeleteAllData() {
    if (!CanWrite()) return false;
    std::vector<std::uint64_t> blocks;
    for (const auto& [pos, e] : Index().Records())
        if (pos != 0 && e.kind >= kEntry && e.kind <= kThumbnail && e.kind != kWeatherList)
            blocks.push_back(pos);
    return Durable(FreeRecords(blocks));
}
