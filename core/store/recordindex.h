// The in-memory index of the store's record headers.
//
// Built by the walk when the store is opened and kept in step with every write and free,
// it answers "where is the record of this kind and key" and "which records lie in this
// year" without reading the file. Because the store file is opened exclusively, nothing
// else can change the file behind it. Records are kept in file order, so "first match of
// a walk" is the first entry of a lookup.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/store/datekey.h"

struct SIndexEntry {
    std::uint8_t kind = 0;
    CDateKey key;
    std::uint32_t length = 0;
    std::uint32_t number = 0;  // attachment number for kinds 4 and 7

    friend bool operator==(const SIndexEntry&, const SIndexEntry&) = default;
};

class CRecordIndex {
public:
    using Map = std::map<std::uint64_t, SIndexEntry>;

    void Clear();
    void Put(std::uint64_t block, const SIndexEntry& entry);
    // Adds a record after every record the index holds (the walk that builds it).
    void Append(std::uint64_t block, const SIndexEntry& entry);
    // Append of each of `records` (in file order), the tables sized for them first.
    struct SRecord {
        std::uint64_t block = 0;
        SIndexEntry entry;
    };
    void AppendAll(const std::vector<SRecord>& records);
    void Remove(std::uint64_t block);
    const SIndexEntry* At(std::uint64_t block) const;

    // Blocks of the live records of this kind and key, in file order.
    const std::set<std::uint64_t>* Find(std::uint8_t kind, const CDateKey& key) const;
    std::uint64_t First(std::uint8_t kind, const CDateKey& key) const;

    const Map& Records() const { return m_records; }
    const std::set<std::uint64_t>& FreeRecords() const { return m_free; }
    // Records of any kind of one year, in file order (not free records).
    std::vector<std::uint64_t> RecordsOfYear(int year) const;

    friend bool operator==(const CRecordIndex& a, const CRecordIndex& b) { return a.m_records == b.m_records; }

private:
    static std::uint64_t LookupKey(std::uint8_t kind, const CDateKey& key);

    Map m_records;
    std::set<std::uint64_t> m_free;
    std::unordered_map<std::uint64_t, std::set<std::uint64_t>> m_byKey;
    std::map<int, std::set<std::uint64_t>> m_byYear;
};
