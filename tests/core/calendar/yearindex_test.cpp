// The sidebar's year index built from real stores, its in-place updates and queries, the
// first line a row shows, the title styles and the dialog colours, the picture names, and
// lumivane-cli year on a small store.
#include "core/calendar/yearindex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "core/store/picturenames.h"
#include "core/resources/stringids.h"
#include "core/calendar/titlestyles.h"
#include "core/store/attachmentheader.h"
#include "core/store/readwindows.h"
#include "core/store/storeformat.h"
#include "tests/support/clirun.h"
#include "tests/support/storefixture.h"

namespace {

using SDate = std::pair<int, int>;  // month, day

// The background that ApplyStyle writes for the style without colours.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kStyle1Background = 0x80FFFF;  // RGB(255,255,128)

// The (month, day) of each row in the index's order, so that a filtered index can be compared with
// an expected list.
std::vector<SDate> DatesOf(const CYearIndex& index) {
    std::vector<SDate> dates;
    for (const SDayRow& row : index.Rows()) dates.emplace_back(row.month, row.day);
    return dates;
}

// Only the numbers, in the order given, so that order checks compare plain vectors.
std::vector<std::uint32_t> NumbersOf(const std::vector<SYearAttachment>& attachments) {
    std::vector<std::uint32_t> numbers;
    for (const SYearAttachment& a : attachments) numbers.push_back(a.number);
    return numbers;
}

// Fills SFilter field by field, so a test case can set both flags in one call.
CYearIndex::SFilter Filter(bool entriesOnly, bool picturesOnly) {
    CYearIndex::SFilter f;
    f.entriesOnly = entriesOnly;
    f.picturesOnly = picturesOnly;
    return f;
}

// Builds on StoreFixture, whose NewStore, PathOf, WriteFile, StorePath and ui are used below. The
// helpers assert, so a failed store write stops the test at the step that failed.
class YearIndexTest : public StoreFixture {
protected:
    // Colours are copied only when given, so an entry saved without them keeps SEntryContent's
    // default colours.
    void Save(CDiaryStore& store, const CDateKey& key, const QString& title, const QString& body,
              std::optional<STitleColours> colours = std::nullopt) {
        SEntryContent content;
        content.entry.title = title;
        if (colours) content.entry.colours = *colours;
        content.plainText = body;
        ASSERT_TRUE(store.SaveEntry(key, content));
    }
    // Writes a 300-byte file of 'x' and attaches it under the given number. The tests later expect
    // the index to report this file name for the attachment.
    void Attach(CDiaryStore& store, const CDateKey& key, const QString& name,
                std::uint32_t number) {
        // A folder per file, so that names may repeat.
        const QString folder = PathOf(QStringLiteral("src%1").arg(++m_sources));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path =
            WriteFile(QStringLiteral("src%1/%2").arg(m_sources).arg(name), QByteArray(300, 'x'));
        // The failure message names the file whose attachment failed.
        ASSERT_TRUE(store.AddAttachment(path, key, number)) << name.toStdString();
    }

    // The year 2024 with one case per day, notes with attachments, and the neighbouring
    // years' last and first days.
    std::unique_ptr<CDiaryStore> Store2024() {
        // Records of 2023-12-31 and 2025-01-01 sit at both ends, so the year's first and last rows
        // show that neither leaks into 2024.
        auto store = NewStore();
        Save(*store, CDateKey::Day(2023, 12, 31), QStringLiteral("大晦日"), QStringLiteral("去年"));
        Attach(*store, CDateKey::Day(2023, 12, 31), QStringLiteral("old.jpg"), 1);
        Save(*store, CDateKey::Day(2024, 1, 10), QStringLiteral("朝の散歩"),
             QStringLiteral("21:07:33\r\n公園まで歩いた。\r\n二行目"));
        // A style on a day without an entry. The rows test expects 1-11 to have an entry with its
        // own colours, but no title, body or marker.
        EXPECT_TRUE(TitleStyles::ApplyStyle(*store, CDateKey::Day(2024, 1, 11), CmdId::Style1));
        // An empty title with a body, so this row's marker comes from the body alone.
        Save(*store, CDateKey::Day(2024, 1, 13), QString(), QStringLiteral("本文だけ"));
        Save(*store, CDateKey::Day(2024, 1, 14), QStringLiteral("題"), QStringLiteral("本文"));
        // An upper-case extension, which still counts as a picture.
        Attach(*store, CDateKey::Day(2024, 2, 3), QStringLiteral("photo.JPG"), 1);
        Attach(*store, CDateKey::Day(2024, 2, 4), QStringLiteral("memo.txt"), 1);
        // A title without a body: the row has content and a marker, but an empty sidebar line.
        Save(*store, CDateKey::Day(2024, 2, 29), QStringLiteral("閏日"), QString());
        // A month note is keyed with day 0. March gets a note plus a picture and a file, while
        // April gets attachments only.
        Save(*store, CDateKey::Month(2024, 3), QStringLiteral("三月"),
             QStringLiteral("月のノート"));
        Attach(*store, CDateKey::Month(2024, 3), QStringLiteral("scan.png"), 1);
        Attach(*store, CDateKey::Month(2024, 3), QStringLiteral("list.csv"), 2);
        Attach(*store, CDateKey::Month(2024, 4), QStringLiteral("a.txt"), 1);
        // The year note (month and day 0), with a PDF that counts as a file, not a picture.
        Save(*store, CDateKey::Year(2024), QStringLiteral("年のノート"), QString());
        Attach(*store, CDateKey::Year(2024), QStringLiteral("plan.pdf"), 1);
        // Out of number order on purpose: pictures 1, 4, 6 and a file 3.
        Attach(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("c.gif"), 4);
        Attach(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("a.jpg"), 1);
        Attach(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("d.webp"), 6);
        Attach(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("b.txt"), 3);
        Save(*store, CDateKey::Day(2025, 1, 1), QStringLiteral("元日"), QStringLiteral("来年"));
        return store;
    }

    // Builds a fresh index in which PictureNames::IsAttachmentPicture decides which attachments
    // are pictures. Passing text = false asks for rows without sidebar lines.
    static CYearIndex Load(const CDiaryStore& store, int year, bool text = true,
                           CYearIndex::SFilter filter = {}) {
        CYearIndex index;
        index.Reload(store, year, text, filter, PictureNames::IsAttachmentPicture);
        return index;
    }

    int m_sources = 0;
};

// ---- Rows of the year ---------------------------------------------------------------

TEST_F(YearIndexTest, HoldsOneRowPerDayOfTheYearInDateOrder) {
    auto store = NewStore();
    const struct {
        int year;
        std::size_t rows;
    } cases[] = {{2023, 365}, {2024, 366}, {1900, 365}, {2000, 366}, {2100, 365}};
    // 1900 and 2100 are century years without 29 February; 2000 has one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const CYearIndex index = Load(*store, c.year);
        EXPECT_EQ(index.Year(), c.year);
        ASSERT_EQ(index.Rows().size(), c.rows);
        EXPECT_EQ(DatesOf(index).front(), SDate(1, 1));
        EXPECT_EQ(DatesOf(index).back(), SDate(12, 31));
        // Rows are zero-based. January's 31 days and February's 28 or 29 come before 1 March, so 1
        // March is row 59 or 60. 29 February has no row in a common year.
        EXPECT_EQ(index.RowOf(2, 29) >= 0, c.rows == 366);
        EXPECT_EQ(index.RowOf(3, 1), c.rows == 366 ? 60 : 59);
        EXPECT_EQ(index.RowOf(12, 31), int(c.rows) - 1);
        const auto dates = DatesOf(index);
        EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
        // A new store has no records, so no row may claim content.
        for (const SDayRow& row : index.Rows())
            EXPECT_FALSE(row.HasContent()) << row.month << "-" << row.day;
    }
}

TEST_F(YearIndexTest, RowsCarryEntryTitleFirstLineColoursAndAttachments) {
    auto store = Store2024();
    STitleColours style1;
    style1.hasBackground = true;
    style1.background = kStyle1Background;
    style1.own = true;
    // The body column holds the sidebar line, so 1-10 shows the line after its time stamp. The own
    // and marker columns tell a style-only day (1-11: content but no marker) apart from days with
    // a title, a body or attachments.
    const struct {
        int month, day;
        bool entry;
        const char* title;
        const char* body;  // with text in the sidebar
        bool own, file, picture, content, marker;
    } cases[] = {
        {1, 1, false, "", "", false, false, false, false, false},  // after another year's last day
        {1, 10, true, "朝の散歩", "公園まで歩いた。", false, false, false, true, true},
        {1, 11, true, "", "", true, false, false, true, false},  // a style alone
        {1, 12, false, "", "", false, false, false, false, false},
        {1, 13, true, "", "本文だけ", false, false, false, true, true},
        {1, 14, true, "題", "本文", false, false, false, true, true},
        {2, 3, false, "", "", false, false, true, true, true},
        {2, 4, false, "", "", false, true, false, true, true},
        {2, 29, true, "閏日", "", false, false, false, true, true},
        {5, 5, false, "", "", false, true, true, true, true},
        {12, 31, false, "", "", false, false, false, false,
         false},  // before another year's first day
    };
    // Without text, only the body column empties; flags, titles and colours must stay the same.
    for (const bool text : {true, false}) {
        const CYearIndex index = Load(*store, 2024, text);
        ASSERT_EQ(index.Rows().size(), 366u);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " text " << text);
            const int at = index.RowOf(c.month, c.day);
            ASSERT_GE(at, 0);
            const SDayRow& row = index.Rows()[std::size_t(at)];
            EXPECT_EQ(row.hasEntry, c.entry);
            EXPECT_EQ(row.title, QString::fromUtf8(c.title));
            EXPECT_EQ(row.body, text ? QString::fromUtf8(c.body) : QString());
            EXPECT_EQ(row.colours.own, c.own);
            EXPECT_EQ(row.hasFile, c.file);
            EXPECT_EQ(row.hasPicture, c.picture);
            EXPECT_EQ(row.HasContent(), c.content);
            // Without text in the sidebar a body-only day still has an entry and its marker.
            EXPECT_EQ(row.HasMarker(), c.marker);
        }
        // 1-11 must carry exactly the colours of style 1, as built above.
        EXPECT_EQ(index.Rows()[std::size_t(index.RowOf(1, 11))].colours, style1);
    }
}

TEST_F(YearIndexTest, NotesAttachmentsAndPictureCountOfTheYear) {
    auto store = Store2024();
    const CYearIndex index = Load(*store, 2024);
    // Month 3 has a note, a picture and a file. April has a file but no note, so HasContent does
    // not depend on the note flag.
    const struct {
        int month;
        bool note, file, picture;
    } months[] = {{1, false, false, false}, {2, false, false, false}, {3, true, true, true},
                  {4, false, true, false},  {5, false, false, false}, {12, false, false, false}};
    for (const auto& c : months) {
        SCOPED_TRACE(c.month);
        const SNoteFlags& note = index.MonthNote(c.month);
        EXPECT_EQ(note.note, c.note);
        EXPECT_EQ(note.file, c.file);
        EXPECT_EQ(note.picture, c.picture);
        EXPECT_EQ(note.HasContent(), c.note || c.file || c.picture);
    }
    // Months out of range give empty flags rather than failing.
    for (const int outside : {0, 13, -1})
        EXPECT_FALSE(index.MonthNote(outside).HasContent()) << outside;
    EXPECT_TRUE(index.YearNote().note);
    EXPECT_TRUE(index.YearNote().file);
    EXPECT_FALSE(index.YearNote().picture);

    // Day pictures only: the month note's picture and the previous year's do not count.
    EXPECT_EQ(index.PictureCount(), 4);
    // Every attachment record of the year, in store order, with its date and kind.
    const struct {
        int month, day;
        std::uint32_t number;
        const char* name;
        bool picture;
    } attachments[] = {{2, 3, 1, "photo.JPG", true}, {2, 4, 1, "memo.txt", false},
                       {3, 0, 1, "scan.png", true},  {3, 0, 2, "list.csv", false},
                       {4, 0, 1, "a.txt", false},    {0, 0, 1, "plan.pdf", false},
                       {5, 5, 4, "c.gif", true},     {5, 5, 1, "a.jpg", true},
                       {5, 5, 6, "d.webp", true},    {5, 5, 3, "b.txt", false}};
    // The list keeps the order in which the attachments were written, so 5-5 appears as 4, 1, 6,
    // 3, while AttachmentsOf returns the numbers in ascending order. A day of 0 marks the month
    // note, and a month of 0 marks the year note.
    ASSERT_EQ(index.Attachments().size(), std::size(attachments));
    for (std::size_t i = 0; i < std::size(attachments); ++i) {
        SCOPED_TRACE(i);
        const SYearAttachment& a = index.Attachments()[i];
        EXPECT_EQ(SDate(a.month, a.day), SDate(attachments[i].month, attachments[i].day));
        EXPECT_EQ(a.number, attachments[i].number);
        EXPECT_EQ(a.name, QString::fromUtf8(attachments[i].name));
        EXPECT_EQ(a.isPicture, attachments[i].picture);
    }
    EXPECT_EQ(NumbersOf(index.AttachmentsOf(5, 5)), (std::vector<std::uint32_t>{1, 3, 4, 6}));
    // Day 0 asks for March's month note.
    EXPECT_EQ(NumbersOf(index.AttachmentsOf(3, 0)), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(index.AttachmentsOf(1, 10).empty());
    EXPECT_TRUE(index.Thumbnails().empty());  // no picture support: the store made none

    // The previous year sees its own picture and nothing of 2024.
    const CYearIndex previous = Load(*store, 2023);
    EXPECT_EQ(previous.PictureCount(), 1);
    ASSERT_EQ(previous.Attachments().size(), 1u);
    EXPECT_EQ(previous.Attachments()[0].name, QStringLiteral("old.jpg"));
    EXPECT_FALSE(previous.YearNote().HasContent());
    // The 12-31 row of 2023 holds the entry written by Store2024.
    EXPECT_TRUE(previous.Rows()[std::size_t(previous.RowOf(12, 31))].hasEntry);
}

TEST_F(YearIndexTest, ReloadForgetsThePreviousYear) {
    auto store = Store2024();
    // Starts under an entries-only filter, to show that Reload replaces the filter as well as the
    // year.
    CYearIndex index = Load(*store, 2024, true, Filter(true, false));
    index.Reload(*store, 2023, true, {}, PictureNames::IsAttachmentPicture);
    EXPECT_EQ(index.Year(), 2023);
    EXPECT_FALSE(index.Filter().entriesOnly);
    EXPECT_EQ(index.Rows().size(), 365u);
    // The counts come from 2023 alone: old.jpg is its only picture and its only attachment.
    EXPECT_EQ(index.PictureCount(), 1);
    EXPECT_EQ(index.Attachments().size(), 1u);
    EXPECT_FALSE(index.MonthNote(3).HasContent());
    EXPECT_FALSE(index.Rows()[std::size_t(index.RowOf(1, 10))].hasEntry);
}

TEST_F(YearIndexTest, FiltersKeepTheRowsTheyAskFor) {
    auto store = Store2024();
    // Every day with any content: the entries, the style-only 1-11, and the attachment-only days
    // 2-3, 2-4 and 5-5. Month and year notes have no row.
    const std::vector<SDate> withContent = {{1, 10}, {1, 11}, {1, 13}, {1, 14},
                                            {2, 3},  {2, 4},  {2, 29}, {5, 5}};
    // Only the days that have a picture among their attachments. With both filters set, the result
    // is the same list.
    const std::vector<SDate> withPictures = {{2, 3}, {5, 5}};
    const struct {
        bool entriesOnly, picturesOnly;
        const std::vector<SDate>* rows;  // null: every day
    } cases[] = {{false, false, nullptr},
                 {true, false, &withContent},
                 {false, true, &withPictures},
                 {true, true, &withPictures}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "entries " << c.entriesOnly << " pictures " << c.picturesOnly);
        const CYearIndex index = Load(*store, 2024, true, Filter(c.entriesOnly, c.picturesOnly));
        if (!c.rows) {
            EXPECT_EQ(index.Rows().size(), 366u);
            continue;
        }
        EXPECT_EQ(DatesOf(index), *c.rows);
        // RowOf gives the position in the filtered list, so the kept days are numbered 0, 1, 2, …
        // in date order.
        for (std::size_t i = 0; i < c.rows->size(); ++i)
            EXPECT_EQ(index.RowOf((*c.rows)[i].first, (*c.rows)[i].second), int(i));
        // A day the filter left out has no row.
        EXPECT_EQ(index.RowOf(1, 12), -1);
        // The notes and attachments stay whatever the filter.
        EXPECT_TRUE(index.MonthNote(3).note);
        EXPECT_EQ(index.Attachments().size(), 10u);
        EXPECT_EQ(index.PictureCount(), 4);
    }
}

// ---- Updates in place -----------------------------------------------------------------

TEST_F(YearIndexTest, UpdateRowChangesTheRowOrAsksForAReload) {
    auto store = Store2024();
    STitleColours red;
    red.text = 0x0000FF;
    red.own = true;

    CYearIndex index = Load(*store, 2024);
    // A day with no entry before gets the new title, body and colours in place, and UpdateRow
    // returns true.
    EXPECT_TRUE(
        index.UpdateRow(2024, 1, 12, QStringLiteral("新しい題"), QStringLiteral("一行目"), red));
    const SDayRow& row = index.Rows()[std::size_t(index.RowOf(1, 12))];
    EXPECT_TRUE(row.hasEntry);
    EXPECT_EQ(row.title, QStringLiteral("新しい題"));
    EXPECT_EQ(row.body, QStringLiteral("一行目"));
    EXPECT_EQ(row.colours, red);
    EXPECT_FALSE(row.hasFile);
    // An existing row keeps its attachment flags.
    EXPECT_TRUE(index.UpdateRow(2024, 2, 3, QStringLiteral("写真"), QString(), {}));
    EXPECT_TRUE(index.Rows()[std::size_t(index.RowOf(2, 3))].hasPicture);

    // Notes set their flags; another year and dates that do not exist change nothing.
    EXPECT_TRUE(index.UpdateRow(2024, 6, 0, QStringLiteral("六月"), QString(), {}));
    // The 6-0 update set June's note flag and no other month's.
    EXPECT_TRUE(index.MonthNote(6).note);
    EXPECT_FALSE(index.MonthNote(7).note);
    CYearIndex previous = Load(*store, 2023);
    // Month and day 0 name the year note, here on the 2023 index.
    EXPECT_TRUE(previous.UpdateRow(2023, 0, 0, QString(), QString(), {}));
    EXPECT_TRUE(previous.YearNote().note);
    // Both calls return true, meaning no reload is needed, yet 1-12 keeps its title afterwards: a
    // day of another year and the non-existent 2-30 are ignored.
    EXPECT_TRUE(index.UpdateRow(2025, 1, 12, QStringLiteral("来年"), QString(), {}));
    EXPECT_TRUE(index.UpdateRow(2024, 2, 30, QStringLiteral("ない日"), QString(), {}));
    EXPECT_EQ(index.Rows()[std::size_t(index.RowOf(1, 12))].title, QStringLiteral("新しい題"));

    // Under a filter a day without a row asks for a reload; a kept row is updated.
    for (const auto& filter : {Filter(true, false), Filter(false, true)}) {
        SCOPED_TRACE(filter.picturesOnly);
        CYearIndex filtered = Load(*store, 2024, true, filter);
        // false means the index cannot show the change in place, and 1-12 still has no row
        // afterwards.
        EXPECT_FALSE(filtered.UpdateRow(2024, 1, 12, QStringLiteral("題"), QString(), {}));
        EXPECT_EQ(filtered.RowOf(1, 12), -1);
        EXPECT_TRUE(filtered.UpdateRow(2024, 2, 3, QStringLiteral("写真の日"), QString(), {}));
        EXPECT_EQ(filtered.Rows()[std::size_t(filtered.RowOf(2, 3))].title,
                  QStringLiteral("写真の日"));
        // A day of another year never needs a reload, filtered or not.
        EXPECT_TRUE(filtered.UpdateRow(2023, 1, 12, QStringLiteral("去年"), QString(), {}));
    }
}

TEST_F(YearIndexTest, SetAttachmentFlagsSetsTheFlagAndAsksForAReloadUnderAFilter) {
    auto store = Store2024();
    // reload is the return value each filter expects: false only when no filter is set, even
    // though every filtered call still updates the flags.
    const struct {
        bool entriesOnly, picturesOnly, reload;
    } filters[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& f : filters) {
        SCOPED_TRACE(testing::Message() << f.entriesOnly << f.picturesOnly);
        CYearIndex index = Load(*store, 2024, true, Filter(f.entriesOnly, f.picturesOnly));
        // The fourth argument picks the flag (false for the file flag, true for the picture flag),
        // and the fifth sets or clears it. Here 2-3 gains hasFile and keeps the hasPicture it
        // already had.
        EXPECT_EQ(index.SetAttachmentFlags(2024, 2, 3, /*picture=*/false, true), f.reload);
        // Clears March's picture flag and leaves its file flag. The next call gives the year note
        // a picture flag next to the file flag it had.
        EXPECT_EQ(index.SetAttachmentFlags(2024, 3, 0, true, false), f.reload);
        EXPECT_EQ(index.SetAttachmentFlags(2024, 0, 0, true, true), f.reload);
        // A date in another year never asks for a reload.
        EXPECT_FALSE(index.SetAttachmentFlags(2023, 2, 3, true, false));  // another year
        const SDayRow& row = index.Rows()[std::size_t(index.RowOf(2, 3))];
        EXPECT_TRUE(row.hasFile);
        EXPECT_TRUE(row.hasPicture);
        EXPECT_FALSE(index.MonthNote(3).picture);
        EXPECT_TRUE(index.MonthNote(3).file);
        EXPECT_TRUE(index.YearNote().picture);
        EXPECT_TRUE(index.YearNote().file);
    }
    CYearIndex index = Load(*store, 2024);
    // Without a filter, 1-12 gains its picture flag in place and no reload is requested.
    EXPECT_FALSE(index.SetAttachmentFlags(2024, 1, 12, true, true));
    EXPECT_TRUE(index.Rows()[std::size_t(index.RowOf(1, 12))].hasPicture);
    // Clearing the file flag of 5-5 leaves hasPicture alone, even though b.txt is still stored:
    // the flags follow the call, not the store.
    EXPECT_FALSE(index.SetAttachmentFlags(2024, 5, 5, false, false));
    EXPECT_FALSE(index.Rows()[std::size_t(index.RowOf(5, 5))].hasFile);
    EXPECT_TRUE(index.Rows()[std::size_t(index.RowOf(5, 5))].hasPicture);
}

TEST_F(YearIndexTest, NeighbourPictureSkipsFilesAndEndsAtBothEnds) {
    auto store = Store2024();
    const CYearIndex index = Load(*store, 2024);
    // 2024-05-05 holds pictures 1, 4, 6 and the file 3.
    const struct {
        int month, day;
        std::uint32_t number;
        bool next;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {5, 5, 1, true, 4},
        {5, 5, 4, true, 6},
        {5, 5, 6, true, std::nullopt},
        {5, 5, 6, false, 4},
        {5, 5, 4, false, 1},
        {5, 5, 1, false, std::nullopt},
        {5, 5, 3, true, 4},
        {5, 5, 3, false, 1},  // from the file between them
        {2, 3, 1, true, std::nullopt},
        {2, 3, 1, false, std::nullopt},  // a single picture
        {2, 4, 0, true, std::nullopt},   // a file only
        {3, 0, 0, true, 1},              // the month note's picture
        {5, 6, 0, true, std::nullopt},   // no attachments
    };
    // Number 0 starts before the first attachment: on the month note it gives picture 1, while a
    // day with only files, or with no attachments, gives nothing. A number that belongs to a file
    // starts from that file's place in the order, so from 3 the neighbours are 4 and 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.month << "-" << c.day << " #" << c.number << " next " << c.next);
        EXPECT_EQ(index.NeighbourPicture(c.month, c.day, c.number, c.next), c.expected);
    }
}

// ---- Thumbnails and damaged records -----------------------------------------------------

TEST_F(YearIndexTest, HoldsAtMost25ThumbnailsPerDateInStoreOrder) {
    auto store = NewStore();
    // Each bitmap starts with "BM" and embeds its date index and number, so every stored thumbnail
    // differs and can be checked against its own number.
    const auto bitmap = [](int date, std::uint32_t n) {
        return QByteArray("BM") + QByteArray::number(date) + '-' + QByteArray::number(n) +
               QByteArray(40, char(n));
    };
    const struct {
        CDateKey key;
        std::uint32_t count;
        std::size_t held;
    } dates[] = {{CDateKey::Day(2024, 7, 1), 27, 25},
                 {CDateKey::Day(2024, 7, 2), 25, 25},
                 {CDateKey::Day(2024, 7, 3), 2, 2},
                 {CDateKey::Month(2024, 7), 26, 25},
                 {CDateKey::Day(2023, 7, 1), 3, 0}};
    // 27 thumbnails on 7-1 and 26 on the July month note test the limit of 25. 7-2 sits exactly at
    // the limit, and the 2023 day must contribute none to 2024.
    for (std::size_t d = 0; d < std::size(dates); ++d)
        for (std::uint32_t n = 1; n <= dates[d].count; ++n)
            ASSERT_TRUE(store->AddThumbnailData(bitmap(int(d), n), QStringLiteral("p%1.jpg").arg(n),
                                                dates[d].key, n));

    const CYearIndex index = Load(*store, 2024);
    // 25 + 25 + 2 + 25 = 77. The limit drops two thumbnails from 7-1 and one from the month note.
    ASSERT_EQ(index.Thumbnails().size(), 25u + 25u + 2u + 25u);
    for (std::size_t d = 0; d < std::size(dates); ++d) {
        SCOPED_TRACE(d);
        if (dates[d].key.year() != 2024) continue;
        std::vector<std::uint32_t> numbers;
        for (const SYearThumbnail& t : index.Thumbnails()) {
            if (t.month != dates[d].key.month() || t.day != dates[d].key.day()) continue;
            EXPECT_EQ(t.bitmap, bitmap(int(d), t.number));
            numbers.push_back(t.number);
        }
        // The kept thumbnails are numbers 1 … held in order, so the highest numbers are the ones
        // left out.
        std::vector<std::uint32_t> first(dates[d].held);
        for (std::size_t i = 0; i < first.size(); ++i) first[i] = std::uint32_t(i + 1);
        EXPECT_EQ(numbers, first);
    }
}

TEST_F(YearIndexTest, ReadsOldOneBlockEntriesAndSkipsDamagedRecords) {
    using namespace StoreFormat;
    auto store = NewStore();
    // A zero-filled record of `blocks` blocks, whose header carries the kind, key and length. The
    // caller fills in what follows the header.
    const auto image = [](std::uint8_t kind, CDateKey key, std::uint32_t blocks) {
        QByteArray bytes(qsizetype(blocks * kBlockSize), '\0');
        SRecordHeader h;
        h.kind = kind;
        h.key = key;
        h.length = blocks;
        h.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
        return bytes;
    };
    // An entry of an older version: one block, the title at byte 24.
    QByteArray legacy = image(kEntry, CDateKey::Day(2024, 8, 1), 1);
    // The title is written into the fixed number of 16-bit units that the legacy entry layout
    // holds.
    PutText16(reinterpret_cast<std::uint8_t*>(legacy.data()) + 24, CEntryRecord::kLegacyTitleUnits,
              QStringLiteral("古い日記"));
    // Written as a raw image instead of through SaveEntry, so the store holds the old one-block
    // layout.
    ASSERT_TRUE(store->WriteRecord(legacy));
    // An entry whose plain text is no zlib stream.
    Save(*store, CDateKey::Day(2024, 8, 2), QStringLiteral("題"), QString());
    // A plain-text image for the same day, built by hand so that its data can be damaged.
    QByteArray text = image(kPlainText, CDateKey::Day(2024, 8, 2), 1);
    auto* b = reinterpret_cast<std::uint8_t*>(text.data());
    Put32(b + 24, 64);  // unpacked length
    b[28] = 1;          // packed
    Put32(b + 32, 20);  // stored length
    std::memset(b + 44, 0x5A, 20);
    // SaveEntry with an empty body still left a plain-text record for this day. Freeing it leaves
    // the damaged image as the day's only text.
    ASSERT_NE(store->FindRecord(kPlainText, CDateKey::Day(2024, 8, 2)), 0u);
    ASSERT_TRUE(store->FreeRecord(store->FindRecord(kPlainText, CDateKey::Day(2024, 8, 2))));
    ASSERT_TRUE(store->WriteRecord(text));
    // An attachment record too short to hold a name, on a day of its own: the store refuses
    // it, so the day keeps nothing.
    EXPECT_FALSE(store->WriteRecord(image(kAttachment, CDateKey::Day(2024, 8, 3), 1)));
    // An intact picture on the next day shows that the damage does not spill over.
    Attach(*store, CDateKey::Day(2024, 8, 4), QStringLiteral("ok.png"), 1);

    // Only the messages shown during the load below count.
    ui.Clear();
    const CYearIndex index = Load(*store, 2024);
    const SDayRow& old = index.Rows()[std::size_t(index.RowOf(8, 1))];
    EXPECT_TRUE(old.hasEntry);
    EXPECT_EQ(old.title, QStringLiteral("古い日記"));
    const SDayRow& broken = index.Rows()[std::size_t(index.RowOf(8, 2))];
    EXPECT_TRUE(broken.hasEntry);
    EXPECT_EQ(broken.title, QStringLiteral("題"));
    // The title still comes from the entry record. Only the body read fails, and that failure is
    // reported.
    EXPECT_TRUE(broken.body.isEmpty());
    EXPECT_TRUE(ui.Shown(StrId::DecompressFailed));
    EXPECT_FALSE(index.Rows()[std::size_t(index.RowOf(8, 3))].HasContent());
    EXPECT_TRUE(index.Rows()[std::size_t(index.RowOf(8, 4))].hasPicture);
    ASSERT_EQ(index.Attachments().size(), 1u);
    EXPECT_EQ(index.Attachments()[0].name, QStringLiteral("ok.png"));
}

// ---- The first line of a body ----------------------------------------------------------

TEST(SidebarLine, DropsALeadingTimeStampAndTakesTheFirstLine) {
    // 80 units is the sidebar line's cut, so eighty characters plus one more are cut back to
    // eighty.
    const QString eighty(80, u'あ');
    // One character stored as two UTF-16 units. With 79 'a' the pair would straddle unit 80 and is
    // dropped whole; with 78 'a' it fits and stays.
    const QString surrogatePair = QStringLiteral("\U0001F600");
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {QStringLiteral("21:07:33\r\n今日の出来事\r\n次の行"), QStringLiteral("今日の出来事")},
        {QStringLiteral("21:07:33\n今日\n次"), QStringLiteral("今日")},
        {QStringLiteral("21:07:33\r今日\r次"), QStringLiteral("今日")},
        {QStringLiteral("2024/01/05 21:07\r\n\r\n\n本文"),
         QStringLiteral("本文")},  // every break after it
        {QStringLiteral(" 12:00 \r\n本文"), QStringLiteral("本文")},
        {QStringLiteral("2024/01/05(金) 21:07:33\r\n本文"),
         QStringLiteral("2024/01/05(金) 21:07:33")},
        {QStringLiteral("2024/01/05\r\n本文"), QStringLiteral("2024/01/05")},  // no ':'
        {QStringLiteral("12 30\r\n本文"), QStringLiteral("12 30")},
        {QStringLiteral("21:07:33"), QString()},  // nothing after the stamp
        {QStringLiteral("21:07:33\r\n"), QString()},
        {QStringLiteral("21:07\r\n12:00\r\n本文"), QStringLiteral("12:00")},  // one stamp only
        {QStringLiteral("一行目\r\n21:07:33"), QStringLiteral("一行目")},
        {QStringLiteral("\r\n二行目"), QString()},  // an empty first line is the line
        {QStringLiteral("本文 10:00"), QStringLiteral("本文 10:00")},
        {QStringLiteral("１２:００\r\n本文"), QStringLiteral("１２:００")},  // full-width digits
        {QString(), QString()},
        {eighty + QStringLiteral("い"), eighty},
        {eighty, eighty},
        {QString(79, u'a') + surrogatePair + QStringLiteral("b"),
         QString(79, u'a')},  // no half pair
        {QString(78, u'a') + surrogatePair + QStringLiteral("b"),
         QString(78, u'a') + surrogatePair},
        {QStringLiteral("10:00\r\n") + eighty + QStringLiteral("いう"), eighty},
    };
    // Each stamp dropped below holds a ':' and otherwise only ASCII digits, '/' and spaces. Each
    // kept first line that looks like a stamp misses one of these: no ':', a weekday in brackets,
    // or full-width digits. After a dropped stamp, all following breaks go too, and only the first
    // line can ever be a stamp.
    for (const auto& c : cases)
        EXPECT_EQ(CYearIndex::SidebarLine(c.text), c.line) << c.text.toStdString();
}

// Texts whose first line for the sidebar ends in every way the reading of a start must see.
std::vector<QString> FirstLineTexts() {
    // 3000 units after the first line, so a reader that stops once the line is known stops long
    // before the end.
    const QString tail = QString(3000, u'続');
    return {
        QString(),
        QStringLiteral("短い"),
        QStringLiteral("一行目\r\n二行目") + tail,
        QStringLiteral("一行目\n二行目") + tail,
        QStringLiteral("一行目\r二行目"),
        QStringLiteral("21:07:33\r\n本文の一行目\r\n次") + tail,
        QStringLiteral("21:07:33\n\n\n本文\n") + tail,
        QStringLiteral("21:07:33\r\n") + QString(200, u'長') + tail,
        QStringLiteral("2024/01/05 21:07") + QString(100, u' ') + QStringLiteral("1:2\r\n本文"),
        QStringLiteral("12:00"),
        QStringLiteral("12:00\r\n"),
        QString(81, u'1') + QStringLiteral(":\r\n本文"),  // a stamp longer than the cut
        QString(81, u'1') + QStringLiteral("x\r\n本文"),
        QString(79, u'a') + QStringLiteral("\U0001F600b") + tail,
        QString(500, u'あ') + QStringLiteral("\r\n") + tail,
        QStringLiteral("\r\n二行目"),
    };
}

TEST(SidebarLine, AKnownStartGivesTheLineOfTheWholeText) {
    for (const QString& text : FirstLineTexts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const QString whole = CYearIndex::SidebarLine(text);
        qsizetype firstKnown = -1;
        // Every prefix, from empty to the whole text, is asked whether its line is known. Wherever
        // it is, the prefix's line must equal the whole text's line, which is what makes stopping
        // there give the same result.
        for (qsizetype k = 0; k <= text.size(); ++k) {
            const QStringView start = QStringView(text).first(k);
            if (!CYearIndex::SidebarLineKnown(start)) continue;
            if (firstKnown < 0) firstKnown = k;
            ASSERT_EQ(CYearIndex::SidebarLine(start), whole) << "start of " << k;
        }
        // A long text is decided long before its end.
        if (text.size() > 1000) {
            EXPECT_GE(firstKnown, 0);
        }
        if (firstKnown >= 0) {
            // No text here needs more than 300 units before its line is settled.
            EXPECT_LE(firstKnown, 300);
        }
    }
    // Where the decision falls: after the first line break, after the line that follows a
    // stamp, one character past the cut, never on a stamp alone.
    EXPECT_FALSE(CYearIndex::SidebarLineKnown(u"一行目"));
    EXPECT_TRUE(CYearIndex::SidebarLineKnown(u"一行目\r"));
    EXPECT_FALSE(CYearIndex::SidebarLineKnown(u"21:07:33\r\n"));
    EXPECT_FALSE(CYearIndex::SidebarLineKnown(u"21:07:33\r\n本文"));
    EXPECT_TRUE(CYearIndex::SidebarLineKnown(u"21:07:33\r\n本文\r"));
    // 80 units could still be followed by a break that ends the line there; the 81st unit shows
    // the line runs past the cut.
    EXPECT_FALSE(CYearIndex::SidebarLineKnown(QString(80, u'あ')));
    EXPECT_TRUE(CYearIndex::SidebarLineKnown(QString(81, u'あ')));
    // Digits alone may still gain a ':' and turn out to be a stamp, as the 81-digit text in
    // FirstLineTexts does, so their line is never known.
    EXPECT_FALSE(CYearIndex::SidebarLineKnown(QString(200, u'1')));
}

// ---- The first line read from the start of a stored body -------------------------------

class FirstLineReadTest : public YearIndexTest {
protected:
    // Writes a plain-text record image for `day` of 2024 and returns its position.
    static std::uint64_t Write(CDiaryStore& store, const QByteArray& image) {
        // pos stays 0 unless WriteRecord reports where it placed the image.
        std::uint64_t pos = 0;
        EXPECT_TRUE(store.WriteRecord(image, &pos));
        return pos;
    }
    // Packs a body with the store's own builder. Every image built here carries the key
    // 2024-03-01.
    static QByteArray Packed(CDiaryStore& store, const QString& text) {
        QByteArray image;
        EXPECT_TRUE(store.BuildPlainTextRecord(CDateKey::Day(2024, 3, 1), text, image));
        return image;
    }
    // The start read the way the sidebar reads it, and the longest start it was shown.
    std::optional<QString> Start(const CDiaryStore& store, std::uint64_t pos, qsizetype* longest = nullptr) {
        qsizetype seen = 0;
        // The callback sees each longer start the reader has inflated. Returning true once the
        // line is known lets the read end, and seen keeps the longest start so the caller can
        // measure how far it read.
        auto text = store.ReadPlainTextStartAt(pos, [&seen](QStringView start) {
            seen = std::max(seen, start.size());
            return CYearIndex::SidebarLineKnown(start);
        });
        if (longest) *longest = seen;
        return text;
    }
};

TEST_F(FirstLineReadTest, EqualsTheLineOfTheWholeBodyAndReadsOnlyItsStart) {
    auto store = NewStore();
    std::vector<QString> bodies = FirstLineTexts();
    // First lines of every length up to a few blocks of packed data, in hardly compressible
    // text, so that their ends fall on every position in the blocks, the block ends too.
    std::mt19937 rng(7);
    // Lengths 1, 4, …, 400 (134 lines). Odd lengths end with \r\n and even ones with \n, so both
    // kinds of break are tested.
    for (int length = 1; length <= 400; length += 3) {
        QString line;
        for (int i = 0; i < length; ++i) line.append(QChar(char16_t(0x4E00 + rng() % 0x5000)));
        bodies.push_back(line + (length % 2 ? QStringLiteral("\r\n") : QStringLiteral("\n")) +
                         QString(5000, u'後'));
    }
    int day = 1;
    for (const QString& body : bodies) {
        SCOPED_TRACE(body.left(20).toStdString());
        // 28 days per month keep every key valid. Body 30 goes to 2 February: month 1 + 29 / 28,
        // day 1 + 29 % 28.
        const CDateKey key = CDateKey::Day(2024, 1 + (day - 1) / 28, 1 + (day - 1) % 28);
        ++day;
        Save(*store, key, QStringLiteral("題"), body);
        const std::uint64_t pos = store->Index().First(StoreFormat::kPlainText, key);
        ASSERT_NE(pos, 0u);
        qsizetype longest = 0;
        // The start read and the whole read of the same record must agree on the line, and the
        // start must be a prefix of the whole.
        const std::optional<QString> start = Start(*store, pos, &longest);
        const std::optional<QString> whole = store->ReadPlainTextAt(pos);
        ASSERT_TRUE(start && whole);
        EXPECT_EQ(*whole, body);
        EXPECT_EQ(CYearIndex::SidebarLine(*start), CYearIndex::SidebarLine(body));
        EXPECT_TRUE(whole->startsWith(*start));
        // Inflating stopped soon after the line: not the whole of a long body.
        if (body.size() > 4000) {
            // These bodies are longer than 4000 units, yet the reader must have looked at fewer
            // than 1500.
            EXPECT_LT(longest, 1500);
        }
    }
    // The index built afterwards must show each body's line, read in the same way.
    const CYearIndex index = Load(*store, 2024);
    for (int d = 1; d < day; ++d) {
        const CDateKey key = CDateKey::Day(2024, 1 + (d - 1) / 28, 1 + (d - 1) % 28);
        const SDayRow& row = index.Rows()[std::size_t(index.RowOf(key.month(), key.day()))];
        EXPECT_EQ(row.body, CYearIndex::SidebarLine(bodies[std::size_t(d - 1)])) << d;
    }
    // None of these bodies is damaged, so no failure may be reported.
    EXPECT_FALSE(ui.Shown(StrId::DecompressFailed));
}

TEST_F(FirstLineReadTest, StoredUnpackedBodiesEndingOnABlockBoundary) {
    using namespace StoreFormat;
    auto store = NewStore();
    // An unpacked body: the first block holds 84 bytes of text (42 units) after its header.
    const auto unpacked = [](const QString& text) {
        // As many blocks as the text needs, which is what the store accepts for it.
        const std::uint64_t bytes = std::uint64_t(text.size() + 1) * 2;
        // The bytes of text the first block can hold after the header; any remainder takes whole
        // further blocks.
        const std::uint64_t inFirst = kBlockSize - kPlainTextDataOffset;
        // One block if the text and its terminator fit; otherwise one plus the blocks needed for
        // the rest.
        const std::uint32_t blocks =
            std::uint32_t(bytes <= inFirst ? 1 : 1 + BlocksFor(bytes - inFirst));
        QByteArray image(qsizetype(blocks * kBlockSize), '\0');
        auto* b = reinterpret_cast<std::uint8_t*>(image.data());
        SRecordHeader h;
        h.kind = kPlainText;
        h.key = CDateKey::Day(2024, 4, 1);
        h.length = blocks;
        h.Encode(b);
        // The declared length is in bytes and includes the terminator: (units + 1) × 2.
        Put32(b + 24, std::uint32_t((text.size() + 1) * 2));
        // 0 marks the data as not packed, so the text follows the header unchanged.
        b[28] = 0;
        // Code units are written one at a time from the data offset. The terminating zero comes
        // from the zero-filled image.
        for (qsizetype i = 0; i < text.size(); ++i) Put16(b + 44 + 2 * i, text[i].unicode());
        return image;
    };
    const QString rest = QStringLiteral("二行目") + QString(600, u'x');
    const QString cases[] = {
        QString(41, u'あ') + QStringLiteral("\n") + rest,            // the break is the block's last unit
        QString(42, u'あ') + QStringLiteral("\r\n") + rest,          // the break opens the next block
        QStringLiteral("10:00") + QString(36, u' ') + QStringLiteral("\n") + rest,  // a stamp up to the end
        QString(100, u'い'),                                          // no break at all
        QString(),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(20).toStdString());
        const std::uint64_t pos = Write(*store, unpacked(text));
        const std::optional<QString> start = Start(*store, pos);
        const std::optional<QString> whole = store->ReadPlainTextAt(pos);
        ASSERT_TRUE(start && whole);
        EXPECT_EQ(*whole, text);
        EXPECT_EQ(CYearIndex::SidebarLine(*start), CYearIndex::SidebarLine(text));
        // Every case reuses the key 4-1, so its record is freed before the next one is written.
        ASSERT_TRUE(store->FreeRecord(pos));
    }
}

TEST_F(FirstLineReadTest, DamageInTheReadPartFailsAsAWholeReadDoes) {
    using namespace StoreFormat;
    auto store = NewStore();
    const QString text = QStringLiteral("今日の一行目はここまで\r\n") + QString(3000, u'後');
    // Each case packs the same text afresh and lets `change` damage its own copy, so no case sees
    // another's damage.
    const auto edit = [&](auto change) {
        QByteArray image = Packed(*store, text);
        change(reinterpret_cast<std::uint8_t*>(image.data()), image);
        return image;
    };
    // A stored size the record's length does not fit is refused by the store when written
    // (and makes a file invalid at open), so it never reaches a read.
    const struct {
        const char* what;
        QByteArray image;
        bool refused;
    } cases[] = {
        {"no zlib stream", edit([](std::uint8_t* b, QByteArray&) { std::memset(b + 44, 0x5A, 40); }), false},
        {"stream cut short", edit([](std::uint8_t* b, QByteArray&) { Put32(b + 32, 12); }), false},
        {"inflates past the declared size", edit([](std::uint8_t* b, QByteArray&) { Put32(b + 24, 6); }), false},
        {"stored size past the record", edit([](std::uint8_t* b, QByteArray& image) {
             // A stored size as large as the whole image cannot fit after the header.
             Put32(b + 32, std::uint32_t(image.size()));
         }), true},
        {"declared size past any body",
         edit([](std::uint8_t* b, QByteArray&) { Put32(b + 24, std::uint32_t(CDiaryStore::kMaxBodyBytes + 1)); }),
         false},
    };
    // For every damaged image that is written, both the whole read and the start read must fail
    // and report DecompressFailed. The messages are cleared between the two reads, so each read is
    // checked on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused) {
            EXPECT_FALSE(store->WriteRecord(c.image));
            continue;
        }
        const std::uint64_t pos = Write(*store, c.image);
        ui.Clear();
        EXPECT_FALSE(store->ReadPlainTextAt(pos).has_value());
        EXPECT_TRUE(ui.Shown(StrId::DecompressFailed));
        ui.Clear();
        EXPECT_FALSE(Start(*store, pos).has_value());
        EXPECT_TRUE(ui.Shown(StrId::DecompressFailed));
        ASSERT_TRUE(store->FreeRecord(pos));
    }

    // Damage far past the first line is not read at all: the row shows the intact line,
    // and the whole read (opening the entry) still reports it.
    std::mt19937 rng(11);
    // Random CJK text keeps the packed stream long; the assert below needs it to exceed 4000
    // bytes.
    QString longText = QStringLiteral("今日の一行目はここまで\r\n");
    for (int i = 0; i < 6000; ++i) longText.append(QChar(char16_t(0x4E00 + rng() % 0x5000)));
    QByteArray image = Packed(*store, longText);
    // The stream starts at byte 44 of the image, and its length is the stored size written at byte
    // 32.
    const qsizetype streamEnd = 44 + qsizetype(Get32(reinterpret_cast<const std::uint8_t*>(image.constData()) + 32));
    ASSERT_GT(streamEnd, 4000);
    // Inverts 20 bytes lying 300 to 280 bytes before the end of the stream, far past what the
    // first line needs.
    for (qsizetype i = streamEnd - 300; i < streamEnd - 280; ++i) image[i] = char(~image[i]);
    const std::uint64_t pos = Write(*store, image);
    ui.Clear();
    const std::optional<QString> start = Start(*store, pos);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(CYearIndex::SidebarLine(*start), QStringLiteral("今日の一行目はここまで"));
    // The start read never reached the damage, so nothing is reported. The whole read, as when the
    // entry is opened, does reach it.
    EXPECT_FALSE(ui.Shown(StrId::DecompressFailed));
    EXPECT_FALSE(store->ReadPlainTextAt(pos).has_value());
    EXPECT_TRUE(ui.Shown(StrId::DecompressFailed));
}

// ---- Reading a year in runs ---------------------------------------------------------------

// Everything an index holds, one line per item, to compare two indexes.
QStringList Dump(const CYearIndex& index) {
    QStringList out;
    // arg(r.title, r.body) fills %4 and %5 in one pass, so a '%' inside either text is not read as
    // a marker.
    for (const SDayRow& r : index.Rows())
        out << QStringLiteral("row %1-%2 entry=%3 title=%4 body=%5 file=%6 picture=%7 own=%8 %9/%10")
                   .arg(r.month).arg(r.day).arg(r.hasEntry).arg(r.title, r.body).arg(r.hasFile).arg(r.hasPicture)
                   .arg(r.colours.own).arg(r.colours.text).arg(r.colours.background);
    // m = 0 stands for the year note; 1 to 12 stand for the month notes.
    for (int m = 0; m <= 12; ++m) {
        const SNoteFlags& n = m == 0 ? index.YearNote() : index.MonthNote(m);
        out << QStringLiteral("note %1 %2%3%4").arg(m).arg(n.note).arg(n.file).arg(n.picture);
    }
    for (const SYearAttachment& a : index.Attachments())
        out << QStringLiteral("attachment %1-%2 #%3 %4 %5").arg(a.month).arg(a.day).arg(a.number).arg(a.name).arg(a.isPicture);
    // Bitmaps appear as hex, so any difference in their bytes shows in the compared line.
    for (const SYearThumbnail& t : index.Thumbnails())
        out << QStringLiteral("thumbnail %1-%2 #%3 %4").arg(t.month).arg(t.day).arg(t.number).arg(QString::fromLatin1(t.bitmap.toHex()));
    out << QStringLiteral("pictures %1").arg(index.PictureCount());
    return out;
}

TEST_F(YearIndexTest, ReadingInRunsGivesWhatReadingRecordByRecordGives) {
    using namespace StoreFormat;
    auto store = NewStore();
    // The fixed seed makes the noise, and so the file's layout, the same on every run.
    std::mt19937 rng(5);
    // Random bytes that packing can hardly shrink.
    const auto noise = [&rng](int n) {
        QByteArray bytes(n, '\0');
        for (char& c : bytes) c = char(rng());
        return bytes;
    };
    const auto thumbnail = [](int seed) { return QByteArray("BM") + QByteArray(300 + seed, char('a' + seed % 20)); };
    // The year 2024 between records of 2023 and 2025, with free records among them: the
    // 2023 entries are deleted once everything is written.
    for (int d = 1; d <= 40; ++d) {
        // 28 days per month, so d = 1…40 runs from 1-1 to 2-12, each day written between its 2023
        // and 2025 counterparts.
        const CDateKey day = CDateKey::Day(2024, 1 + (d - 1) / 28, 1 + (d - 1) % 28);
        Save(*store, CDateKey::Day(2023, 1 + (d - 1) / 28, 1 + (d - 1) % 28), QStringLiteral("去年%1").arg(d),
             QStringLiteral("去年の本文"));
        // Two in three bodies start with a time stamp, and bodies grow by 40 units per day.
        Save(*store, day, QStringLiteral("題%1").arg(d),
             (d % 3 ? QStringLiteral("12:00\r\n") : QString()) + QStringLiteral("一行目%1\r\n").arg(d) + QString(d * 40, u'後'));
        // Days 7, 14, 21, 28 and 35 get the 40,000-byte file, a picture numbered 2, and a
        // thumbnail for it.
        if (d % 7 == 0) {
            // An attachment whose data (stored as it is) leaves a gap longer than a run joins.
            const QString path = WriteFile(QStringLiteral("big%1.zip").arg(d), noise(40'000));
            ASSERT_TRUE(store->AddAttachment(path, day, 1));
            Attach(*store, day, QStringLiteral("p%1.jpg").arg(d), 2);
            ASSERT_TRUE(store->AddThumbnailData(thumbnail(d), QStringLiteral("p%1.jpg").arg(d), day, 2));
        }
        Save(*store, CDateKey::Day(2025, 1 + (d - 1) / 28, 1 + (d - 1) % 28), QStringLiteral("来年%1").arg(d),
             QStringLiteral("来年の本文"));
    }
    Save(*store, CDateKey::Month(2024, 2), QStringLiteral("二月"), QStringLiteral("月のノート"));
    // A body that is no zlib stream (reported), and one damaged far past its first line
    // (its line shown, nothing reported), among the others.
    const CDateKey brokenDay = CDateKey::Day(2024, 1, 5);
    const std::uint64_t brokenText = store->Index().First(kPlainText, brokenDay);
    ASSERT_NE(brokenText, 0u);
    QByteArray block;
    ASSERT_TRUE(store->ReadBlocks(brokenText, 1, block));
    // 40 bytes of 0x5A where the stream of 1-5 begins, so inflating it fails at once.
    std::memset(block.data() + 44, 0x5A, 40);
    ASSERT_TRUE(store->WriteBlocks(brokenText, block));
    QString longText = QStringLiteral("長い本文の一行目\r\n");
    for (int i = 0; i < 6000; ++i) longText.append(QChar(char16_t(0x4E00 + rng() % 0x5000)));
    const CDateKey lateDamageDay = CDateKey::Day(2024, 1, 9);
    // Re-saving 1-9 with long random text gives a record of more than 20 blocks, which is checked
    // below.
    Save(*store, lateDamageDay, QStringLiteral("後ろが壊れた"), longText);
    const std::uint64_t lateDamage = store->Index().First(kPlainText, lateDamageDay);
    const SIndexEntry* lateEntry = store->Index().At(lateDamage);
    ASSERT_TRUE(lateEntry != nullptr && lateEntry->length > 20);
    // The block before the last is inverted, far from the first line.
    const std::uint64_t lastBlock = lateDamage + lateEntry->length - 2;
    ASSERT_TRUE(store->ReadBlocks(lastBlock, 1, block));
    for (char& c : block) c = char(~c);
    ASSERT_TRUE(store->WriteBlocks(lastBlock, block));
    // A damaged thumbnail: marked compressed, but its data (a bitmap as it is) is no zlib stream.
    const CDateKey thumbDay = CDateKey::Day(2024, 1, 7);
    const std::uint64_t brokenThumb = store->FindThumbnail(thumbDay, 2);
    ASSERT_NE(brokenThumb, 0u);
    ASSERT_TRUE(store->ReadBlocks(brokenThumb, 1, block));
    auto* head = reinterpret_cast<std::uint8_t*>(block.data());
    // These two writes make the record claim packed data, while the bitmap bytes themselves stay
    // unpacked.
    head[72] = 1;
    Put32(head + 80, Get32(head + 32));
    ASSERT_TRUE(store->WriteBlocks(brokenThumb, block));
    // Saving empty content over every other 2023 day deletes those entries, leaving free records
    // between the years.
    for (int d = 1; d <= 40; d += 2) {
        SEntryContent none;
        ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2023, 1 + (d - 1) / 28, 1 + (d - 1) % 28), none));
    }
    // The last record of the file belongs to the year: a thumbnail too long for any free hole.
    ASSERT_TRUE(store->AddThumbnailData(QByteArray("BM") + noise(20'000), QStringLiteral("last.jpg"),
                                        CDateKey::Day(2024, 2, 12), 1));
    ASSERT_FALSE(store->Index().FreeRecords().empty());
    const auto& [lastPos, last] = *store->Index().Records().rbegin();
    ASSERT_EQ(last.key.year(), 2024);
    // The last record ends at the file's last block, so a run that reads it must reach the end of
    // the file.
    ASSERT_EQ(lastPos + last.length, store->BlockCount());
    // The year's records lie in more than one run (the large attachments part them).
    std::vector<CReadWindows::SPart> parts;
    // Each record becomes a one-block part, and PlanRuns must split them into several runs.
    for (const std::uint64_t pos : store->Index().RecordsOfYear(2024)) parts.push_back({pos, 1});
    ASSERT_GT(CReadWindows::PlanRuns(parts).size(), 1u);

    for (const bool text : {true, false}) {
        for (const CYearIndex::SFilter filter : {Filter(false, false), Filter(true, false), Filter(false, true)}) {
            SCOPED_TRACE(testing::Message() << "text " << text << ", entries only " << filter.entriesOnly
                                            << ", pictures only " << filter.picturesOnly);
            CYearIndex perRecord, inRuns;
            // Both reads start from an empty message list, so their message sequences compare
            // exactly.
            ui.messages.clear();
            perRecord.Reload(*store, 2024, text, filter, PictureNames::IsAttachmentPicture,
                             CYearIndex::EReads::PerRecord);
            const std::vector<int> perRecordMessages = ui.MessageIds();
            ui.messages.clear();
            inRuns.Reload(*store, 2024, text, filter, PictureNames::IsAttachmentPicture, CYearIndex::EReads::InRuns);
            EXPECT_EQ(ui.MessageIds(), perRecordMessages);
            // Dump covers rows, notes, attachments, thumbnails and the picture count. The reports
            // below count 2 with text (the body of 1-5 and the thumbnail of 1-7) and 1 without,
            // since no body is read then. The damage on 1-9 lies past what the line needs.
            EXPECT_EQ(Dump(inRuns), Dump(perRecord));
            // The damage is what the fixture meant it to be.
            EXPECT_EQ(std::count(perRecordMessages.begin(), perRecordMessages.end(), StrId::DecompressFailed),
                      text ? 2 : 1);
            // Under the pictures-only filter, 1-5, 1-9 and 1-10 have no rows.
            if (text && !filter.picturesOnly) {
                EXPECT_EQ(inRuns.Rows()[std::size_t(inRuns.RowOf(1, 5))].body, QString());
                EXPECT_EQ(inRuns.Rows()[std::size_t(inRuns.RowOf(1, 9))].body, QStringLiteral("長い本文の一行目"));
                EXPECT_EQ(inRuns.Rows()[std::size_t(inRuns.RowOf(1, 10))].body, QStringLiteral("一行目10"));
            }
            // The thumbnail of 1-7 is left out, and the other five survive under every filter and
            // either text setting.
            EXPECT_EQ(inRuns.Thumbnails().size(), 5u);  // six, one of them damaged
        }
    }
    // Reads after the reload go to the file again: a change is seen at once.
    Save(*store, CDateKey::Day(2024, 1, 10), QStringLiteral("新しい題"), QStringLiteral("新しい一行目"));
    const CYearIndex after = Load(*store, 2024);
    EXPECT_EQ(after.Rows()[std::size_t(after.RowOf(1, 10))].title, QStringLiteral("新しい題"));
    EXPECT_EQ(after.Rows()[std::size_t(after.RowOf(1, 10))].body, QStringLiteral("新しい一行目"));
}

// ---- Title styles and colours ----------------------------------------------------------

TEST(TitleStyles, ElevenStylesWithTheirColoursAndLabels) {
    const struct {
        int command;
        const char* label;
        std::uint32_t background, text;
        bool own;
    } cases[] = {
        {CmdId::StyleNone, "スタイルなし", 0xFFFFFF, 0x000000, false},
        {CmdId::Style1, "スタイル1", 0x80FFFF, 0x000000, true},
        {CmdId::Style2, "スタイル2", 0xFFFF80, 0x000000, true},
        {CmdId::Style3, "スタイル3", 0x80FF80, 0x000000, true},
        {CmdId::Style4, "スタイル4", 0x8080FF, 0x000000, true},
        {CmdId::Style5, "スタイル5", 0xFFA8A8, 0x000000, true},
        {CmdId::Style6, "スタイル6", 0x0090BF, 0xFFFFFF, true},
        {CmdId::Style7, "スタイル7", 0x794E1F, 0xFFFFFF, true},
        {CmdId::Style8, "スタイル8", 0x235738, 0xFFFFFF, true},
        {CmdId::Style9, "スタイル9", 0x0000C0, 0xFFFFFF, true},
        {CmdId::Style10, "スタイル10", 0x767676, 0xFFFFFF, true},
    };
    // Styles() must list the eleven commands in this order. Each has a background and no blink,
    // and only StyleNone lacks own colours.
    ASSERT_EQ(TitleStyles::Styles().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.command);
        EXPECT_EQ(TitleStyles::Styles()[i].command, c.command);
        EXPECT_TRUE(TitleStyles::IsStyleCommand(c.command));
        EXPECT_EQ(TitleStyles::Label(c.command), QString::fromUtf8(c.label));
        const STitleColours colours = TitleStyles::StyleColours(c.command);
        EXPECT_EQ(colours.background, c.background);
        EXPECT_EQ(colours.text, c.text);
        EXPECT_TRUE(colours.hasBackground);
        EXPECT_EQ(colours.blink, 0);
        EXPECT_EQ(colours.own, c.own);
    }
    // Numbers that are not style commands get no label.
    for (const int other : {33019, 33031, 0}) {
        EXPECT_FALSE(TitleStyles::IsStyleCommand(other));
        EXPECT_TRUE(TitleStyles::Label(other).isEmpty());
    }
}

TEST_F(YearIndexTest, ApplyStyleWritesTheColoursIntoTheEntryRecord) {
    auto store = NewStore();
    const CDateKey plainDay = CDateKey::Day(2024, 9, 1);
    const CDateKey titledDay = CDateKey::Day(2024, 9, 2);
    Save(*store, titledDay, QStringLiteral("題"), QStringLiteral("本文"));

    // "スタイルなし" on a day without an entry: an entry with a white background, no own colours.
    ASSERT_TRUE(TitleStyles::ApplyStyle(*store, plainDay, CmdId::StyleNone));
    CEntryRecord entry;
    ASSERT_NE(store->ReadEntry(plainDay, &entry), 0u);
    EXPECT_TRUE(entry.title.isEmpty());
    EXPECT_TRUE(entry.colours.hasBackground);
    EXPECT_EQ(entry.colours.background, kWhite);
    EXPECT_FALSE(entry.colours.own);
    // The entries-only filter now keeps 9-1, showing that the record is a real entry.
    const CYearIndex filtered = Load(*store, 2024, true, Filter(true, false));
    ASSERT_GE(filtered.RowOf(9, 1), 0);  // it has an entry record now
    EXPECT_TRUE(filtered.Rows()[std::size_t(filtered.RowOf(9, 1))].HasMarker());

    // A style on an existing entry keeps its title and body.
    ASSERT_TRUE(TitleStyles::ApplyStyle(*store, titledDay, CmdId::Style9));
    ASSERT_NE(store->ReadEntry(titledDay, &entry), 0u);
    EXPECT_EQ(entry.title, QStringLiteral("題"));
    // The whole colour set equals the style's, including the own flag.
    EXPECT_EQ(entry.colours, TitleStyles::StyleColours(CmdId::Style9));
    EXPECT_EQ(store->ReadPlainText(titledDay).value_or(QString()), QStringLiteral("本文"));

    // A command that is no style writes nothing.
    const CDateKey untouched = CDateKey::Day(2024, 9, 3);
    EXPECT_FALSE(TitleStyles::ApplyStyle(*store, untouched, 33031));
    EXPECT_EQ(store->ReadEntry(untouched), 0u);

    // A read-only store refuses.
    store->CloseStore();
    // Reopened read-only on the same file, so the refusal comes from the store's mode and not from
    // a missing file.
    ASSERT_EQ(store->OpenStore(StorePath(), /*readOnlyWanted=*/true), CDiaryStore::kOpened);
    EXPECT_FALSE(TitleStyles::ApplyStyle(*store, untouched, CmdId::Style1));
    EXPECT_EQ(store->ReadEntry(untouched), 0u);
}

TEST_F(YearIndexTest, DialogColoursStartFromOwnColoursElseTheDefaults) {
    auto store = NewStore();
    CAppSettings settings;
    settings.titleColTitleColor32 = 0x112233;
    settings.titleColBackColSpec = 1;
    settings.titleColBackColor = 0x445566;
    settings.titleColBlink = 2;
    // What the dialog should start from when a day has no own colours, built field by field from
    // the titleCol settings.
    STitleColours defaults;
    defaults.text = 0x112233;
    defaults.hasBackground = true;
    defaults.background = 0x445566;
    defaults.blink = 2;
    STitleColours own;
    own.text = 0x0000FF;
    own.blink = 1;
    own.own = true;
    STitleColours notOwn = own;
    // The same colours stored with own false, to show that the flag, not the values, decides.
    notOwn.own = false;

    const CDateKey none = CDateKey::Day(2024, 10, 1);
    const CDateKey withOwn = CDateKey::Day(2024, 10, 2);
    const CDateKey withoutOwn = CDateKey::Day(2024, 10, 3);
    Save(*store, withOwn, QStringLiteral("色"), QString(), own);
    Save(*store, withoutOwn, QStringLiteral("無色"), QString(), notOwn);
    const struct {
        CDateKey key;
        STitleColours expected;
    } cases[] = {{none, defaults}, {withOwn, own}, {withoutOwn, defaults}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.ToText().toStdString());
        EXPECT_EQ(TitleStyles::ColoursForDialog(*store, c.key, settings), c.expected);
    }

    // Written back with own colours, keeping the title; a new entry for a day without one.
    for (const CDateKey& key : {withoutOwn, none}) {
        // Writing back marks the colours as own, so reading them for the dialog now returns them
        // instead of the defaults. 10-1 had no entry and gets one with an empty title.
        ASSERT_TRUE(TitleStyles::WriteDialogColours(*store, key, defaults));
        CEntryRecord entry;
        ASSERT_NE(store->ReadEntry(key, &entry), 0u);
        STitleColours written = defaults;
        written.own = true;
        EXPECT_EQ(entry.colours, written);
        EXPECT_EQ(entry.title, key == none ? QString() : QStringLiteral("無色"));
        EXPECT_EQ(TitleStyles::ColoursForDialog(*store, key, settings), written);
    }
}

// ---- Picture names ---------------------------------------------------------------------

TEST(PictureNames, TellsPicturesByTheirExtension) {
    const struct {
        const char* name;
        bool picture;
    } cases[] = {
        {"a.bmp", true},    {"a.dib", true},  {"a.jpg", true},      {"a.jpeg", true},
        {"a.webp", true},   {"a.gif", true},  {"a.png", true},      {"a.tif", true},
        {"a.tiff", true},   {"a.ico", true},  {"A.JPG", true},      {"写真.Png", true},
        {"x.y.TiFf", true}, {"a.txt", false}, {"a.jpg.txt", false}, {"jpg", false},
        {"a.jpgx", false},  {"a.pdf", false}, {"", false},          {"a.svg", false},
        {"a.heic", false},  {"a.jp", false},  {"bmp.zip", false},
    };
    // Only the text after the last dot counts, in any letter case. "x.y.TiFf" is a picture,
    // "a.jpg.txt" and "bmp.zip" are not, and a name without a dot never is.
    for (const auto& c : cases)
        EXPECT_EQ(PictureNames::IsAttachmentPicture(QString::fromUtf8(c.name)), c.picture)
            << c.name;
}

// ---- lumivane-cli year -----------------------------------------------------------------

using YearCliTest = YearIndexTest;

TEST_F(YearCliTest, PrintsTheRowsNotesAndYearNoteAsTheSidebarBuildsThem) {
    // Closed, so the command opens the store file on its own.
    auto store = Store2024();
    store->CloseStore();
    const QString path = StorePath();

    // One line per day, then one per month note and one for the year note: 366 + 12 + 1 = 379.
    const SCliRun all = RunCli({QStringLiteral("year"), path, QStringLiteral("2024")});
    ASSERT_EQ(all.exitCode, 0);
    ASSERT_EQ(all.OutLines().size(), 366 + 12 + 1);
    const struct {
        int line;
        const char* text;
    } expected[] = {
        {0, "01-01\t---\t\t\t#000000/0/#000000/0/0\t"},
        {9, "01-10\tE--\t朝の散歩\t公園まで歩いた。\t#000000/0/#000000/0/0\t"},
        {10, "01-11\tE--\t\t\t#000000/1/#FFFF80/0/1\t"},
        {33, "02-03\t--P\t\t\t#000000/0/#000000/0/0\t1*"},
        {34, "02-04\t-F-\t\t\t#000000/0/#000000/0/0\t1"},
        {59, "02-29\tE--\t閏日\t\t#000000/0/#000000/0/0\t"},
        {125, "05-05\t-FP\t\t\t#000000/0/#000000/0/0\t1*,3,4*,6*"},
        {365, "12-31\t---\t\t\t#000000/0/#000000/0/0\t"},
        {366, "01-00\t---\t"},
        {368, "03-00\tEFP\t1*,2"},
        {369, "04-00\t-F-\t1"},
        {378, "00-00\tEF-\t1"},
    };
    // Each row line holds the date, the E/F/P flags, the title, the sidebar line, the colours, and
    // the attachment numbers in ascending order with '*' marking pictures (1*,3,4*,6*). Note lines
    // use day 00, and month 00 for the year note. The 01-11 line shows style 1, with 1 for the
    // background flag, #FFFF80, and 1 for own.
    for (const auto& e : expected)
        EXPECT_EQ(all.OutLines().value(e.line), QString::fromUtf8(e.text)) << e.line;

    const SCliRun entries = RunCli(
        {QStringLiteral("year"), path, QStringLiteral("2024"), QStringLiteral("--entries-only")});
    ASSERT_EQ(entries.exitCode, 0);
    // The eight content days from the filter test, plus the 13 note lines.
    ASSERT_EQ(entries.OutLines().size(), 8 + 13);
    EXPECT_TRUE(entries.OutLines()[1].startsWith(QStringLiteral("01-11\tE--\t")));
    EXPECT_TRUE(entries.OutLines()[7].startsWith(QStringLiteral("05-05\t")));

    for (const QStringList& flags :
         {QStringList{QStringLiteral("--pictures-only")},
          QStringList{QStringLiteral("--entries-only"), QStringLiteral("--pictures-only")}}) {
        const SCliRun pictures =
            RunCli(QStringList{QStringLiteral("year"), path, QStringLiteral("2024")} + flags);
        ASSERT_EQ(pictures.exitCode, 0);
        // Both flag sets give the two picture days, 2-3 and 5-5, and the note lines stay.
        ASSERT_EQ(pictures.OutLines().size(), 2 + 13);
        EXPECT_TRUE(pictures.OutLines()[0].startsWith(QStringLiteral("02-03\t--P\t")));
        EXPECT_TRUE(pictures.OutLines()[1].startsWith(QStringLiteral("05-05\t-FP\t")));
    }

    const SCliRun previous = RunCli({QStringLiteral("year"), path, QStringLiteral("2023")});
    ASSERT_EQ(previous.exitCode, 0);
    EXPECT_EQ(previous.OutLines().size(), 365 + 13);
    // The last row of 2023 carries the entry, its body and the picture old.jpg as 1*.
    EXPECT_EQ(previous.OutLines().value(364),
              QStringLiteral("12-31\tE-P\t大晦日\t去年\t#000000/0/#000000/0/0\t1*"));

    // Years that are too short, too long or not a number end with exit code 2, as does a store
    // path that does not exist.
    for (const char* year : {"99", "10000", "20x4"})
        EXPECT_EQ(RunCli({QStringLiteral("year"), path, QString::fromUtf8(year)}).exitCode, 2)
            << year;
    EXPECT_EQ(RunCli({QStringLiteral("year"), PathOf(QStringLiteral("missing.dat")),
                      QStringLiteral("2024")})
                  .exitCode,
              2);
}

}  // namespace
