#include "core/calendar/yearindex.h"

#include <algorithm>

#include "core/calendar/calendar.h"
#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/store/readwindows.h"
#include "core/store/storeformat.h"

using namespace StoreFormat;

namespace {

// Flags of a month outside 1..12: nothing.
const SNoteFlags kNoNoteFlags;

// Blocks of the fixed part of an entry record (header block and title block).
constexpr std::uint64_t kEntryBlocks = 2;

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

qsizetype LineEnd(QStringView text) {
    qsizetype end = 0;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    return end;
}

// A line written by the time-stamp command: digits, ':', '/' and spaces, with a ':'.
bool IsTimeStampLine(QStringView line) {
    bool colon = false;
    for (QChar c : line) {
        if (c == u':')
            colon = true;
        else if (!(c >= u'0' && c <= u'9') && c != u'/' && c != u' ')
            return false;
    }
    return colon;
}

// Whether a first line that has not ended yet can still turn out to be a time stamp.
bool CouldBeTimeStamp(QStringView line) {
    for (QChar c : line)
        if (c != u':' && !(c >= u'0' && c <= u'9') && c != u'/' && c != u' ') return false;
    return true;
}

// The blocks of a record the walk reads from its start (most of the time): the parts
// CReadWindows reads ahead. Reads past them go to the file.
std::uint64_t BlocksRead(std::uint8_t kind, bool isRow, bool textInSidebar) {
    switch (kind) {
        case kEntry:
            return isRow ? kEntryBlocks : 0;
        case kPlainText:
            // The start of a body; most first lines lie in its first blocks.
            return isRow && textInSidebar ? 16 : 0;
        case kAttachment:
            return CAttachmentHeader::kFixedBlocks;
        case kThumbnail:
            // A thumbnail is read whole (a few KiB).
            return 512;
        default:
            return 0;
    }
}

bool RowBefore(const SDayRow& row, int month, int day) {
    return row.month < month || (row.month == month && row.day < day);
}

}  // namespace

void CYearIndex::Reload(const CDiaryStore& store, int year, bool textInSidebar, SFilter filter,
                        const FIsPicture& isPicture, EReads reads) {
    m_year = year;
    m_filter = filter;
    m_rows.clear();
    m_monthNotes = {};
    m_yearNote = {};
    m_attachments.clear();
    m_thumbnails.clear();
    m_pictureCount = 0;

    // Every day of the year in order; firstRow[m] is the row of the 1st of month m.
    std::array<int, 13> daysIn{};
    std::array<int, 13> firstRow{};
    m_rows.reserve(366);
    for (int m = 1; m <= 12; ++m) {
        daysIn[m] = CCalendar::DaysInMonth(year, m);
        firstRow[m] = int(m_rows.size());
        for (int d = 1; d <= daysIn[m]; ++d) {
            SDayRow& row = m_rows.emplace_back();
            row.month = m;
            row.day = d;
        }
    }
    if (m_rows.empty()) return;  // a year the calendar does not have

    // Thumbnails held per date key (month 0..12, day 0..31).
    std::array<std::uint8_t, 13 * 32> thumbnailsOf{};

    // The year's records in file order with their row or note. Kind, key and length come
    // from the store's index; only the records whose contents the rows show are read.
    const CRecordIndex& index = store.Index();
    struct SRecord {
        std::uint64_t pos;
        const SIndexEntry* e;
        SDayRow* row;      // the row of a day
        SNoteFlags* note;  // or the flags of a note
    };
    std::vector<SRecord> records;
    std::vector<CReadWindows::SPart> parts;
    for (const std::uint64_t pos : index.RecordsOfYear(year)) {
        const SIndexEntry* e = index.At(pos);
        if (!e || e->key.year() != year) continue;
        const int month = e->key.month();
        const int day = e->key.day();
        // Nothing for keys that are no date.
        SRecord r{pos, e, nullptr, nullptr};
        if (month == 0 && day == 0) {
            r.note = &m_yearNote;
        } else if (month >= 1 && month <= 12 && day == 0) {
            r.note = &m_monthNotes[std::size_t(month - 1)];
        } else if (month >= 1 && month <= 12 && day <= daysIn[month]) {
            r.row = &m_rows[std::size_t(firstRow[month] + day - 1)];
        } else {
            continue;
        }
        records.push_back(r);
        if (reads == EReads::InRuns)
            parts.push_back({pos, std::min<std::uint64_t>(e->length, BlocksRead(e->kind, r.row != nullptr, textInSidebar))});
    }
    // Reads inside the run being walked come from memory (see CReadWindows); none when the
    // records are read one by one.
    CReadWindows windows(store, std::move(parts));

    QByteArray blocks;
    for (const SRecord& r : records) {
        const std::uint64_t pos = r.pos;
        const SIndexEntry* e = r.e;
        const int month = e->key.month();
        const int day = e->key.day();
        SDayRow* row = r.row;
        SNoteFlags* note = r.note;
        windows.Reach(pos);

        switch (e->kind) {
            case kEntry: {
                if (note) {
                    note->note = true;
                    break;
                }
                CEntryRecord entry;
                if (!store.ReadBlocks(pos, std::min<std::uint64_t>(kEntryBlocks, e->length),
                                      blocks) ||
                    !CEntryRecord::Decode(blocks, entry))
                    break;
                row->hasEntry = true;
                row->title = entry.title;
                row->colours = entry.colours;
                break;
            }
            case kPlainText: {
                if (!row || !textInSidebar) break;
                // Only as much of the body as the first line needs is read and inflated.
                if (const std::optional<QString> text = store.ReadPlainTextStartAt(pos, &SidebarLineKnown))
                    row->body = SidebarLine(*text);
                break;
            }
            case kAttachment: {
                CAttachmentHeader header;
                if (e->length < CAttachmentHeader::kFixedBlocks || !store.ReadAttachmentHead(pos, header)) break;
                const bool picture = isPicture && isPicture(header.name);
                if (row) {
                    if (picture) {
                        row->hasPicture = true;
                        ++m_pictureCount;
                    } else {
                        row->hasFile = true;
                    }
                } else if (picture) {
                    note->picture = true;
                } else {
                    note->file = true;
                }
                m_attachments.push_back({month, day, header.number, header.name, picture});
                break;
            }
            case kThumbnail: {
                std::uint8_t& held = thumbnailsOf[std::size_t(month * 32 + day)];
                if (held >= kMaxThumbnailsPerDate) break;
                std::optional<QByteArray> bitmap = store.ReadThumbnailData(pos);
                if (!bitmap) break;
                ++held;
                m_thumbnails.push_back({month, day, e->number, std::move(*bitmap)});
                break;
            }
            default:
                break;
        }
    }

    if (filter.picturesOnly) {
        std::erase_if(m_rows, [](const SDayRow& row) { return !row.hasPicture; });
    } else if (filter.entriesOnly) {
        std::erase_if(m_rows, [](const SDayRow& row) { return !row.HasContent(); });
    }
}

int CYearIndex::RowOf(int month, int day) const {
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), std::pair{month, day},
                                     [](const SDayRow& row, const std::pair<int, int>& date) {
                                         return RowBefore(row, date.first, date.second);
                                     });
    if (it == m_rows.end() || it->month != month || it->day != day) return -1;
    return int(it - m_rows.begin());
}

const SNoteFlags& CYearIndex::MonthNote(int month) const {
    if (month < 1 || month > 12) return kNoNoteFlags;
    return m_monthNotes[std::size_t(month - 1)];
}

std::vector<SYearAttachment> CYearIndex::AttachmentsOf(int month, int day) const {
    std::vector<SYearAttachment> out;
    for (const SYearAttachment& a : m_attachments)
        if (a.month == month && a.day == day) out.push_back(a);
    std::stable_sort(
        out.begin(), out.end(),
        [](const SYearAttachment& a, const SYearAttachment& b) { return a.number < b.number; });
    return out;
}

std::optional<std::uint32_t> CYearIndex::NeighbourPicture(int month, int day, std::uint32_t number,
                                                          bool next) const {
    std::optional<std::uint32_t> best;
    for (const SYearAttachment& a : m_attachments) {
        if (a.month != month || a.day != day || !a.isPicture) continue;
        if (next ? (a.number > number && (!best || a.number < *best))
                 : (a.number < number && (!best || a.number > *best)))
            best = a.number;
    }
    return best;
}

bool CYearIndex::UpdateRow(int year, int month, int day, const QString& title, const QString& body,
                           const STitleColours& colours) {
    if (year != m_year) return true;
    if (month == 0) {
        m_yearNote.note = true;
        return true;
    }
    if (month < 1 || month > 12) return true;
    if (day == 0) {
        m_monthNotes[std::size_t(month - 1)].note = true;
        return true;
    }
    const int row = RowOf(month, day);
    if (row < 0)
        return day < 1 || day > CCalendar::DaysInMonth(year, month);  // filtered out: reload
    SDayRow& r = m_rows[std::size_t(row)];
    r.hasEntry = true;
    r.title = title;
    r.body = body;
    r.colours = colours;
    return true;
}

bool CYearIndex::SetAttachmentFlags(int year, int month, int day, bool picture, bool value) {
    if (year != m_year || month < 0 || month > 12) return false;
    SNoteFlags* note = nullptr;
    if (month == 0)
        note = &m_yearNote;
    else if (day == 0)
        note = &m_monthNotes[std::size_t(month - 1)];
    if (note) {
        (picture ? note->picture : note->file) = value;
    } else if (const int row = RowOf(month, day); row >= 0) {
        SDayRow& r = m_rows[std::size_t(row)];
        (picture ? r.hasPicture : r.hasFile) = value;
    }
    // Under a filter the change can add or remove rows.
    return m_filter.entriesOnly || m_filter.picturesOnly;
}

QString CYearIndex::SidebarLine(QStringView text) {
    qsizetype end = LineEnd(text);
    if (IsTimeStampLine(text.first(end))) {
        qsizetype next = end;
        while (next < text.size() && IsLineBreak(text[next])) ++next;
        text = text.sliced(next);
        end = LineEnd(text);
    }
    QStringView line = text.first(end);
    if (line.size() > kBodyLength) {
        qsizetype cut = kBodyLength;
        if (line[cut - 1].isHighSurrogate() && line[cut].isLowSurrogate()) --cut;
        line = line.first(cut);
    }
    return line.toString();
}

bool CYearIndex::SidebarLineKnown(QStringView start) {
    // The cut at kBodyLength looks at one character past it (not to split a surrogate pair).
    constexpr qsizetype kDecided = kBodyLength + 1;
    const qsizetype end = LineEnd(start);
    const QStringView first = start.first(end);
    if (end == start.size())  // the first line goes on
        return first.size() >= kDecided && !CouldBeTimeStamp(first);
    if (!IsTimeStampLine(first)) return true;
    // A time stamp: the line that counts starts after the line breaks that follow it.
    qsizetype next = end;
    while (next < start.size() && IsLineBreak(start[next])) ++next;
    if (next == start.size()) return false;
    const QStringView rest = start.sliced(next);
    return LineEnd(rest) < rest.size() || rest.size() >= kDecided;
}
