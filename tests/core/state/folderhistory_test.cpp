// Folder texts of the folder boxes: trimming typed folders and moving a folder to the top of
// its five-entry history.
#include "core/state/folderhistory.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using History = CFolderHistory::History;

TEST(FolderHistoryTest, TrimFolderRemovesBlanksAndTrailingSeparators) {
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"  /home/u/diary//  ", u"/home/u/diary"},
        {u"\t/home/u/diary\\", u"/home/u/diary"},
        {u"/home/u/diary/\\/", u"/home/u/diary"},
        {u"\u3000/data/日記 \u3000", u"/data/日記"},  // full-width blanks count as blanks
        {u"/data/my diary/", u"/data/my diary"},      // blanks inside stay
        {u"/", u"/"},
        {u" /// ", u"/"},
        {u"", u""},
        {u"   ", u""},
        {u"relative/dir/", u"relative/dir"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CFolderHistory::TrimFolder(text), QString::fromUtf16(c.expected))
            << text.toStdString();
    }
}

TEST(FolderHistoryTest, WithTrailingSlashAddsOneSlash) {
    EXPECT_EQ(CFolderHistory::WithTrailingSlash(u"/home/u"_s), u"/home/u/"_s);
    EXPECT_EQ(CFolderHistory::WithTrailingSlash(u"/home/u/"_s), u"/home/u/"_s);
    EXPECT_EQ(CFolderHistory::WithTrailingSlash(u"/"_s), u"/"_s);
    EXPECT_EQ(CFolderHistory::WithTrailingSlash(QString()), QString());
}

TEST(FolderHistoryTest, PushFrontMovesAnEqualEntryToTheTop) {
    const History start = {u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s, u"/e"_s};
    const struct {
        const char16_t* folder;
        History expected;
    } cases[] = {
        // The third entry: 1 and 2 move down, 4 and 5 stay.
        {u"/c", {u"/c"_s, u"/a"_s, u"/b"_s, u"/d"_s, u"/e"_s}},
        {u"/a", start},
        {u"/e", {u"/e"_s, u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s}},
        // A new folder drops the fifth entry.
        {u"/new", {u"/new"_s, u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s}},
        // Comparison is exact: another case is another folder.
        {u"/C", {u"/C"_s, u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s}},
        // An empty folder leaves the history alone.
        {u"", start},
    };
    for (const auto& c : cases) {
        History history = start;
        CFolderHistory::PushFront(history, QString::fromUtf16(c.folder));
        EXPECT_EQ(history, c.expected) << QString::fromUtf16(c.folder).toStdString();
    }
}

TEST(FolderHistoryTest, PushFrontIntoAPartlyFilledHistory) {
    History history = {u"/a"_s, u"/b"_s};
    CFolderHistory::PushFront(history, u"/b"_s);
    EXPECT_EQ(history, (History{u"/b"_s, u"/a"_s}));
    CFolderHistory::PushFront(history, u"/c"_s);
    EXPECT_EQ(history, (History{u"/c"_s, u"/b"_s, u"/a"_s}));
}

}  // namespace
