/*
 * Keeps a map from block to header entry, plus three tables derived from it: free blocks, blocks
 * by kind and date key, and blocks by year. Every change goes through Put, Append or Remove, so
 * the tables stay in step with the map. Store headers enter the key table but not the year table,
 * and free records enter only the free table.
 */
#include "core/store/recordindex.h"

#include "core/store/storeformat.h"

// The kind goes in bits 32 and up, the year as 16 bits in bits 16 to 31, then the month and the
// day. Kind 2 on 2024-03-05 gives 0x2'07E8'0305. A negative year is cast to 16 bits, so it cannot
// spill into the kind.
std::uint64_t CRecordIndex::LookupKey(std::uint8_t kind, const CDateKey& key) {
    return (std::uint64_t(kind) << 32) | (std::uint64_t(std::uint16_t(key.year())) << 16) |
           (std::uint64_t(key.month()) << 8) | key.day();
}

void CRecordIndex::Clear() {
    m_records.clear();
    m_free.clear();
    m_byKey.clear();
    m_byYear.clear();
}

void CRecordIndex::Put(std::uint64_t block, const SIndexEntry& entry) {
    // Removing first drops a replaced entry's old key and year membership.
    Remove(block);
    m_records.emplace(block, entry);
    if (entry.kind == StoreFormat::kFree) {
        m_free.insert(block);
    } else {
        m_byKey[LookupKey(entry.kind, entry.key)].insert(block);
        if (entry.kind != StoreFormat::kStoreHeader) m_byYear[entry.key.year()].insert(block);
    }
}

void CRecordIndex::Append(std::uint64_t block, const SIndexEntry& entry) {
    // A block at or before the last one held falls back to Put. Otherwise each end hint makes the
    // insert amortised constant.
    if (!m_records.empty() && m_records.rbegin()->first >= block) {
        Put(block, entry);
        return;
    }
    m_records.emplace_hint(m_records.end(), block, entry);
    if (entry.kind == StoreFormat::kFree) {
        m_free.emplace_hint(m_free.end(), block);
    } else {
        auto& blocks = m_byKey[LookupKey(entry.kind, entry.key)];
        blocks.emplace_hint(blocks.end(), block);
        if (entry.kind != StoreFormat::kStoreHeader) {
            auto& year = m_byYear[entry.key.year()];
            year.emplace_hint(year.end(), block);
        }
    }
}

void CRecordIndex::AppendAll(const std::vector<SRecord>& records) {
    // One bucket per record is the most distinct keys the records can add.
    m_byKey.reserve(m_byKey.size() + records.size());
    for (const SRecord& r : records) Append(r.block, r.entry);
}

void CRecordIndex::Remove(std::uint64_t block) {
    auto it = m_records.find(block);
    if (it == m_records.end()) return;
    const SIndexEntry& e = it->second;
    if (e.kind == StoreFormat::kFree) {
        m_free.erase(block);
    } else {
        auto k = m_byKey.find(LookupKey(e.kind, e.key));
        if (k != m_byKey.end()) {
            k->second.erase(block);
            if (k->second.empty()) m_byKey.erase(k);
        }
        // For a store header, which is never in the year table, this finds nothing to erase.
        auto y = m_byYear.find(e.key.year());
        if (y != m_byYear.end()) {
            y->second.erase(block);
            if (y->second.empty()) m_byYear.erase(y);
        }
    }
    m_records.erase(it);
}

const SIndexEntry* CRecordIndex::At(std::uint64_t block) const {
    auto it = m_records.find(block);
    return it == m_records.end() ? nullptr : &it->second;
}

const std::set<std::uint64_t>* CRecordIndex::Find(std::uint8_t kind, const CDateKey& key) const {
    auto it = m_byKey.find(LookupKey(kind, key));
    return it == m_byKey.end() ? nullptr : &it->second;
}

std::uint64_t CRecordIndex::First(std::uint8_t kind, const CDateKey& key) const {
    const auto* s = Find(kind, key);
    // Returns 0 when no record matches.
    return (s && !s->empty()) ? *s->begin() : 0;
}

std::vector<std::uint64_t> CRecordIndex::RecordsOfYear(int year) const {
    auto it = m_byYear.find(year);
    if (it == m_byYear.end()) return {};
    // Returns a copy, which stays valid across later changes to the index.
    return {it->second.begin(), it->second.end()};
}
