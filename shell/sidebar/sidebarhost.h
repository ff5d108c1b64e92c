// CSidebarHost: what the month calendar and the day list need from the sidebar around them.
//
// The sidebar (CDayBar) owns the year index, the displayed year and month and the link to
// the rest of the application (the diary context); the calendar (CCalenderCtl) and the day list (CDayWnd)
// paint from the host's index and hand every action that reaches beyond themselves (opening
// an entry, the commands of their context menus, moving to another year or month) back to it.
// Tests give the widgets a host of their own.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class CAppSettings;
class CYearIndex;

class CSidebarHost {
public:
    virtual ~CSidebarHost() = default;

    virtual const CYearIndex& Index() const = 0;
    virtual const CAppSettings& Settings() const = 0;
    // The displayed year (that of the index) and month (1..12).
    virtual int DisplayedYear() const = 0;
    virtual int DisplayedMonth() const = 0;
    // Makes `month` of the displayed year the displayed month (the calendar follows) and its
    // first row (or the next row the filter kept) the top row of the day list, as far as the
    // scroll range allows: the calendar's arrows and the month popup.
    virtual void SetDisplayedMonth(int month) = 0;
    // A row of `month` was clicked in the day list: it becomes the displayed month (the
    // calendar follows) and the list stays where it is.
    virtual void SetDisplayedMonthFromList(int month) = 0;
    // Another year: the index is rebuilt (1900..9999; anything else is ignored); the list's
    // top row keeps its day, and the displayed month stays one that the list shows.
    virtual void ShowYear(int year) = 0;
    // Year and month shown, the row of (month, day, or the month's first day for day 0) the
    // last visible row of the day list.
    virtual void ShowMonth(int year, int month, int day) = 0;
    // The logical today.
    virtual QDate Today() const = 0;
    // The date of the active diary window (day 0: month note; month 0: year note), if any.
    virtual std::optional<QDate> CurrentEntryDay() const = 0;
    // The frame's blink phase: false is the "off" phase.
    virtual bool BlinkPhase() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool IsHoliday(const QDate& date) const = 0;
    virtual QString HolidayName(const QDate& date) const = 0;
    virtual bool HasStickyNote(int year, int month, int day) const = 0;

    // Opens an entry (day 0: month note, month 0: year note); `kept` keeps its window.
    virtual void OpenDiary(int year, int month, int day, bool kept) = 0;
    // Saves every modified diary window (before a context menu, on focus).
    virtual void SaveModifiedDiaries() = 0;
    // A command of a context menu for a date (day 0: month note, month 0: year note), with
    // the attachment it was opened on (picture and file menus) when there is one.
    virtual void RunDateCommand(int command, int year, int month, int day,
                                std::optional<std::uint32_t> attachment = std::nullopt) = 0;
};
