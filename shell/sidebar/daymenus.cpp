/*
 * Builds the right-click menus of the sidebar for each kind of row (day, picture, file, month
 * note, year note). Each kind has a fixed item list of command numbers and markers (`Items`).
 * `Shown` filters that list by the caller's `SState`, and `Make` turns the result into a `QMenu`.
 * Each action carries its command number as data, and `Enabled` decides from the same state
 * whether it is enabled. The "スタイルを変更" submenu is drawn by a shared proxy style as full-size
 * colour swatches painted by `StyleSwatch`.
 */
#include "shell/sidebar/daymenus.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <vector>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "core/resources/stringtable.h"
#include "core/calendar/titlestyles.h"

namespace DayMenus {
namespace {

// Markers in the item lists besides command numbers.
constexpr int kSeparator = 0;
constexpr int kStyleMenu = -1;  // the "スタイルを変更" submenu
constexpr int kExitGroup = -2;  // the separator and "ルミヴェインの終了(&X)"
constexpr int kSticky = -3;     // "付箋を貼る" / "付箋を剥がす" of the kind

// Texts the command table does not carry yet (empty captions there); the table wins once it
// has them.
QString FallbackCaption(int command) {
    // Consulted only when the command table's caption is empty. The year note's delete item
    // borrows the month note's delete caption, so the two read the same.
    switch (command) {
    case CmdId::DeleteYearNote: return CStringTable::CommandCaption(CmdId::DeleteMonthNote);  // the year note's "削除(&D)"
    case CmdId::RotateRight: return QStringLiteral("右に90度回転");
    case CmdId::RotateLeft: return QStringLiteral("左に90度回転");
    case CmdId::Rotate180: return QStringLiteral("180度回転");
    default: return {};
    }
}

// The file kind's copy caption is checked before the table, so a table caption never replaces it.
// Every other command takes the table text first and falls back only on an empty string.
QString Caption(int command, EKind kind) {
    // The file menu names the copy after files.
    if (command == CmdId::CopyAttachment && kind == EKind::kFile) return QStringLiteral("ファイルのコピー(&I)");
    const QString caption = CStringTable::CommandCaption(command);
    return caption.isEmpty() ? FallbackCaption(command) : caption;
}

QString StyleMenuTitle() { return QStringLiteral("スタイルを変更"); }

// The five per-kind roles, so `Items`, `Shown` and `Enabled` compare against a role instead of
// repeating a case for each kind.
struct SKindCommands {
    int open;
    int remove;
    int stickyAttach;
    int stickyRemove;
    int link;
};

// Picture and file rows use the day commands, except that they open through `DayListOpen` instead
// of `OpenDay`. `kDay` breaks out to the final return, which also serves any other value of the
// enum.
SKindCommands CommandsOf(EKind kind) {
    switch (kind) {
    case EKind::kMonth:
        return {CmdId::OpenMonthNote, CmdId::DeleteMonthNote, CmdId::AttachMonthStickyNote,
                CmdId::RemoveMonthStickyNote, CmdId::CopyMonthNoteLink};
    case EKind::kYear:
        return {CmdId::OpenYearNote, CmdId::DeleteYearNote, CmdId::AttachYearStickyNote,
                CmdId::RemoveYearStickyNote, CmdId::CopyYearNoteLink};
    case EKind::kPicture:
    case EKind::kFile:
        return {CmdId::DayListOpen, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::RemoveStickyNote,
                CmdId::CopyDiaryLink};
    case EKind::kDay: break;
    }
    return {CmdId::OpenDay, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::RemoveStickyNote,
            CmdId::CopyDiaryLink};
}

// The unfiltered list per kind. The markers `kSticky`, `kExitGroup` and `kStyleMenu` are resolved
// later, the first two in `Shown` and the last in `Make`. The year list has no move item and no
// colour or style items.
std::vector<int> Items(EKind kind) {
    const SKindCommands c = CommandsOf(kind);
    switch (kind) {
    case EKind::kMonth:
        return {c.open, kSeparator, c.remove, kSeparator, kSticky, kSeparator, c.link, kSeparator,
                CmdId::MoveToThisMonth, kExitGroup};
    case EKind::kYear:
        return {c.open, kSeparator, c.remove, kSeparator, kSticky, kSeparator, c.link, kExitGroup};
    case EKind::kPicture:
        return {c.open, CmdId::OpenWithApp, kSeparator, CmdId::CopyAttachment, CmdId::CopyPictureLink,
                kSeparator, CmdId::RotateRight, CmdId::RotateLeft, CmdId::Rotate180, kSeparator, c.remove,
                kSeparator, kSticky, kSeparator, c.link, kSeparator, CmdId::TitleColour, kStyleMenu,
                kSeparator, CmdId::MoveToToday, kExitGroup};
    case EKind::kFile:
        return {c.open, CmdId::OpenWithApp, kSeparator, CmdId::CopyAttachment, kSeparator, c.remove,
                kSeparator, kSticky, kSeparator, c.link, kSeparator, CmdId::TitleColour, kStyleMenu,
                kSeparator, CmdId::MoveToToday, kExitGroup};
    case EKind::kDay: break;
    }
    return {c.open, kSeparator, c.remove, kSeparator, kSticky, kSeparator, c.link, kSeparator,
            CmdId::TitleColour, kStyleMenu, kSeparator, CmdId::MoveToToday, kExitGroup};
}

// The list as shown in `state`: items removed, the sticky-note item chosen, separators that
// would stand first, last or twice in a row dropped.
std::vector<int> Shown(EKind kind, const SState& state) {
    const SKindCommands c = CommandsOf(kind);
    std::vector<int> shown;
    for (int item : Items(kind)) {
        // Example: a day menu with `withMoveToToday` and `withExit` both false ends "link, sep,
        // TitleColour, style, sep". The skipped move and exit items leave that last separator
        // trailing, and the loop after this one pops it.
        if ((item == CmdId::MoveToToday || item == CmdId::MoveToThisMonth) && !state.withMoveToToday) continue;
        if (item == CmdId::OpenWithApp && !state.internalViewer) continue;
        if (item == kExitGroup) {
            if (!state.withExit) continue;
            // The exit item always gets a separator before it. For a year note the list ends at
            // the link, so one is inserted; for a month note without the move item the list
            // already ends with a separator, so none is added.
            if (!shown.empty() && shown.back() != kSeparator) shown.push_back(kSeparator);
            shown.push_back(CmdId::Exit);
            continue;
        }
        // Resolved before the separator check, so the chosen sticky item counts as an ordinary
        // entry when the next separator is judged.
        if (item == kSticky) item = state.hasStickyNote ? c.stickyRemove : c.stickyAttach;
        // A separator is kept only after a non-separator. This collapses the pair that would
        // surround a skipped item and drops one that would open the menu.
        if (item == kSeparator && (shown.empty() || shown.back() == kSeparator)) continue;
        shown.push_back(item);
    }
    while (!shown.empty() && shown.back() == kSeparator) shown.pop_back();
    return shown;
}

// The kinds whose every command acts on the date of the row under the pointer.
bool IsDayKind(EKind kind) { return kind == EKind::kDay || kind == EKind::kPicture || kind == EKind::kFile; }

// The order of the checks matters. Move and exit come first, so they stay enabled even below the
// last row; the day kinds are then disabled entirely off a row. Month and year menus skip that row
// test, so their open and link items stay enabled anywhere.
bool Enabled(int command, EKind kind, const SState& state) {
    const SKindCommands c = CommandsOf(kind);
    // Moving and leaving need no date.
    if (command == CmdId::MoveToToday || command == CmdId::MoveToThisMonth || command == CmdId::Exit) return true;
    // Below the last row the day menus have no date to act on.
    if (IsDayKind(kind) && !state.onRow) return false;
    // Even for month and year menus, deleting needs a row as well as a writable store.
    if (command == c.remove) return state.onRow && state.writable;
    // Items that write to the store.
    if (command == c.stickyAttach || command == c.stickyRemove) return state.stickyNotes && state.writable;
    if (command == CmdId::TitleColour || command == CmdId::RotateRight ||
        command == CmdId::RotateLeft || command == CmdId::Rotate180 || TitleStyles::IsStyleCommand(command))
        return state.writable;
    // Opening, copying, links and `OpenWithApp` are always enabled here.
    return true;
}

// The command number goes into the action's data, and its object name is derived from the command.
QAction* AddCommand(QMenu& menu, int command, EKind kind, const SState& state) {
    QAction* action = menu.addAction(Caption(command, kind));
    action->setData(command);
    action->setObjectName(ControlObjectName(command));
    action->setEnabled(Enabled(command, kind, state));
    return action;
}

// Draws the items of the style submenu as their swatches at full size: the swatch icon
// (highlighted while the item is selected) instead of the usual icon, check and text.
class CSwatchMenuStyle : public QProxyStyle {
public:
    // Only normal items that have an icon are resized, which here means the style swatches;
    // separators and plain items keep the base size. A 100×22 swatch gives an item of 108×24.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item && item->menuItemType == QStyleOptionMenuItem::Normal && !item->icon.isNull()) {
                const QSize swatch = SwatchSize(*item);
                return {swatch.width() + 2 * kMargin, swatch.height() + 2};
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item && item->menuItemType == QStyleOptionMenuItem::Normal && !item->icon.isNull()) {
                // The window colour is painted under the swatch instead of the platform highlight;
                // selection shows only through the highlighted pixmap.
                painter->fillRect(item->rect, item->palette.window());
                const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
                // Disabled wins over selected. The icon's Disabled pixmap is the plain swatch, so
                // a disabled item looks like an unselected one.
                const QIcon::Mode mode = !(item->state & State_Enabled) ? QIcon::Disabled
                                         : selected                      ? QIcon::Selected
                                                                         : QIcon::Normal;
                const QSize swatch = SwatchSize(*item);
                const QPixmap pixmap = item->icon.pixmap(swatch, mode);
                // Centred vertically: a 24-high item with a 22-high swatch puts the swatch 1 pixel
                // below the item's top.
                const QPoint at(item->rect.left() + kMargin,
                                item->rect.top() + (item->rect.height() - swatch.height()) / 2);
                painter->drawPixmap(QRect(at, swatch), pixmap);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static constexpr int kMargin = 4;
    static QSize SwatchSize(const QStyleOptionMenuItem& item) {
        const QList<QSize> sizes = item.icon.availableSizes();
        // With no pixmap sizes in the icon, the unscaled 100×22 of `StyleSwatch` is assumed.
        return sizes.isEmpty() ? QSize(100, 22) : sizes.first();
    }
};

// One style instance is shared by every style submenu. The `QPointer` clears if the application
// object deletes it, and the next call then creates a new one.
QStyle* SwatchMenuStyle() {
    static QPointer<CSwatchMenuStyle> style;
    if (!style) {
        style = new CSwatchMenuStyle;
        // Lives as long as the application object.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// The colour is packed with red in the low byte, green in the next and blue in the third; for
// example, `0x00FF8000` gives red 0, green 128, blue 255.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

// The caller owns the menu through the returned pointer. When `parent` is null, the swatches are
// drawn for 96 dpi.
std::unique_ptr<QMenu> Make(EKind kind, const SState& state, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    for (int item : Shown(kind, state)) {
        if (item == kSeparator) {
            menu->addSeparator();
        } else if (item == kStyleMenu) {
            // The enabled state of the first style command stands for the whole submenu and for
            // each of its items.
            AddStyleSubmenu(*menu, TitleStyles::kFirstCommand, Enabled(TitleStyles::kFirstCommand, kind, state),
                            parent ? parent->logicalDpiY() : 96);
        } else {
            AddCommand(*menu, item, kind, state);
        }
    }
    return menu;
}

// Adds one action per command from `firstCommand` through `TitleStyles::kLastCommand`, both ends
// included. The submenu is owned by `menu` and is returned so the caller can use it.
QMenu* AddStyleSubmenu(QMenu& menu, int firstCommand, bool enabled, int dpi) {
    QMenu* styles = menu.addMenu(StyleMenuTitle());
    styles->setStyle(SwatchMenuStyle());
    styles->setEnabled(enabled);
    for (int command = firstCommand; command <= TitleStyles::kLastCommand; ++command) {
        QAction* action = styles->addAction(QString());
        action->setData(command);
        action->setObjectName(ControlObjectName(command));
        action->setEnabled(enabled);
        // The swatch carries the label: the item's own text stays empty.
        action->setIconText(TitleStyles::Label(command));
        QIcon icon;
        const QPixmap normal = StyleSwatch(command, false, dpi);
        const QPixmap highlighted = StyleSwatch(command, true, dpi);
        // Normal and Disabled share the plain swatch, while Active and Selected use the framed one
        // that `drawControl` requests under the pointer.
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(normal, QIcon::Disabled);
        icon.addPixmap(highlighted, QIcon::Active);
        icon.addPixmap(highlighted, QIcon::Selected);
        action->setIcon(icon);
        action->setIconVisibleInMenu(true);
    }
    return styles;
}

// Draws the swatch at 100×22 scaled for `dpi`, filled with the style's background and given a grey
// one-pixel border. A highlighted swatch adds a black frame one pixel inside, and the label is
// centred in the style's text colour.
QPixmap StyleSwatch(int command, bool highlighted, int dpi) {
    const int w = CAppSettings::Scaled(100, dpi);
    const int h = CAppSettings::Scaled(22, dpi);
    QPixmap pixmap(w, h);
    const STitleColours colours = TitleStyles::StyleColours(command);
    pixmap.fill(FromColorRef(colours.background));
    QPainter p(&pixmap);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, w - 1, h - 1);
    if (highlighted) {
        p.setPen(Qt::black);
        p.drawRect(1, 1, w - 3, h - 3);
    }
    p.setPen(FromColorRef(colours.text));
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, TitleStyles::Label(command));
    return pixmap;
}

}  // namespace DayMenus
