/*
 * Builds the sidebar's month and year popups as QMenus whose actions carry command numbers, and
 * maps a chosen command back to a month or a year. The year popup's 35 items use a fixed list of
 * commands, and the year each one stands for comes from a base derived from the displayed year.
 * YearMenuBase, YearOfCommand and MakeYearMenu must therefore work from the same displayed year,
 * or a chosen item maps to a year its label did not show. Every caption except the year labels
 * comes from the string table.
 */
#include "shell/sidebar/monthyearmenus.h"

#include <QAction>
#include <algorithm>

#include "core/resources/commandids.h"
#include "core/resources/stringtable.h"

namespace MonthYearMenus {

namespace {

// The command is stored twice: as data, which the caller reads back after exec, and as the object
// name "id<command>", by which an item can be found without its caption.
QAction* AddItem(QMenu& menu, int command, const QString& caption) {
    QAction* action = menu.addAction(caption);
    action->setData(command);
    action->setObjectName(QStringLiteral("id%1").arg(command));
    return action;
}

// An item with its caption from the command list.
QAction* AddCommand(QMenu& menu, int command) {
    return AddItem(menu, command, CStringTable::CommandCaption(command));
}

}  // namespace

const std::array<int, kYearItems>& YearCommands() {
    static const std::array<int, kYearItems> commands = {
        CmdId::YearItem1,  CmdId::YearItem2,  CmdId::YearItem3,  CmdId::YearItem4,
        CmdId::YearItem5,  CmdId::YearItem6,  CmdId::YearItem7,  CmdId::YearItem8,
        CmdId::YearItem9,  CmdId::YearItem10, CmdId::YearItem11, CmdId::YearItem12,
        CmdId::YearItem13, CmdId::YearItem14, CmdId::YearItem15, CmdId::YearItem16,
        CmdId::YearItem17, CmdId::YearItem18, CmdId::YearItem19, CmdId::YearItem20,
        CmdId::YearItem21, CmdId::YearItem22, CmdId::YearItem23, CmdId::YearItem24,
        CmdId::YearItem25, CmdId::YearItem26, CmdId::YearItem27, CmdId::YearItem28,
        CmdId::YearItem29, CmdId::YearItem30, CmdId::YearItem31, CmdId::YearItem32,
        CmdId::YearItem33, CmdId::YearItem34, CmdId::YearItem35};
    return commands;
}

// Examples: 2024 gives 2009; 1910 and 1915 both give 1900; 9990 gives min(9975, 9965) = 9965, so
// the items cover 9965..9999 and still include 9990.
int YearMenuBase(int year) {
    // Fifteen years before the displayed one, but neither before 1900 nor so late that the
    // last item would name a year after 9999 (the displayed year then still has its item).
    if (year < kFirstYear + 15) return kFirstYear;
    return std::min(year - 15, kLastYear - (kYearItems - 1));
}

std::optional<int> YearOfCommand(int command, int base) {
    const auto& commands = YearCommands();
    const auto it = std::find(commands.begin(), commands.end(), command);
    if (it == commands.end()) return std::nullopt;
    // The command's index in the list is added to the base: with base 2009, YearItem16 (index 15)
    // stands for 2024.
    const int year = base + int(it - commands.begin());
    // With a base from YearMenuBase all 35 years fall inside the range; another base can push
    // items outside it.
    if (year < kFirstYear || year > kLastYear) return std::nullopt;
    return year;
}

std::optional<int> MonthOfCommand(int command) {
    // This treats the twelve month commands as consecutive numbers: kFirstMonthCommand + 4 gives
    // month 5.
    const int month = command - kFirstMonthCommand + 1;
    if (month < 1 || month > 12) return std::nullopt;
    return month;
}

std::unique_ptr<QMenu> MakeMonthMenu(int month, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    AddCommand(*menu, kOpenMonthNote);
    menu->addSeparator();
    for (int m = 1; m <= 12; ++m) {
        QAction* item = AddCommand(*menu, kFirstMonthCommand + m - 1);
        item->setCheckable(true);
        item->setChecked(m == month);
    }
    menu->addSeparator();
    AddCommand(*menu, kPreviousMonth);
    AddCommand(*menu, kNextMonth);
    AddCommand(*menu, kThisMonth);
    menu->addSeparator();
    AddCommand(*menu, kSpecifyYearMonth);
    return menu;
}

std::unique_ptr<QMenu> MakeYearMenu(int year, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    AddCommand(*menu, kOpenYearNote);
    menu->addSeparator();
    const int base = YearMenuBase(year);
    for (const int command : YearCommands()) {
        const std::optional<int> itemYear = YearOfCommand(command, base);
        // An item whose year is out of range gets the label for 0 and is disabled on the next
        // lines.
        QAction* item = AddItem(*menu, command, QString::asprintf("%d年", itemYear.value_or(0)));
        item->setCheckable(true);
        // An empty optional never equals `year`, so only the displayed year's item can be checked.
        item->setChecked(itemYear == year);
        item->setEnabled(itemYear.has_value());
    }
    menu->addSeparator();
    AddCommand(*menu, kPreviousYear);
    AddCommand(*menu, kNextYear);
    AddCommand(*menu, kThisYear);
    return menu;
}

}  // namespace MonthYearMenus
