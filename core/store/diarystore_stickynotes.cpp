// Sticky notes of CDiaryStore: one note record per date key, read, walked, written and
// deleted.
#include <algorithm>

#include "core/store/diarystore.h"

using namespace StoreFormat;

// Asks FindRecord for the blocks only when a note is wanted, so a null `note` just tests presence.
// Returns the record's position, or 0 when there is no record or its blocks do not decode.
std::uint64_t CDiaryStore::ReadStickyNote(const CDateKey& key, CStickyNoteRecord* note) const {
    QByteArray blocks;
    const std::uint64_t pos = FindRecord(kStickyNote, key, note ? &blocks : nullptr);
    if (pos == 0 || !note) return pos;
    return CStickyNoteRecord::Decode(blocks, *note) ? pos : 0;
}

std::uint64_t CDiaryStore::NextStickyNote(std::uint64_t from, CDateKey* key,
                                          CStickyNoteRecord* note) const {
    // Walks from `from` to the next sticky note record of any date. Returns 0 at the end, or when
    // that record's blocks cannot be read or decoded.
    const std::uint64_t pos = NextRecord(from, CKindSet{kStickyNote});
    if (pos == 0) return 0;
    const SIndexEntry* e = Index().At(pos);
    if (key) *key = e->key;
    if (note) {
        QByteArray blocks;
        // Reads at most three blocks, or fewer when the record is shorter: a record of length 2
        // reads 2.
        if (!ReadBlocks(pos, std::min<std::uint64_t>(3, e->length), blocks)) return 0;
        if (!CStickyNoteRecord::Decode(blocks, *note)) return 0;
    }
    return pos;
}

bool CDiaryStore::DeleteStickyNote(const CDateKey& key) {
    // Frees only the first note for the key. It is false when none exists.
    const std::uint64_t pos = Index().First(kStickyNote, key);
    return pos != 0 && Durable(FreeRecord(pos));
}

bool CDiaryStore::WriteStickyNote(const CDateKey& key, const CStickyNoteRecord& note) {
    if (!CanWrite()) return false;
    std::vector<std::uint64_t> old;
    // Collects every record held for the key, so CommitReplacement can retire them all once the
    // new one is written. If the write fails, the old records are never passed on.
    if (const auto* s = Index().Find(kStickyNote, key)) old.assign(s->begin(), s->end());
    std::uint64_t pos = 0;
    if (!WriteRecord(note.Encode(key), &pos)) return false;
    return CommitReplacement(old, {pos});
}
