// AttachmentWork: what the picture pane, the diary document, the sidebar and the picture
// viewer do alike with stored attachments.
//
// Dropped files are attached in the order of a comparison that ignores case, character
// width and the difference between hiragana and katakana.
// A stored picture is turned by quarter turns: the attachment record takes the
// new rotation and the sidebar's thumbnail record is made again for it. An attachment handed
// to another program is written into the private temporary folder under a safe name (never
// its stored name as a path) and listed for the clean-up at exit. Attachments handed from one
// entry to another inside the program (copied, or dragged from the day list or a picture
// pane) travel as our internal format: groups of four 32-bit little-endian integers, year,
// month, day and attachment number, one group per attachment.
//
// Contract on failure: each function answers false or an empty text when the store refused
// or a file could not be written; the store has shown its own message by then.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CDateKey;
class CDiaryContext;

namespace AttachmentWork {

// The most attachments one date holds.
inline constexpr int kMaxAttachments = 50;

// The MIME type of our internal format.
inline constexpr const char* kInternalFormatMime = "application/x-lumivane-internal-format";

// One stored attachment named by its date and number.
struct SAttachmentRef {
    int year = 0, month = 0, day = 0;
    std::uint32_t number = 0;
    bool operator==(const SAttachmentRef&) const = default;
};

// The internal format naming `refs`, and the attachments a block of it names (a trailing
// part shorter than one group is ignored).
QByteArray InternalFormat(const std::vector<SAttachmentRef>& refs);
std::vector<SAttachmentRef> ParseInternalFormat(const QByteArray& data);

// `paths` in attaching order.
QStringList SortDroppedPaths(QStringList paths);

// Quarter turns clockwise after `turns` more (-1 left, 1 right, 2 half a turn).
int TurnedRotation(int rotation, int turns);

// Turns the stored picture `number` of the date by `turns` and makes its sidebar thumbnail
// again. False when it is no picture, the store is read-only or refused.
[[nodiscard]] bool RotateStoredPicture(CDiaryContext& context, const CDateKey& key,
                                       std::uint32_t number, int turns);

// Writes the attachment into its own folder in the temporary folder for another program;
// the path written, empty on failure.
QString ExtractForProgram(CDiaryContext& context, const CDateKey& key, std::uint32_t number);

// The next free attachment number of a date (largest + 1).
std::uint32_t NextNumber(CDiaryContext& context, const CDateKey& key);

}  // namespace AttachmentWork
