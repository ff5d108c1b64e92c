// The menu bar built from the menus as data: titles and positions, the table's own actions in
// it, the recently-opened submenu, the plain-text mode's missing format-bar item, the hook that
// runs before any menu shows, and the key column menus draw.
#include "shell/common/menubuilder.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTest>

#include "core/resources/commandids.h"
#include "shell/common/commandtable.h"
#include "core/resources/menutable.h"

namespace {

// Texts of the bar's top-level actions in order, including their mnemonics.
QStringList Titles(QMenuBar& bar) {
    QStringList out;
    for (QAction* action : bar.actions()) out.append(action->text());
    return out;
}

// Command numbers of the items of `menu`, 0 for separators and submenus.
QList<int> Numbers(const QMenu* menu) {
    QList<int> out;
    // Actions with no data give 0 from toInt(). This depends on the command table storing the
    // number in data().
    for (QAction* action : menu->actions()) out.append(action->data().toInt());
    return out;
}

// commands is declared before bar, so the bar and its menus are destroyed before the table that
// owns the actions they show.
class MenuBuilder : public ::testing::Test {
protected:
    CCommandTable commands;
    QMenuBar bar;
};

// Both menu numbers give the same six titles. Each top menu matches its CMenuTable data item by
// item, and items are the table's own action objects, not copies.
TEST_F(MenuBuilder, BuildsBothMenusWithTitlesNamesAndTheTablesActions) {
    const QStringList titles = {QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                QStringLiteral("データ(&D)"),   QStringLiteral("表示(&V)"),
                                QStringLiteral("設定(&S)"),     QStringLiteral("ヘルプ(&H)")};
    for (int menuId : {129, 128}) {  // 128 after 129: a rebuild replaces the menus
        SCOPED_TRACE(menuId);
        CMenuBuilder::Build(&bar, menuId, commands);
        EXPECT_EQ(Titles(bar), titles);
        for (int i = 0; i < titles.size(); ++i) {
            // TopMenu(bar, i) gives the i-th top menu, which is also reachable by the object name
            // "menu<i>".
            QMenu* menu = CMenuBuilder::TopMenu(&bar, i);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu, bar.findChild<QMenu*>(QStringLiteral("menu%1").arg(i)));
            // The same entries as the data, item by item, with the table's actions.
            const auto& data = CMenuTable::Menu(menuId)[size_t(i)].children;
            const QList<QAction*> actions = menu->actions();
            ASSERT_EQ(actions.size(), qsizetype(data.size()));
            for (size_t j = 0; j < data.size(); ++j) {
                QAction* action = actions[qsizetype(j)];
                switch (data[j].kind) {
                    case CMenuTable::SMenuItem::EKind::Item:
                        // The same pointer as the table's action, so enabling and shortcuts set on
                        // the table show in the menu.
                        EXPECT_EQ(action, commands.Action(data[j].command));
                        break;
                    case CMenuTable::SMenuItem::EKind::Separator:
                        EXPECT_TRUE(action->isSeparator());
                        break;
                    case CMenuTable::SMenuItem::EKind::Popup:
                        ASSERT_NE(action->menu(), nullptr);
                        EXPECT_EQ(action->menu()->title(), data[j].caption);
                        break;
                }
            }
        }
        // Index 6 is past the six menus, so TopMenu gives nullptr.
        EXPECT_EQ(CMenuBuilder::TopMenu(&bar, 6), nullptr);
    }
    // Nested popups are named by their path. After the rebuild with 128 the print popup of the 129
    // bar must be gone, so stale menus are deleted, not hidden.
    const QMenu* print = bar.findChild<QMenu*>(QStringLiteral("menu0.12"));
    EXPECT_EQ(print, nullptr);  // the diary menu's print popup went with the rebuild
    CMenuBuilder::Build(&bar, 129, commands);
    print = bar.findChild<QMenu*>(QStringLiteral("menu0.12"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->title(), QStringLiteral("印字"));
    // The popup holds the three print commands in this order.
    EXPECT_EQ(Numbers(print), (QList<int>{CmdId::Print, CmdId::PrintPreview, CmdId::PrintSetup}));
}

// The titles alone, as a first paint shows them: the same bar as a full build's, whose
// popups a later build fills.
TEST_F(MenuBuilder, TitlesAloneMatchTheFullBarAndABuildFillsThem) {
    // BuildTitles makes the same top-level bar as a full build, but with empty menus. A later
    // Build on that bar gives the same items as a fresh bar, including the recent submenu.
    for (int menuId : {128, 129}) {
        SCOPED_TRACE(menuId);
        QMenuBar full;
        CMenuBuilder::Build(&full, menuId, commands);
        CMenuBuilder::BuildTitles(&bar, menuId);
        EXPECT_EQ(Titles(bar), Titles(full));
        for (int i = 0; i < bar.actions().size(); ++i) {
            QMenu* menu = CMenuBuilder::TopMenu(&bar, i);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), QStringLiteral("menu%1").arg(i));
            // A titles-only bar has no items yet.
            EXPECT_TRUE(menu->actions().isEmpty());
        }
        CMenuBuilder::Build(&bar, menuId, commands);
        EXPECT_EQ(Titles(bar), Titles(full));
        for (int i = 0; i < bar.actions().size(); ++i)
            EXPECT_EQ(Numbers(CMenuBuilder::TopMenu(&bar, i)), Numbers(CMenuBuilder::TopMenu(&full, i))) << i;
        EXPECT_NE(CMenuBuilder::RecentSubmenu(&bar, menuId), nullptr);
    }
}

TEST_F(MenuBuilder, RecentSubmenuIsFoundAtItsPositionAndStartsEmpty) {
    // The recent submenu sits at a different index of the first menu in each bar: 5 in 128 and 6
    // in 129.
    const std::pair<int, int> cases[] = {{128, 5}, {129, 6}};
    for (const auto& [menuId, position] : cases) {
        SCOPED_TRACE(menuId);
        CMenuBuilder::Build(&bar, menuId, commands);
        QMenu* recent = CMenuBuilder::RecentSubmenu(&bar, menuId);
        ASSERT_NE(recent, nullptr);
        // RecentSubmenu finds the same QMenu as the submenu action at that position.
        EXPECT_EQ(recent, CMenuBuilder::TopMenu(&bar, 0)->actions().at(position)->menu());
        EXPECT_EQ(recent->title(), QStringLiteral("最近開いた日記(&F)"));
        EXPECT_TRUE(recent->actions().isEmpty());
    }
    // Any menu number other than 128 and 129 gives nullptr, and so does a null bar.
    EXPECT_EQ(CMenuBuilder::RecentSubmenu(&bar, 130), nullptr);
    EXPECT_EQ(CMenuBuilder::RecentSubmenu(nullptr, 128), nullptr);
}

// RebuildRecentSubmenu replaces all items with the given pairs in the given order. Each item is
// the table's action for the slot number, with its text set to the given caption.
TEST_F(MenuBuilder, RecentSubmenuIsRebuiltInTheGivenOrderWithTheGivenCaptions) {
    CMenuBuilder::Build(&bar, 128, commands);
    QMenu* recent = CMenuBuilder::RecentSubmenu(&bar, 128);
    ASSERT_NE(recent, nullptr);

    // Newest first, as the frame hands them over: slot 3, then 2, then 1.
    CMenuBuilder::RebuildRecentSubmenu(recent,
                                       {{CmdId::Recent3, QStringLiteral("2024年01月05日")},
                                        {CmdId::Recent2, QStringLiteral("2024年02月01日")},
                                        {CmdId::Recent1, QStringLiteral("2023年")}},
                                       commands);
    EXPECT_EQ(Numbers(recent), (QList<int>{CmdId::Recent3, CmdId::Recent2, CmdId::Recent1}));
    QStringList texts;
    for (QAction* action : recent->actions()) texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2024年01月05日"),
                                  QStringLiteral("2024年02月01日"), QStringLiteral("2023年")}));
    // The shared table action, so the new caption is its text everywhere that action appears.
    EXPECT_EQ(recent->actions().at(0), commands.Action(CmdId::Recent3));

    // Every earlier item goes; pairs that are no recently-opened slot are skipped.
    CMenuBuilder::RebuildRecentSubmenu(recent,
                                       {{CmdId::Recent1, QStringLiteral("2024年01月05日")},
                                        {CmdId::OpenToday, QStringLiteral("今日")},
                                        {CmdId::Recent4, QStringLiteral("2024年03月")}},
                                       commands);
    // OpenToday is not a recently-opened slot and is dropped. Recent2 and Recent3 from the first
    // rebuild are gone.
    EXPECT_EQ(Numbers(recent), (QList<int>{CmdId::Recent1, CmdId::Recent4}));
    EXPECT_EQ(recent->actions().at(0)->text(), QStringLiteral("2024年01月05日"));

    // An empty list leaves the submenu empty.
    CMenuBuilder::RebuildRecentSubmenu(recent, {}, commands);
    EXPECT_TRUE(recent->actions().isEmpty());
}

// Removes only the format-bar item from the fourth top menu, in both bars. The other toggles stay,
// and so does the command's action in the table.
TEST_F(MenuBuilder, FormatBarItemIsRemovedFromTheFourthMenuOnly) {
    for (int menuId : {128, 129}) {
        SCOPED_TRACE(menuId);
        CMenuBuilder::Build(&bar, menuId, commands);
        QMenu* bars = CMenuBuilder::TopMenu(&bar, 3);
        ASSERT_NE(bars, nullptr);
        ASSERT_TRUE(Numbers(bars).contains(CmdId::ToggleFormatBar));
        // The count check shows exactly one item went.
        const qsizetype before = bars->actions().size();
        CMenuBuilder::RemoveFormatBarItem(&bar);
        EXPECT_FALSE(Numbers(bars).contains(CmdId::ToggleFormatBar));
        EXPECT_EQ(bars->actions().size(), before - 1);
        EXPECT_TRUE(Numbers(bars).contains(CmdId::ToggleToolBar));
        EXPECT_TRUE(Numbers(bars).contains(CmdId::ToggleSidebar));
        EXPECT_NE(commands.Action(CmdId::ToggleFormatBar), nullptr);  // the command itself stays
    }
    // A null bar is tolerated.
    CMenuBuilder::RemoveFormatBarItem(nullptr);
}

// One hook per bar: a second call replaces the first. The hook runs once per show of any menu,
// including submenus, and it also covers menus created by a later Build.
TEST_F(MenuBuilder, HookRunsOnceEachTimeAnyMenuShowsAndSurvivesRebuilds) {
    CMenuBuilder::Build(&bar, 129, commands);
    int first = 0;
    int second = 0;
    CMenuBuilder::OnAnyMenuAboutToShow(&bar, [&] { ++first; });
    CMenuBuilder::OnAnyMenuAboutToShow(&bar, [&] { ++second; });  // replaces the first

    // popup emits aboutToShow before the menu appears; hide closes it so the next show counts
    // again.
    auto show = [&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        menu->popup(QPoint(10, 10));
        menu->hide();
    };
    show(CMenuBuilder::TopMenu(&bar, 0));
    show(CMenuBuilder::RecentSubmenu(&bar, 129));
    show(bar.findChild<QMenu*>(QStringLiteral("menu0.12")));
    EXPECT_EQ(first, 0);
    // Three shows, three calls, so nested menus do not make the hook fire twice for one show.
    EXPECT_EQ(second, 3);

    // The hook also sees menus of a later build, still once per show.
    CMenuBuilder::Build(&bar, 128, commands);
    show(CMenuBuilder::TopMenu(&bar, 5));
    show(CMenuBuilder::RecentSubmenu(&bar, 128));
    // Two more shows after the rebuild bring the count from 3 to 5.
    EXPECT_EQ(second, 5);
}

// The hook runs before the menu is shown, so items it puts in the recent submenu are there when
// that submenu appears.
TEST_F(MenuBuilder, HookCanRefillTheRecentSubmenuBeforeItShows) {
    CMenuBuilder::Build(&bar, 128, commands);
    QMenu* recent = CMenuBuilder::RecentSubmenu(&bar, 128);
    ASSERT_NE(recent, nullptr);
    CMenuBuilder::OnAnyMenuAboutToShow(&bar, [&] {
        CMenuBuilder::RebuildRecentSubmenu(recent, {{CmdId::Recent2, QStringLiteral("2024年02月01日")}},
                                           commands);
    });
    recent->popup(QPoint(10, 10));
    EXPECT_EQ(Numbers(recent), QList<int>{CmdId::Recent2});
    recent->hide();
}

// Records the text of every menu item the style draws.
class CItemTextStyle : public QProxyStyle {
public:
    // Text of each menu item drawn while this style is set, cleared by the test between menus.
    QStringList texts;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // drawControl is const, so the record is written through const_cast.
        if (element == CE_MenuItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
                const_cast<CItemTextStyle*>(this)->texts.append(item->text);
        // Painting is still passed on, so the menu renders normally.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The drawn text of an item is its caption as it stands, tab and key text included or absent.
// Whatever keys the table binds to the command, no key text is added.
TEST_F(MenuBuilder, MenusDrawTheKeyTextOfTheCaptionOnly) {
    CMenuBuilder::Build(&bar, 128, commands);
    CItemTextStyle style;
    const struct {
        int menu;
        QString text;
    } cases[] = {
        // Bound keys, but the caption has no key text: none drawn.
        {2, QStringLiteral("日記データのマージ")},
        {3, QStringLiteral("サイドバー(&D)")},
        {0, QStringLiteral("直前の日記に戻る")},
        // Key text of the caption, whatever the bound keys are.
        {0, QStringLiteral("先頭の日記を開く(&N)\tCtrl+↓")},
        {0, QStringLiteral("昨日の日記を開く(&Y)\tCtrl+Y")},
        {1, QStringLiteral("検索(&F)\tCtrl+F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QMenu* menu = CMenuBuilder::TopMenu(&bar, c.menu);
        ASSERT_NE(menu, nullptr);
        style.texts.clear();
        // adjustSize lays out the items and grab paints the menu off screen, which makes the style
        // draw each item.
        menu->setStyle(&style);
        menu->adjustSize();
        menu->grab();
        EXPECT_TRUE(style.texts.contains(c.text)) << style.texts.join(u'|').toStdString();
        // Resets the style before the local style object is destroyed, since the menus belong to
        // the fixture's bar and live longer.
        menu->setStyle(nullptr);
    }
}

}  // namespace
