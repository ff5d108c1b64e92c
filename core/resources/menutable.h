// The main menus and the command list as data.
//
// The frame's two menus (128 while no diary window is open, 129 while one is active) live in
// resources/menus.tsv; the commands with their names, captions, bound keys and tooltips in
// resources/commands.tsv. Both files are embedded at build time and parsed once on first use;
// this module owns the parsed trees and lists and hands them out read-only. A line that does
// not fit its format is left out and described in Problems(), so a damaged file shows up in
// the tests instead of as a silently shorter menu; an unknown menu number yields an empty menu.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

class CMenuTable {
public:
    // The menu while no diary window is open, and the diary document's menu.
    static constexpr int kFrameMenu = 128;
    static constexpr int kDiaryMenu = 129;

    struct SMenuItem {
        enum class EKind { Popup, Item, Separator } kind;
        int command;      // 0 for popups and separators
        QString caption;  // &-mnemonic and, after a tab, the key text shown at the right
        std::vector<SMenuItem> children;  // entries of a popup
    };

    // One line of commands.tsv: the command's name (CmdId::<name>), the caption (with its \t
    // key text), the keys bound to the command in the portable key notation ("Ctrl+Down",
    // "Shift+F3"), the button tooltip.
    struct SCommand {
        int command;
        QString name;
        QString caption;
        QStringList keys;
        QString tooltip;
    };

    // Top-level popups of menu 128 or 129, in menu-bar order.
    static const std::vector<SMenuItem>& Menu(int menuId);

    // Position in the first menu of the popup "最近開いた日記(&F)": 5 in menu 128, 6 in 129;
    // -1 for other menus.
    static int RecentSubmenuPosition(int menuId);

    // Every command of commands.tsv, by ascending number; nullptr for an unknown number.
    static const std::vector<SCommand>& Commands();
    static const SCommand* Command(int command);

    // Lines of the embedded files that could not be used, one description each; empty when
    // both files are well formed.
    static const QStringList& Problems();

    // Parsers behind the tables above, for any text in the two formats. Problems are appended
    // to `problems` when it is given.
    static std::vector<SMenuItem> ParseMenu(std::string_view data, int menuId,
                                            QStringList* problems = nullptr);
    static std::vector<SCommand> ParseCommands(std::string_view data,
                                               QStringList* problems = nullptr);
};
