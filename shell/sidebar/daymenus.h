// DayMenus: the sidebar's context menus for a date — "日付Wnd" (a day), "日付Wnd月" (a
// month note), "日付Wnd年" (the year note), "SidebarPic" and "SidebarFile" (an attachment icon
// of the day list) — with their items enabled, swapped and removed by the state they are
// opened in, and the style items drawn as colour swatches.
//
// Every item is a QAction carrying its command number (QAction::data, and object name
// "id<number>"); the caller runs the chosen command (CSidebarHost::RunDateCommand).
#pragma once

#include <QPixmap>
#include <memory>

class QMenu;
class QWidget;

namespace DayMenus {

enum class EKind { kDay, kMonth, kYear, kPicture, kFile };

struct SState {
    bool onRow = true;            // opened on a row / cell of the list (else below the last row)
    bool writable = true;         // the store is not read-only
    bool hasStickyNote = false;   // "付箋を剥がす" replaces "付箋を貼る"
    bool withMoveToToday = true;  // "今日に移動" / "今月に移動" present (the calendar removes it)
    bool withExit = true;         // "ルミヴェインの終了(&X)" and the separator before it present
    bool internalViewer = true;   // false: "画像をアプリで開く(&B)" removed
    // The sticky-note items can be used (false greys them whatever the store).
    bool stickyNotes = true;
};

std::unique_ptr<QMenu> Make(EKind kind, const SState& state, QWidget* parent = nullptr);

// Adds the "スタイルを変更" submenu with the style items from `firstCommand` to "スタイル10",
// drawn as their swatches; every item carries its command number and follows `enabled`.
QMenu* AddStyleSubmenu(QMenu& menu, int firstCommand, bool enabled, int dpi = 96);

// The swatch of a style item (commands CmdId::StyleNone..CmdId::Style10): 100 by 22 (scaled by
// `dpi`), filled with the style's background, framed in RGB(160,160,160), labelled "スタイルなし" or
// "スタイル%d" in the style's text colour; `highlighted` adds the inner black frame.
QPixmap StyleSwatch(int command, bool highlighted, int dpi = 96);

}  // namespace DayMenus
