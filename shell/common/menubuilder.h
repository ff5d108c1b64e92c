// Fills the main frame's menu bar from the menus of menus.tsv.
//
// The popups are QMenus owned by the bar (top-level ones named "menu<position>", submenus
// "menu<position>.<position>..."); their items are the QActions of the command table, shared
// with keys and other menus, so state set on an action shows everywhere. Menus draw exactly
// the caption of an action: the key column comes from the caption's text after the tab, never
// from the bound keys. Null bars and menus are ignored.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/resources/commandids.h"

class CCommandTable;

class CMenuBuilder {
public:
    // Commands of the recently-opened slots 1..8 and the format-bar item.
    static constexpr int kFirstRecentCommand = CmdId::Recent1;
    static constexpr int kLastRecentCommand = CmdId::Recent8;
    static constexpr int kFormatBarCommand = CmdId::ToggleFormatBar;
    // Position in the menu bar of the menu that holds the bar items.
    static constexpr int kBarsMenuPosition = 3;

    // Replaces the bar's menus with menu `menuId` (128 or 129). A hook set with
    // OnAnyMenuAboutToShow stays in force for the new menus.
    static void Build(QMenuBar* bar, int menuId, const CCommandTable& commands);
    // Replaces the bar's menus with the top-level popups of menu `menuId` without their items:
    // what a first paint of the bar shows. Build fills them in (it makes them anew).
    static void BuildTitles(QMenuBar* bar, int menuId);

    // The popup at `position` of the bar, nullptr when there is none.
    static QMenu* TopMenu(QMenuBar* bar, int position);

    // The submenu "最近開いた日記(&F)" of the first menu of a bar built as `menuId`.
    static QMenu* RecentSubmenu(QMenuBar* bar, int menuId);

    // Removes the items CmdId::Recent1..CmdId::Recent8 from `submenu`, then appends one item per
    // (command, caption) in the given order, the command's action relabelled with the caption.
    // Pairs whose command is not a recently-opened slot are skipped.
    static void RebuildRecentSubmenu(QMenu* submenu,
                                     const std::vector<std::pair<int, QString>>& items,
                                     const CCommandTable& commands);

    // Removes the item "書式バー(&E)" (CmdId::ToggleFormatBar) from the fourth menu: in plain-text mode
    // there is no format bar.
    static void RemoveFormatBarItem(QMenuBar* bar);

    // Calls `callback` each time any menu or submenu of the bar is about to show, before it
    // is drawn, so the frame can apply its command states and refill the recent list there.
    // A second call replaces the callback.
    static void OnAnyMenuAboutToShow(QMenuBar* bar, std::function<void()> callback);

    // Appends a context menu's items to `menu`: one per command of `commands` (0 is a
    // separator), with the command's caption, its number as data and object name, enabled as
    // `enabled` says now; choosing one calls `run` with its command.
    static void AddPopupItems(QMenu* menu, std::span<const int> commands,
                              const std::function<bool(int command)>& enabled,
                              const std::function<void(int command)>& run);

private:
    // Build and BuildTitles: the items only with a command table.
    static void Replace(QMenuBar* bar, int menuId, const CCommandTable* commands);
};
