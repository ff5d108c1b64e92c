// What the body and attachment records hold, decoded from their deciphered bytes.
//
// The store's own reads (CDiaryStore) and the whole-store passes that read records in bulk
// (export, search) decode records with these functions, so both give the same verdict on
// the same bytes. They show no message and keep no state: safe on any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "core/store/attachmentheader.h"

namespace RecordContent {

// A body's bytes from `dataOffset` on, inflated when `packed`; nothing when the lengths do
// not fit the record, the stream is damaged, or `unpacked` passes `maxBytes`.
std::optional<QByteArray> UnpackBody(const QByteArray& record, std::uint64_t dataOffset,
                                     std::uint64_t unpacked, bool packed, std::uint64_t stored,
                                     std::uint64_t maxBytes);

// UTF-16LE text up to its first NUL.
QString Utf16Text(const char* data, std::size_t bytes);

enum class EBody { Ok, WrongKind, Damaged };
// The text of a whole deciphered plain-text record.
EBody PlainText(const QByteArray& record, std::uint64_t maxBytes, QString& text);
// The same verdict and text without a QString of its own: `text` views `record` (a body
// stored unpacked) or `buffer` (inflated into it; the buffer keeps its capacity, so a pass
// over many records that reuses one buffer allocates once). Valid while both are unchanged.
EBody PlainTextView(const QByteArray& record, std::uint64_t maxBytes, QByteArray& buffer,
                    QStringView& text);

// The data of a whole deciphered attachment or thumbnail record.
struct SAttachment {
    enum class EState {
        Ok,
        NoHeader,  // the header and name blocks do not decode: the attachment is broken
        TooShort,  // shorter than its fixed blocks
        Damaged,   // the data does not fit its blocks or does not inflate to its size
        TooLarge,  // declares more than the caller will hold in memory
    };
    EState state = EState::NoHeader;
    CAttachmentHeader header;  // with its name when state is not NoHeader
    QByteArray data;           // when Ok
};
SAttachment AttachmentData(const QByteArray& record, std::uint64_t maxBytes);

}  // namespace RecordContent
