/*
 * Performs the store search's work on one record: kind filtering, how many blocks to read,
 * extracting the title, body or attachment name, matching, and building the hit row. MatchOnce
 * chains DecodeText (or an in-buffer body view), Matches and Hit for callers that do not keep
 * texts. Any record that fails to decode yields no row.
 */
#include "core/search/recordmatch.h"

#include <algorithm>

#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/store/entryrecord.h"
#include "core/store/recordcontent.h"

using namespace StoreFormat;

namespace SearchRecord {

namespace {
// An entry's title lies within its first two blocks, so only those are read.
constexpr std::uint64_t kEntryBlocks = 2;
}  // namespace

bool IsSearched(std::uint8_t kind) {
    return kind == kEntry || kind == kPlainText || kind == kAttachment;
}

std::uint64_t NeededBlocks(std::uint8_t kind, std::uint64_t length) {
    switch (kind) {
        // min keeps records shorter than the limit at their real length.
        case kEntry: return std::min(length, kEntryBlocks);
        case kAttachment: return std::min(length, CAttachmentHeader::kFixedBlocks);
        default: return length;
    }
}

std::optional<QString> DecodeText(std::uint8_t kind, const QByteArray& record) {
    // The first byte must equal the expected kind; an empty record is rejected before it is
    // indexed.
    if (record.isEmpty() || std::uint8_t(record[0]) != kind) return std::nullopt;
    if (kind == kEntry) {
        CEntryRecord entry;
        if (!CEntryRecord::Decode(record, entry)) return std::nullopt;
        return entry.title;
    }
    if (kind == kAttachment) {
        CAttachmentHeader header;
        // Too-short headers are rejected before Decode is called.
        if (std::uint64_t(record.size()) < CAttachmentHeader::kDataOffset ||
            !CAttachmentHeader::Decode(record, header))
            return std::nullopt;
        return header.name;
    }
    QString text;
    if (RecordContent::PlainText(record, CDiaryStore::kMaxBodyBytes, text) != RecordContent::EBody::Ok)
        return std::nullopt;
    return text;
}

int PlaceOf(std::uint8_t kind, std::uint32_t number) {
    if (kind == kEntry) return CSearchQuery::kTitlePlace;
    if (kind == kPlainText) return CSearchQuery::kBodyPlace;
    // Attachments are listed after the title and body places, e.g. attachment number 2 at
    // kFirstAttachmentPlace + 2.
    return CSearchQuery::kFirstAttachmentPlace + int(number);
}

bool Matches(const CSearchQuery& query, bool unnormalised, QStringView text,
             const QString* normalised) {
    // An unnormalised query compares raw text. Otherwise a normalised text passed in is reused,
    // and only when none is given is the text normalised here.
    if (unnormalised) return query.MatchNormalised(text) >= 0;
    if (normalised) return query.MatchNormalised(*normalised) >= 0;
    return query.MatchNormalised(query.Normalise(text)) >= 0;
}

SSearchHit Hit(const CSearchQuery& query, std::uint8_t kind, const CDateKey& key,
               std::uint32_t number, const QString& text) {
    SSearchHit hit;
    hit.key = key;
    hit.place = PlaceOf(kind, number);
    // A negative Match result is clamped to 0, so the row points at the start.
    hit.position = std::max<qsizetype>(0, query.Match(text));
    // Body hits carry an excerpt around the match; titles and names are kept whole.
    hit.found = kind == kPlainText ? CStoreSearch::BodyExcerpt(text, hit.position) : text;
    return hit;
}

std::optional<SSearchHit> MatchOnce(const CSearchQuery& query, bool unnormalised,
                                    std::uint8_t kind, const CDateKey& key, std::uint32_t number,
                                    const QByteArray& record, QByteArray& buffer) {
    QStringView view;
    QString owned;
    if (kind == kPlainText) {
        // The body is inflated into the caller's buffer, and view refers to that inflated text.
        if (RecordContent::PlainTextView(record, CDiaryStore::kMaxBodyBytes, buffer, view) !=
            RecordContent::EBody::Ok)
            return std::nullopt;
    } else {
        std::optional<QString> text = DecodeText(kind, record);
        if (!text) return std::nullopt;
        owned = std::move(*text);
        view = owned;
    }
    // An empty text never produces a row.
    if (view.isEmpty() || !Matches(query, unnormalised, view, nullptr)) return std::nullopt;
    // A body view is copied out with toString because the buffer is reused for the next record.
    return Hit(query, kind, key, number, kind == kPlainText ? view.toString() : owned);
}

}  // namespace SearchRecord
