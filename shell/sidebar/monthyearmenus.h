// MonthYearMenus: the sidebar's popups for choosing the displayed month ("月選択") and year
// ("年選択"), shown from the month calendar's title band and the day list's month strip.
//
// "月選択": "開く(&N)" (the displayed month's note), a separator, the twelve items "1月".."12月"
// (positions 2..13, the displayed month's item checked, so month m sits at position m + 1),
// a separator, "前月に移動", "翌月に移動", "今月に移動", a separator and "年月の指定(&M)".
// "年選択": "開く(&N)" (the displayed year's note), a separator, 35 year items (positions
// 2..36) labelled "%d年" for the years base .. base + 34 with the displayed year checked, a
// separator, "前年に移動", "翌年に移動" and "今年に移動".
//
// Every item is a QAction carrying its command number (QAction::data, and object name
// "id<number>"); the caller runs the chosen command. Captions come from the command list.
#pragma once

#include <QMenu>
#include <array>
#include <memory>
#include <optional>

#include "core/resources/commandids.h"

class QWidget;

namespace MonthYearMenus {

// Commands of "月選択".
inline constexpr int kFirstMonthCommand = CmdId::ShowMonth1;  // "1月"; "12月" is CmdId::ShowMonth12
inline constexpr int kOpenMonthNote = CmdId::OpenShownMonthNote;
inline constexpr int kPreviousMonth = CmdId::MoveToPreviousMonth;
inline constexpr int kNextMonth = CmdId::MoveToNextMonth;
inline constexpr int kThisMonth = CmdId::MoveToThisMonth;
inline constexpr int kSpecifyYearMonth = CmdId::ChooseYearMonth;
// Commands of "年選択".
inline constexpr int kOpenYearNote = CmdId::OpenShownYearNote;
inline constexpr int kPreviousYear = CmdId::MoveToPreviousYear;
inline constexpr int kNextYear = CmdId::MoveToNextYear;
inline constexpr int kThisYear = CmdId::MoveToThisYear;

inline constexpr int kYearItems = 35;
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 9999;
// The popups' item positions (separators count).
inline constexpr int kFirstMonthPosition = 2;
inline constexpr int kFirstYearPosition = 2;

// The commands of the 35 year items, in menu order.
const std::array<int, kYearItems>& YearCommands();

// The year of the first year item for a displayed year: 1900 below 1915, else the year − 15;
// never so late that the last item would pass 9999.
int YearMenuBase(int year);
// The year that year item `command` stands for in a popup with `base`; nothing for a command
// that is not a year item or a year outside 1900..9999.
std::optional<int> YearOfCommand(int command, int base);
// The month (1..12) of a month item; nothing for any other command.
std::optional<int> MonthOfCommand(int command);

// The popups for the displayed month (1..12) and year (1900..9999).
std::unique_ptr<QMenu> MakeMonthMenu(int month, QWidget* parent = nullptr);
std::unique_ptr<QMenu> MakeYearMenu(int year, QWidget* parent = nullptr);

}  // namespace MonthYearMenus
