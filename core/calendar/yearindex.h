// CYearIndex: what the sidebar shows of one year of the store, free of widgets.
//
// One row per day of the year in date order (365 or 366 before filtering) with the day's
// entry flag, title, first line of body text, title colours and attachment flags; the
// month-note and year-note flags; the year's attachments and (undecoded) thumbnails. It is
// built by one walk over the year's records and then kept current by UpdateRow and
// SetAttachmentFlags without touching the store. The month calendar and the day list paint
// from it alone.
//
// Contract on failure: a record that cannot be read is skipped; nothing here fails. Queries
// for a date outside the index answer -1 / nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/store/entryrecord.h"

class CDiaryStore;

struct SDayRow {
    int month = 0;
    int day = 0;
    bool hasEntry = false;   // an entry record exists
    QString title;
    QString body;            // the first line for the sidebar (empty unless text is shown)
    STitleColours colours;   // colours.own: chosen for this day
    bool hasFile = false;    // a non-picture attachment exists
    bool hasPicture = false;
    // Counts for the entries-only filter: an entry, an attachment or own colours.
    bool HasContent() const { return hasEntry || hasFile || hasPicture || colours.own; }
    // Gets the marker triangle: content beyond own colours alone.
    bool HasMarker() const {
        return !title.isEmpty() || !body.isEmpty() || hasFile || hasPicture || (hasEntry && !colours.own);
    }
};

struct SNoteFlags {
    bool note = false;
    bool file = false;
    bool picture = false;
    bool HasContent() const { return note || file || picture; }
};

// One attachment record of the year (month 0: the year note, day 0: a month note).
struct SYearAttachment {
    int month = 0;
    int day = 0;
    std::uint32_t number = 0;
    QString name;
    bool isPicture = false;
};

// One stored thumbnail (the bytes of a BMP file), at most 25 per date.
struct SYearThumbnail {
    int month = 0;
    int day = 0;
    std::uint32_t number = 0;
    QByteArray bitmap;
};

class CYearIndex {
public:
    static constexpr int kMaxThumbnailsPerDate = 25;
    static constexpr int kBodyLength = 80;

    struct SFilter {
        bool entriesOnly = false;
        bool picturesOnly = false;  // wins over entriesOnly
    };
    // Whether an attachment's file name is a picture.
    using FIsPicture = std::function<bool(const QString& fileName)>;

    // How Reload reads the records: the parts it needs of neighbouring records in few large
    // reads (CReadWindows), or each record's parts with reads of their own. Both give the
    // same index and the same messages; the second is kept to check and measure the first.
    enum class EReads { InRuns, PerRecord };

    // Rebuilds the index of `year` from the store: one walk over the year's records. With
    // `textInSidebar` the rows carry the first line of their plain text.
    void Reload(const CDiaryStore& store, int year, bool textInSidebar, SFilter filter, const FIsPicture& isPicture,
                EReads reads = EReads::InRuns);

    int Year() const { return m_year; }
    SFilter Filter() const { return m_filter; }
    // The rows left by the filter, in date order.
    const std::vector<SDayRow>& Rows() const { return m_rows; }
    // The row of a day; -1 when the filter removed it or the date is not in the year.
    int RowOf(int month, int day) const;
    const SNoteFlags& MonthNote(int month) const;  // month 1..12
    const SNoteFlags& YearNote() const { return m_yearNote; }
    const std::vector<SYearAttachment>& Attachments() const { return m_attachments; }
    const std::vector<SYearThumbnail>& Thumbnails() const { return m_thumbnails; }
    // Picture attachments of day entries in the year.
    int PictureCount() const { return m_pictureCount; }

    // The attachments of one date in attachment-number order.
    std::vector<SYearAttachment> AttachmentsOf(int month, int day) const;
    // The picture attachment of the date next to `number` in number order (next or
    // previous); nothing at either end.
    std::optional<std::uint32_t> NeighbourPicture(int month, int day, std::uint32_t number, bool next) const;

    // After an entry was saved: the row (or month / year note flag) of a date of this year is
    // updated in place. False when the date belongs to this year but has no row (a filter
    // removed it), so the caller reloads; true otherwise (also for another year: nothing to do).
    [[nodiscard]] bool UpdateRow(int year, int month, int day, const QString& title, const QString& body,
                                 const STitleColours& colours);
    // After an attachment was added or removed: sets the file or picture flag of the date.
    // True when the caller must reload (the entries-only or pictures-only filter is on).
    [[nodiscard]] bool SetAttachmentFlags(int year, int month, int day, bool picture, bool value);

    // The body's line as a row shows it: a leading line of only "1234567890:/ " characters
    // that holds a ":" (a time stamp) is dropped with the line breaks after it; then the
    // first line, cut to 80 characters.
    static QString SidebarLine(QStringView text);
    // Whether the start of a text already decides its SidebarLine, so that the rest of the
    // text need not be read: SidebarLine(start) is then SidebarLine of the whole text.
    static bool SidebarLineKnown(QStringView start);

private:
    int m_year = 0;
    SFilter m_filter;
    std::vector<SDayRow> m_rows;
    std::array<SNoteFlags, 12> m_monthNotes{};
    SNoteFlags m_yearNote;
    std::vector<SYearAttachment> m_attachments;
    std::vector<SYearThumbnail> m_thumbnails;
    int m_pictureCount = 0;
};
