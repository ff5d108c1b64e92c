// SearchRecord: what the store search does with one record: the blocks of it that it needs,
// the text it searches in it, and the row a match makes. Shared by the search after the
// open (CStoreSearch) and the search begun during the open (CSearchDuringOpen), so that both
// give the same rows for the same record.
//
// Contract on failure: a record that does not decode (wrong kind byte, a body that does not
// inflate, a damaged header) yields no text and no row.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "core/search/searchquery.h"
#include "core/search/storesearch.h"

namespace SearchRecord {

// Whether the search looks at records of `kind` (entries, plain texts, attachments).
bool IsSearched(std::uint8_t kind);
// The blocks of a record the search needs: an entry's two, an attachment's header and name
// blocks, a plain-text record whole.
std::uint64_t NeededBlocks(std::uint8_t kind, std::uint64_t length);
// The searched text of a deciphered record (the title, the body, the attachment name).
std::optional<QString> DecodeText(std::uint8_t kind, const QByteArray& record);
// The place a match in a record of `kind` is listed at.
int PlaceOf(std::uint8_t kind, std::uint32_t number);
// Whether `text` matches (`normalised`: the text normalised already, when the query needs it).
bool Matches(const CSearchQuery& query, bool unnormalised, QStringView text,
             const QString* normalised);
// The row of a match in `text` of the record of `kind`, `key` and attachment `number`.
SSearchHit Hit(const CSearchQuery& query, std::uint8_t kind, const CDateKey& key,
               std::uint32_t number, const QString& text);
// The row of a deciphered record when texts are not kept, if it matches: a body is inflated
// into `buffer` and matched there; nothing when it does not decode or does not match.
std::optional<SSearchHit> MatchOnce(const CSearchQuery& query, bool unnormalised,
                                    std::uint8_t kind, const CDateKey& key, std::uint32_t number,
                                    const QByteArray& record, QByteArray& buffer);

}  // namespace SearchRecord
