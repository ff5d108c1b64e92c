// The menus and the command list as data: the shipped files are well formed, the menus hold
// what the frame needs where it looks for it, and the parsers refuse damaged lines.
#include "core/resources/menutable.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "core/resources/commandids.h"

namespace {

using SMenuItem = CMenuTable::SMenuItem;
using EKind = SMenuItem::EKind;

// The two menu ids that most tests below check in turn, so each rule must hold for both menus.
constexpr int kMenus[] = {CMenuTable::kFrameMenu, CMenuTable::kDiaryMenu};

// Walks the tree depth first and puts each entry before its children. The result holds popups and
// separators as well as items. The pointers point into the vectors that CMenuTable::Menu hands
// back.
void Collect(const std::vector<SMenuItem>& items, std::vector<const SMenuItem*>& out) {
    for (const SMenuItem& item : items) {
        out.push_back(&item);
        Collect(item.children, out);
    }
}

// Flattens one menu into every entry at every depth, in menu order.
std::vector<const SMenuItem*> AllEntries(int menuId) {
    std::vector<const SMenuItem*> out;
    Collect(CMenuTable::Menu(menuId), out);
    return out;
}

// How often each command occurs anywhere in the menu.
std::map<int, int> CommandCounts(int menuId) {
    // Keyed by command, so a command placed in two popups ends with a count of 2.
    std::map<int, int> counts;
    // Only items are counted, because the command field of popups and separators is not looked at.
    for (const SMenuItem* item : AllEntries(menuId))
        if (item->kind == EKind::Item) ++counts[item->command];
    return counts;
}

// Only the direct children of the popup are read, in order, so items inside nested popups and any
// separators are left out.
std::vector<int> Commands(const SMenuItem& popup) {
    std::vector<int> out;
    for (const SMenuItem& item : popup.children)
        if (item.kind == EKind::Item) out.push_back(item.command);
    return out;
}

// Problems() holds what loading the shipped files reported. It is joined into the failure message
// so each damaged line shows up.
TEST(MenuTable, ShippedFilesParseWithoutProblems) {
    EXPECT_TRUE(CMenuTable::Problems().isEmpty())
        << CMenuTable::Problems().join(u'\n').toStdString();
    // An id without a menu gives an empty list, not a failure.
    EXPECT_TRUE(CMenuTable::Menu(130).empty());
}

TEST(MenuTable, BothMenusHaveTheSameSixTopLevelPopups) {
    const QStringList titles = {QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                QStringLiteral("データ(&D)"),   QStringLiteral("表示(&V)"),
                                QStringLiteral("設定(&S)"),     QStringLiteral("ヘルプ(&H)")};
    for (int menuId : kMenus) {
        SCOPED_TRACE(menuId);
        const auto& menu = CMenuTable::Menu(menuId);
        // This is an ASSERT so that a menu of the wrong size stops here, before titles is indexed
        // past its end.
        ASSERT_EQ(menu.size(), size_t(titles.size()));
        for (size_t i = 0; i < menu.size(); ++i) {
            EXPECT_EQ(menu[i].kind, EKind::Popup);
            EXPECT_EQ(menu[i].caption, titles[qsizetype(i)]);
        }
    }
}

TEST(MenuTable, RecentSubmenuSitsAtItsPositionInTheFirstMenuAndIsEmpty) {
    // Each menu id is paired with the index of the recent-files submenu in its first popup: 5 for
    // 128 and 6 for 129.
    const std::pair<int, size_t> cases[] = {{128, 5}, {129, 6}};
    for (const auto& [menuId, position] : cases) {
        SCOPED_TRACE(menuId);
        EXPECT_EQ(CMenuTable::RecentSubmenuPosition(menuId), int(position));
        const auto& first = CMenuTable::Menu(menuId).at(0).children;
        // Guards first[position] below, because the index must exist before it is read.
        ASSERT_GT(first.size(), position);
        EXPECT_EQ(first[position].kind, EKind::Popup);
        EXPECT_EQ(first[position].caption, QStringLiteral("最近開いた日記(&F)"));
        // The submenu ships empty; the frame fills it at run time.
        EXPECT_TRUE(first[position].children.empty());
    }
    // A menu that has no such submenu gives -1.
    EXPECT_EQ(CMenuTable::RecentSubmenuPosition(130), -1);
}

TEST(MenuTable, FourthMenuHoldsTheBarsAndTheSidebarItems) {
    // The exact ordered list of items directly in the popup at index 3, checked the same for both
    // menus.
    const std::vector<int> expected = {32936, 32771, 32949, 32832, 33050, 32777};
    for (int menuId : kMenus) {
        SCOPED_TRACE(menuId);
        EXPECT_EQ(Commands(CMenuTable::Menu(menuId).at(3)), expected);
    }
}

TEST(MenuTable, EveryItemIsACommandWithTheSameCaptionAndNoPlaceholders) {
    for (int menuId : kMenus) {
        SCOPED_TRACE(menuId);
        for (const SMenuItem* item : AllEntries(menuId)) {
            // A placeholder caption must not survive into a shipped menu at any depth.
            EXPECT_NE(item->caption, QStringLiteral("(ありません)"));
            if (item->kind == EKind::Separator) {
                // A separator with children would be a subtree that no one can open.
                EXPECT_TRUE(item->children.empty());
            }
            // Only items carry a command. Popups and separators stop here after the checks above.
            if (item->kind != EKind::Item) continue;
            SCOPED_TRACE(item->command);
            // The slots of the recently-opened list are the frame's to add.
            EXPECT_FALSE(item->command >= 33001 && item->command <= 33008);
            const CMenuTable::SCommand* command = CMenuTable::Command(item->command);
            // This stops before the dereference below when an item names a command that is missing
            // from the list.
            ASSERT_NE(command, nullptr);
            EXPECT_FALSE(command->caption.isEmpty());
            // The menu caption must be the caption of its command word for word, including any tab
            // and shortcut text.
            EXPECT_EQ(item->caption, command->caption);
        }
    }
}

TEST(MenuTable, NoCommandOccursTwiceInOneMenu) {
    // One QAction per command: a second place would move the action there.
    for (int menuId : kMenus)
        for (const auto& [command, count] : CommandCounts(menuId))
            EXPECT_EQ(count, 1) << "menu " << menuId << " command " << command;
}

TEST(MenuTable, FrameCommandsAndNavigationAppearInBothMenus) {
    const int everywhere[] = {// navigation
                              32806, 32881, 32807, 32786, 32785, 33102, 32995, 33010,
                              // search, settings, bars, sidebar, data, help, exit
                              32818, 32821, 32822, 32774, 32845, 32792, 33097, 32817, 32936, 32771,
                              32949, 32832, 33050, 32777, 33093, 33094, 33013, 32938, 32846, 32962,
                              32843, 32773, 59415, 32797, 57666, 33032, 33011, 1210, 57664, 57665};
    for (int menuId : kMenus) {
        const auto counts = CommandCounts(menuId);
        // map::count gives 0 or 1, so a missing command fails here. A duplicate is caught by the
        // test above.
        for (int command : everywhere)
            EXPECT_EQ(counts.count(command), 1u) << "menu " << menuId << " command " << command;
    }
}

TEST(MenuTable, DiaryOnlyCommandsAreInTheDiaryMenuOnly) {
    const int diaryOnly[] = {57603, 57602, 57607, 57609, 57606, 57643,
                             57635, 57634, 57637, 57642, 57604, 32778};
    const auto frame = CommandCounts(128);
    const auto diary = CommandCounts(129);
    // Each of these must be absent from menu 128 and present once in menu 129.
    for (int command : diaryOnly) {
        EXPECT_EQ(frame.count(command), 0u) << command;
        EXPECT_EQ(diary.count(command), 1u) << command;
    }
    // Nothing of the frame's menu is missing from the diary's.
    for (const auto& [command, count] : frame) EXPECT_EQ(diary.count(command), 1u) << command;
}

// The access key of a caption: the character after a single '&', upper-cased; none for a
// caption without one ("&&" is a literal ampersand).
std::optional<QChar> AccessKey(const QString& caption) {
    // The bound i + 1 < size keeps caption[i + 1] in range, so a trailing '&' gives no key. For
    // "A&&B(&c)", i = 1 skips the pair and moves to 3, then i = 5 returns 'C'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Upper-casing makes "&f" and "&F" the same key.
        return caption[i + 1].toUpper();
    }
    return std::nullopt;
}

// Every menu a user opens: the menu bar and each popup, each with its own entries.
void CollectMenus(const std::vector<SMenuItem>& entries, const QString& path,
                  std::vector<std::pair<QString, const std::vector<SMenuItem>*>>& out) {
    // A menu's own path is stored before its popups are visited. The root path is the menu id, and
    // each popup adds "/caption", as in "128/データ(&D)".
    out.emplace_back(path, &entries);
    for (const SMenuItem& entry : entries)
        if (entry.kind == EKind::Popup) CollectMenus(entry.children, path + u'/' + entry.caption, out);
}

TEST(MenuTable, ItemsOfOneMenuHaveTheirOwnAccessKeys) {
    // Captions that keep a shared key: both are the product's established menu texts, which
    // stay word for word, so the key repeats (pressing it moves between the two items).
    struct SShared {
        const char16_t* menu;
        const char16_t* first;
        const char16_t* second;
    };
    // Each row is a popup title and two item captions that may share one key there.
    const SShared shared[] = {
        {u"データ(&D)", u"日記データのコピー(&F)", u"他のPCへ引き継ぎ(&F)"},
    };
    // A pair matches in either order, but only inside a popup with exactly that title.
    const auto isShared = [&](const QString& menu, const QString& a, const QString& b) {
        for (const SShared& s : shared) {
            // Matching on '/' plus the title keeps a popup whose title merely ends the same way
            // from matching.
            if (!menu.endsWith(u'/' + QString::fromUtf16(s.menu))) continue;
            const QString first = QString::fromUtf16(s.first), second = QString::fromUtf16(s.second);
            if ((a == first && b == second) || (a == second && b == first)) return true;
        }
        return false;
    };

    for (int menuId : kMenus) {
        std::vector<std::pair<QString, const std::vector<SMenuItem>*>> menus;
        CollectMenus(CMenuTable::Menu(menuId), QString::number(menuId), menus);
        // Keyed by path and the first caption, so one exception found in one popup counts once.
        std::set<QString> sharedSeen;
        for (const auto& [path, entries] : menus) {
            // Keys only clash within one menu, so the map starts over for each menu and popup.
            std::map<QChar, QString> owner;  // key -> caption of the first entry with it
            for (const SMenuItem& entry : *entries) {
                // Only the text before a tab is searched, so the shortcut part of the caption
                // cannot supply a key.
                const QString caption = entry.caption.section(u'\t', 0, 0);
                const std::optional<QChar> key = AccessKey(caption);
                // Separators and captions without a single '&' take part in no clash.
                if (!key) continue;
                // emplace keeps the earlier entry, so the first caption with a key stays its
                // owner.
                const auto [it, first] = owner.emplace(*key, caption);
                if (first) continue;
                if (isShared(path, it->second, caption)) {
                    sharedSeen.insert(path + u':' + it->second);
                    continue;
                }
                ADD_FAILURE() << path.toStdString() << ": " << it->second.toStdString() << " and "
                              << caption.toStdString() << " share the key " << QString(*key).toStdString();
            }
        }
        // The exceptions are still there: a list of pairs that no longer share a key would
        // hide the next real clash.
        EXPECT_EQ(sharedSeen.size(), std::size(shared)) << "menu " << menuId;
    }
}

TEST(MenuTable, PrintPopupOfTheDiaryMenu) {
    const SMenuItem* print = nullptr;
    // The print popup is found by its caption inside the first popup of menu 129. If several
    // match, the last one wins.
    for (const SMenuItem& item : CMenuTable::Menu(129).at(0).children)
        if (item.kind == EKind::Popup && item.caption == QStringLiteral("印字")) print = &item;
    ASSERT_NE(print, nullptr);
    // Only the direct items of the print popup count, in their order.
    EXPECT_EQ(Commands(*print), (std::vector<int>{57607, 57609, 57606}));
}

TEST(MenuTable, ParseMenuBuildsTheTreeFromPositions) {
    // The columns are menu id, dotted position, kind, command and caption. The comment line and
    // the menu 8 line are skipped when menu 7 is parsed. The written "\\t" becomes a tab, a CRLF
    // ending is accepted, and "0.2.0" nests under the popup at 0.2.
    const std::string_view data =
        "# comment\n"
        "7\t0\tpopup\t0\tA(&A)\n"
        "7\t0.0\titem\t100\tOne\\tCtrl+1\r\n"
        "7\t0.1\tseparator\t0\t\n"
        "7\t0.2\tpopup\t0\tSub\n"
        "7\t0.2.0\titem\t101\tTwo\n"
        "8\t0\tpopup\t0\tOther\n"
        "7\t1\tpopup\t0\tB\n";
    QStringList problems;
    const auto menu = CMenuTable::ParseMenu(data, 7, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // Two top-level popups result: A at 0 and B at 1. The B line comes after the menu 8 line, and
    // that line does not disturb it.
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[1].caption, QStringLiteral("B"));
    const auto& a = menu[0].children;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].kind, EKind::Item);
    EXPECT_EQ(a[0].command, 100);
    EXPECT_EQ(a[0].caption, QStringLiteral("One\tCtrl+1"));
    EXPECT_EQ(a[1].kind, EKind::Separator);
    ASSERT_EQ(a[2].children.size(), 1u);
    EXPECT_EQ(a[2].children[0].command, 101);
}

TEST(MenuTable, ParseMenuReportsAndSkipsDamagedLines) {
    const std::string_view head = "7\t0\tpopup\t0\tA\n7\t0.0\titem\t100\tOne\n";
    const struct {
        const char* what;
        std::string_view line;
    } cases[] = {
        {"unknown kind", "7\t0.1\tentry\t101\tX\n"},
        {"popup with a command", "7\t0.1\tpopup\t101\tX\n"},
        {"item without a command", "7\t0.1\titem\t0\tX\n"},
        {"separator with a caption", "7\t0.1\tseparator\t0\tX\n"},
        {"item without a caption", "7\t0.1\titem\t101\t\n"},
        {"gap in the positions", "7\t0.2\titem\t101\tX\n"},
        {"position taken twice", "7\t0.0\titem\t101\tX\n"},
        {"path below an item", "7\t0.0.0\titem\t101\tX\n"},
        {"path below no entry", "7\t3.0\titem\t101\tX\n"},
        {"item in the menu bar", "7\t1\titem\t101\tX\n"},
        {"bad path", "7\t0.x\titem\t101\tX\n"},
        {"negative position", "7\t0.-1\titem\t101\tX\n"},
        {"menu not a number", "M\t0.1\titem\t101\tX\n"},
        {"too few columns", "7\t0.1\titem\n"},
        {"too many columns", "7\t0.1\titem\t101\tX\textra\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is added alone after the head, so each is parsed on its own.
        const std::string data = std::string(head) + std::string(c.line);
        QStringList problems;
        const auto menu = CMenuTable::ParseMenu(data, 7, &problems);
        EXPECT_EQ(problems.size(), 1);
        // The problem text must name the damaged line by its number.
        EXPECT_TRUE(problems.value(0).contains(QStringLiteral("line 3")))
            << problems.value(0).toStdString();
        ASSERT_EQ(menu.size(), 1u);
        // The damaged line is dropped entirely, and A keeps only its one item.
        EXPECT_EQ(menu[0].children.size(), 1u);
    }
}

TEST(MenuTable, ParseCommandsSplitsKeysSortsAndReportsTwins) {
    // The columns are id, name, caption, keys, tooltip and note. Keys split at ';' and are
    // trimmed, "\\t" becomes a tab and "\\n" a newline. The "x" line and the second 200 are the
    // damaged ones.
    const std::string_view data =
        "# comment\n"
        "300\tShowB\tB\\tF2\tF2\ttip\\nmore\tnote\n"
        "200\tUp\t\tCtrl+Up;  Ctrl+Left \t\tnote\n"
        "x\tBroken\tbroken\n"
        "200\tAgain\tagain\n";
    QStringList problems;
    const auto commands = CMenuTable::ParseCommands(data, &problems);
    // Four data lines give three commands and two problems. Sorting by number puts 200 first even
    // though it was written second, and commands[1] is not checked.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].command, 200);
    EXPECT_EQ(commands[0].name, QStringLiteral("Up"));
    EXPECT_TRUE(commands[0].caption.isEmpty());
    EXPECT_EQ(commands[0].keys,
              (QStringList{QStringLiteral("Ctrl+Up"), QStringLiteral("Ctrl+Left")}));
    EXPECT_EQ(commands[2].command, 300);
    EXPECT_EQ(commands[2].name, QStringLiteral("ShowB"));
    EXPECT_EQ(commands[2].caption, QStringLiteral("B\tF2"));
    EXPECT_EQ(commands[2].keys, QStringList{QStringLiteral("F2")});
    EXPECT_EQ(commands[2].tooltip, QStringLiteral("tip\nmore"));
    EXPECT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
}

// A line without its name (the layout before the name column, or a name the id headers
// could not declare) is refused rather than read with its columns shifted by one.
TEST(MenuTable, ParseCommandsRefusesLinesWithoutAName) {
    // Each case is a single line that must be refused with a message about the missing name, not
    // read with its columns shifted.
    const struct {
        const char* what;
        std::string_view line;
    } cases[] = {
        {"no name column", "32806\t今日の日記を開く(&T)\\tCtrl+T\tCtrl+T\t\tnote\n"},
        {"empty name", "32806\t\t今日\tCtrl+T\t\tnote\n"},
        {"name in lower case", "32806\topenToday\t今日\tCtrl+T\t\tnote\n"},
        {"name with a blank", "32806\tOpen Today\t今日\tCtrl+T\t\tnote\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList problems;
        // A refused line adds nothing, so a single bad line gives an empty list.
        EXPECT_TRUE(CMenuTable::ParseCommands(c.line, &problems).empty());
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QStringLiteral("no command name")))
            << problems[0].toStdString();
    }
}

TEST(MenuTable, CommandLookupCoversTheShippedList) {
    const auto& commands = CMenuTable::Commands();
    ASSERT_FALSE(commands.empty());
    std::set<int> seen;
    for (const auto& command : commands) {
        // Every command number occurs once in the shipped list.
        EXPECT_TRUE(seen.insert(command.command).second) << command.command;
        // The lookup gives a pointer to the element inside Commands() itself, not to a copy of it.
        EXPECT_EQ(CMenuTable::Command(command.command), &command);
    }
    // Numbers that are not in the list give nullptr.
    EXPECT_EQ(CMenuTable::Command(1), nullptr);
    EXPECT_EQ(CMenuTable::Command(99999), nullptr);
    ASSERT_NE(CMenuTable::Command(32785), nullptr);
    // The caption keeps its tab and the shortcut text after it.
    EXPECT_EQ(CMenuTable::Command(32785)->caption, QStringLiteral("最後の日記を開く(&R)\tCtrl+↑"));
}

// The generated CmdId:: names and the command list come from the same rows: a name stands for
// the number whose row carries it.
TEST(MenuTable, GeneratedNamesNameTheirRows) {
    // Each row names a CmdId:: constant, the name it must carry and its caption. An empty caption
    // means the row has none.
    const struct {
        int command;
        const char* name;
        const char16_t* caption;
    } cases[] = {
        {CmdId::KeyEscape, "KeyEscape", u""},
        {CmdId::PreviousEntry, "PreviousEntry", u"最後の日記を開く(&R)\tCtrl+↑"},
        {CmdId::OpenToday, "OpenToday", u"今日の日記を開く(&T)\tCtrl+T"},
        {CmdId::Style10, "Style10", u"スタイル10"},
        {CmdId::GoBack, "GoBack", u"直前の日記に戻る"},
        {CmdId::Exit, "Exit", u"ルミヴェインの終了(&X)"},
        {CmdId::SysRestore, "SysRestore", u""},
        {CmdId::DayListPreviousMonth, "DayListPreviousMonth", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CMenuTable::SCommand* command = CMenuTable::Command(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->name, QLatin1String(c.name));
        EXPECT_EQ(command->caption, QString::fromUtf16(c.caption));
    }
    // Names must be unique too, just as numbers are.
    std::set<QString> names;
    for (const auto& command : CMenuTable::Commands())
        EXPECT_TRUE(names.insert(command.name).second) << command.name.toStdString();
}

}  // namespace
