/*
 * Turns the menu table into a bar of popups and keeps them wired to one callback. Replace
 * schedules the earlier popups for deletion, makes one CCaptionMenu per top-level entry and, given
 * a command table, fills each through AddEntries, which recurses into submenus and names every
 * popup by its position path. A CMenuHook child of the bar holds the callback that every popup's
 * aboutToShow fires; Replace reconnects it because its popups are new. Recent items and the
 * format-bar item are found by the command number kept as action data.
 */
#include "shell/common/menubuilder.h"

#include <QAction>
#include <QStyleOptionMenuItem>

#include "shell/common/commandtable.h"
#include "shell/common/dialogcontrols.h"
#include "core/resources/stringtable.h"
#include "core/resources/menutable.h"

namespace {

using SMenuItem = CMenuTable::SMenuItem;

const char kHookName[] = "lumivaneMenuHook";

// A menu that shows the key column only where the caption has one. QMenu would otherwise
// append the bound keys to every item without a tab in its text.
class CCaptionMenu : public QMenu {
public:
    CCaptionMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        // Only when the action's own text has no tab: any tab in the option's text was then put
        // there by QMenu before the bound keys, so cutting at it drops them, while a caption such
        // as "Save\tCtrl+S" is drawn as it stands.
        if (action && !action->text().contains(u'\t')) {
            const qsizetype tab = option->text.indexOf(u'\t');
            if (tab >= 0) option->text.truncate(tab);
        }
    }
};

// Child of a menu bar that holds the callback of OnAnyMenuAboutToShow.
class CMenuHook : public QObject {
public:
    explicit CMenuHook(QObject* parent) : QObject(parent) { setObjectName(kHookName); }

    void Fire() {
        // A copy, so that a callback which replaces the hook does not destroy itself.
        const std::function<void()> callback = m_callback;
        if (callback) callback();
    }

    std::function<void()> m_callback;
};

CMenuHook* FindHook(QMenuBar* bar) {
    return dynamic_cast<CMenuHook*>(
        bar->findChild<QObject*>(QLatin1String(kHookName), Qt::FindDirectChildrenOnly));
}

// findChildren searches recursively, so submenus are connected too; Qt::UniqueConnection keeps a
// repeated call on the same menu from making Fire run twice per show.
void ConnectHook(QMenuBar* bar, CMenuHook* hook) {
    for (QMenu* menu : bar->findChildren<QMenu*>())
        QObject::connect(menu, &QMenu::aboutToShow, hook, &CMenuHook::Fire, Qt::UniqueConnection);
}

void AddEntries(QMenu* menu, const std::vector<SMenuItem>& items, const QString& name,
                const CCommandTable& commands) {
    for (size_t i = 0; i < items.size(); ++i) {
        const SMenuItem& item = items[i];
        switch (item.kind) {
            case SMenuItem::EKind::Popup: {
                auto* submenu = new CCaptionMenu(item.caption, menu);
                // Named by the entry's index among all its siblings, separators and items
                // included: the third entry of "menu0" becomes "menu0.2".
                submenu->setObjectName(name + u'.' + QString::number(i));
                menu->addMenu(submenu);
                AddEntries(submenu, item.children, submenu->objectName(), commands);
                break;
            }
            case SMenuItem::EKind::Separator:
                menu->addSeparator();
                break;
            case SMenuItem::EKind::Item:
                if (QAction* action = commands.Action(item.command)) {
                    menu->addAction(action);
                } else {
                    // Keeps the positions of the entries below it; never enabled.
                    menu->addAction(item.caption)->setEnabled(false);
                }
                break;
        }
    }
}

}  // namespace

void CMenuBuilder::Build(QMenuBar* bar, int menuId, const CCommandTable& commands) { Replace(bar, menuId, &commands); }

void CMenuBuilder::BuildTitles(QMenuBar* bar, int menuId) { Replace(bar, menuId, nullptr); }

void CMenuBuilder::Replace(QMenuBar* bar, int menuId, const CCommandTable* commands) {
    if (!bar) return;
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it.
    for (QAction* action : bar->actions()) {
        bar->removeAction(action);
        QMenu* old = action->menu();
        // Only popups whose parent is the bar, the ones Replace made, are deleted; any other menu
        // is merely detached.
        if (old && old->parent() == bar) {
            // Later, not now: Build may run from a command chosen in one of these menus.
            // Until then they must not be found by name.
            for (QMenu* submenu : old->findChildren<QMenu*>()) submenu->setObjectName(QString());
            old->setObjectName(QString());
            old->deleteLater();
        }
    }
    const std::vector<SMenuItem>& menus = CMenuTable::Menu(menuId);
    for (size_t i = 0; i < menus.size(); ++i) {
        auto* menu = new CCaptionMenu(menus[i].caption, bar);
        menu->setObjectName(QStringLiteral("menu%1").arg(i));
        bar->addMenu(menu);
        if (commands) AddEntries(menu, menus[i].children, menu->objectName(), *commands);
    }
    // A hook set earlier is connected to the new popups; the old popups lose their connections
    // when deleteLater destroys them.
    if (CMenuHook* hook = FindHook(bar)) ConnectHook(bar, hook);
}

QMenu* CMenuBuilder::TopMenu(QMenuBar* bar, int position) {
    if (!bar) return nullptr;
    const QList<QAction*> actions = bar->actions();
    return position >= 0 && position < actions.size() ? actions[position]->menu() : nullptr;
}

QMenu* CMenuBuilder::RecentSubmenu(QMenuBar* bar, int menuId) {
    QMenu* first = TopMenu(bar, 0);
    // The position counts every action of the first menu, separators and placeholders included,
    // since AddEntries adds one per entry; a negative position means this menu has no such
    // submenu.
    const int position = CMenuTable::RecentSubmenuPosition(menuId);
    if (!first || position < 0) return nullptr;
    const QList<QAction*> actions = first->actions();
    return position < actions.size() ? actions[position]->menu() : nullptr;
}

void CMenuBuilder::RebuildRecentSubmenu(QMenu* submenu,
                                        const std::vector<std::pair<int, QString>>& items,
                                        const CCommandTable& commands) {
    if (!submenu) return;
    auto isRecent = [](int command) {
        return command >= kFirstRecentCommand && command <= kLastRecentCommand;
    };
    for (QAction* action : submenu->actions()) {
        bool ok = false;
        // Items are told apart by their integer data; actions without it fail the conversion and
        // stay. Removing only detaches the shared action, it is not deleted.
        const int command = action->data().toInt(&ok);
        if (ok && isRecent(command)) submenu->removeAction(action);
    }
    for (const auto& [command, caption] : items) {
        QAction* action = isRecent(command) ? commands.Action(command) : nullptr;
        if (!action) continue;
        // The caption is set on the shared action itself, so it shows wherever that action
        // appears.
        action->setText(caption);
        submenu->addAction(action);
    }
}

void CMenuBuilder::RemoveFormatBarItem(QMenuBar* bar) {
    QMenu* menu = TopMenu(bar, kBarsMenuPosition);
    if (!menu) return;
    // toInt() gives 0 for data that is not a number, so only actions carrying the format-bar
    // command match, and every one found is removed.
    for (QAction* action : menu->actions())
        if (action->data().toInt() == kFormatBarCommand) menu->removeAction(action);
}

void CMenuBuilder::OnAnyMenuAboutToShow(QMenuBar* bar, std::function<void()> callback) {
    if (!bar) return;
    CMenuHook* hook = FindHook(bar);
    // The first call makes the hook as a child of the bar, so it lives as long as the bar; later
    // calls reuse it and only swap the callback.
    if (!hook) hook = new CMenuHook(bar);
    hook->m_callback = std::move(callback);
    ConnectHook(bar, hook);
}

void CMenuBuilder::AddPopupItems(QMenu* menu, std::span<const int> commands,
                                 const std::function<bool(int command)>& enabled,
                                 const std::function<void(int command)>& run) {
    if (!menu) return;
    for (int command : commands) {
        if (command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(CStringTable::CommandCaption(command));
        action->setData(command);
        action->setObjectName(ControlObjectName(command));
        action->setEnabled(enabled(command));
        // The lambda holds its own copy of run; the connection's context is the menu, so it ends
        // when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [run, command]() { run(command); });
    }
}
