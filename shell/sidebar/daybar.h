// CDayBar: the calendar sidebar at the left or right edge of the main window.
//
// From the top: a button row ("今日", which also brings the bar to today, "昨日", the
// calendar toggle "月間カレンダ", close), the month calendar (while shown and the bar is wide
// enough) and the day list with its two month buttons (103, 104). The bar owns the year index
// of the displayed year, which the calendar and the day list paint from, and is their host:
// it opens entries through the diary context, runs the commands of their menus for a date,
// follows saves of entries (a row is updated in place), and moves between years and months;
// whichever way the year, the month or the list moves, the calendar shows a month that the
// list shows. Colours it writes for a date are announced as CShellEvents::entryColoursChanged,
// so that an open diary window of the date shows them; deleting goes through the context. It
// fills the main frame's sidebar strip, its parent, whose width it sets: its inner edge
// resizes it; a drag elsewhere moves it to the other side. F4 toggles between the open and
// the narrow width.
//
// Contract on failure: a command that writes to a read-only store is not offered; a failed
// colour write shows message StrId::DiskWriteFailed; an attachment that the desktop cannot
// open with a program is reported in the system's own words (CShellOpen), its extracted file
// left listed for the clean-up at exit; year arithmetic stops at 1900 and 9999.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

#include "shell/sidebar/sidebarhost.h"
#include "core/calendar/yearindex.h"

class CCalenderCtl;
class CCommandRouter;
class CDayWnd;
class CDiaryContext;
class CShellEvents;
class QToolButton;

class CDayBar : public QWidget, public CSidebarHost {
    Q_OBJECT
public:
    // Unscaled sizes.
    static constexpr int kButtonRowHeight = 30;
    static constexpr int kCalendarHeight = 150;
    static constexpr int kOpenWidth = 264;
    static constexpr int kNarrowWidth = 65;
    static constexpr int kMaxWidth = 837;
    static constexpr int kYesterdayMinWidth = 155;
    static constexpr int kCalendarMinWidth = 168;
    static constexpr int kListMinHeight = 24;
    static constexpr int kEdgeGrip = 6;
    static constexpr int kMonthRows = 31;

    // `strip` is the main frame's sidebar strip the bar fills; the bar wires its commands
    // (F4 and the two filters) into the router on top of the frame's rules.
    CDayBar(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QWidget* strip);
    ~CDayBar() override;

    CCalenderCtl* Calendar() const { return m_calendar; }
    CDayWnd* DayList() const { return m_dayList; }
    QToolButton* Button(int command) const;

    // Rebuilds the index of the displayed year with the filters and repaints.
    void ReloadYear();
    void ScrollToToday();
    // The date of a diary window (day 0: month note; month 0: year note) in view: its year
    // and month shown, its row the last visible row of the list (a month note's first day, a
    // year note's 1 January).
    void ShowDate(int year, int month, int day);
    // An entry of a date was saved, moved or deleted: its row follows.
    void OnEntryChanged(int year, int month, int day);
    // The bar is wide (at least the open width).
    bool IsOpenWide() const;
    // F4: open wide or narrow.
    void ToggleOpen();
    // CmdId::FilterEntryDays / CmdId::FilterPictureDays.
    void ToggleFilter(bool picturesOnly);
    // 1071: the calendar shown or hidden.
    void ToggleCalendar();
    // Writes an attachment into the program's temporary folder (one folder per date) for
    // another program; the path written, empty when it could not be (the store said why).
    QString ExportAttachment(int year, int month, int day, std::uint32_t number);
    // The picture of a date next to `number` (the picture viewer's Left and Right): only
    // for a date of the displayed year; nothing at either end.
    std::optional<std::uint32_t> NeighbourPicture(int year, int month, int day, std::uint32_t number, bool next) const;
    // Attachments of a date changed: marks and thumbnails of its year again.
    void OnAttachmentsChanged(int year, int month, int day);

    // CSidebarHost
    const CYearIndex& Index() const override { return m_index; }
    const CAppSettings& Settings() const override;
    int DisplayedYear() const override { return m_year; }
    int DisplayedMonth() const override { return m_month; }
    void SetDisplayedMonth(int month) override;
    void SetDisplayedMonthFromList(int month) override;
    void ShowYear(int year) override;
    void ShowMonth(int year, int month, int day) override;
    QDate Today() const override;
    std::optional<QDate> CurrentEntryDay() const override;
    bool BlinkPhase() const override;
    bool ReadOnly() const override;
    bool IsHoliday(const QDate& date) const override;
    QString HolidayName(const QDate& date) const override;
    bool HasStickyNote(int year, int month, int day) const override;
    void OpenDiary(int year, int month, int day, bool kept) override;
    void SaveModifiedDiaries() override;
    void RunDateCommand(int command, int year, int month, int day,
                        std::optional<std::uint32_t> attachment = std::nullopt) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int S(int size) const;
    void Layout();
    void WireCommands();
    void WireNavigation();
    // The displayed month follows the list: when the list no longer shows it, the nearest
    // month in view becomes the displayed one.
    void FollowList();
    void SetWidth(int width);
    bool OnInnerEdge(const QPoint& pos) const;
    // "付箋を貼る": a warning when the date has a note already, else the frame makes one.
    void AttachStickyNote(int year, int month, int day);
    void CopyDiaryLink(int year, int month, int day);
    // CmdId::CopyAttachment: the attachment written to the temporary folder and put on the
    // clipboard as a file (and in the program's own format for a paste into another entry).
    void CopyAttachment(int year, int month, int day, std::uint32_t number);
    // CmdId::CopyPictureLink: the attachment's link string on the clipboard as text.
    void CopyAttachmentLink(int year, int month, int day, std::uint32_t number);
    void ChooseColours(int year, int month, int day);
    void ApplyStyle(int command, int year, int month, int day);
    void AfterColourChange(int year, int month, int day);

    QWidget& Strip() const;

    CDiaryContext& m_context;
    CShellEvents& m_events;
    CCommandRouter& m_router;
    CYearIndex m_index;
    int m_year = 0;
    int m_month = 1;
    QWidget* m_buttonRow = nullptr;
    QToolButton* m_today = nullptr;
    QToolButton* m_yesterday = nullptr;
    QToolButton* m_calendarToggle = nullptr;
    QToolButton* m_close = nullptr;
    CCalenderCtl* m_calendar = nullptr;
    CDayWnd* m_dayList = nullptr;
    QToolButton* m_monthUp = nullptr;
    QToolButton* m_monthDown = nullptr;
    enum class EDrag { kNone, kResize, kMove };
    EDrag m_drag = EDrag::kNone;
    bool m_placedToday = false;
    int m_holdMonth = 0;  // while above 0 the month does not follow the list
    std::unique_ptr<class CCheckHoliday> m_holidays;
};
