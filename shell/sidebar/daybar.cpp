/*
 * Implements the sidebar bar: a button row, the month calendar (CCalenderCtl) and the day list
 * (CDayWnd) with a scroll bar between two month buttons, all laid out by Layout from the settings
 * and the bar's width. The bar holds the displayed year and month and a CYearIndex of that year;
 * the calendar and the list get the bar as their host and read the index, the month, holidays and
 * the blink phase through it. ShowYear, SetDisplayedMonth and ShowMonth scroll the list under a
 * CMonthHold, so that FollowList, which moves the calendar's month to what the list shows, stays
 * quiet until the bar has placed the list. Store and shell events reload the index or patch one
 * row, date commands from the menus run through RunDateCommand, and WireCommands adds the bar's
 * handlers and enable states to the router's command table. Mouse drags on the bar either resize
 * the strip at its inner edge or dock it on the other side of the main window.
 */
#include "shell/sidebar/daybar.h"

#include "shell/common/attachmentclipboard.h"
#include "shell/common/barscheme.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandrouter.h"
#include "shell/common/commandtable.h"
#include "shell/common/diarycontext.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/shellevents.h"
#include "shell/common/shellopen.h"
#include "shell/dialogs/shelldialogs.h"
#include "core/richtext/bodyedits.h"
#include "core/store/picturenames.h"
#include "core/resources/menutable.h"
#include "core/resources/stringtable.h"
#include "core/calendar/calendar.h"
#include "shell/sidebar/calenderctl.h"
#include "core/calendar/checkholiday.h"
#include "shell/dialogs/colorsettingdlg.h"
#include "shell/sidebar/daywnd.h"
#include "shell/sidebar/monthyearmenus.h"
#include "core/calendar/titlestyles.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"
#include "shell/common/attachmentwork.h"

namespace {

using EIcon = CUiPort::EIcon;

// The years ShowYear and ShowMonth accept and the navigation commands' enable states allow; years
// outside this range are ignored.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9999;

// Keeps the displayed month from following the list while the bar places the list itself.
class CMonthHold {
public:
    // Raises the shared depth for its lifetime and lowers it on destruction, so nested holds
    // stack; FollowList does nothing while the depth is above zero.
    explicit CMonthHold(int& depth) : m_depth(depth) { ++m_depth; }
    ~CMonthHold() { --m_depth; }
    CMonthHold(const CMonthHold&) = delete;
    CMonthHold& operator=(const CMonthHold&) = delete;

private:
    int& m_depth;
};

// The first line of a button's tooltip (the rest is its status-bar text).
QString ButtonTip(int command) {
    // An unknown command gives an empty tooltip; section() returns the whole text when it has no
    // newline.
    const CMenuTable::SCommand* c = CMenuTable::Command(command);
    return c ? c->tooltip.section(QLatin1Char('\n'), 0, 0) : QString();
}

}  // namespace

// The order matters: the holidays and today's year and month are set before the child widgets
// exist, and both children exist before ReloadYear, which reloads and refreshes them. The result
// of loading the holiday file is ignored.
CDayBar::CDayBar(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QWidget* strip)
    : QWidget(strip),
      m_context(context),
      m_events(events),
      m_router(router),
      m_holidays(std::make_unique<CCheckHoliday>()) {
    (void)m_holidays->LoadHolidayFile();
    setObjectName(QStringLiteral("DayBar"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // The bar starts on the logical today, which CCalendar::LogicalToday derives from the
    // etcTodayRange setting, so the first ReloadYear indexes that day's year.
    const QDate today = Today();
    m_year = today.year();
    m_month = today.month();

    m_buttonRow = new QWidget(this);
    // Button() later finds these by an object name of "id" followed by the command number.
    auto button = [this](int command, const QString& text) {
        auto* b = new QToolButton(m_buttonRow);
        SetControlId(b, command);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    m_today = button(CmdId::OpenToday, QStringLiteral("今日"));
    m_yesterday = button(CmdId::OpenYesterday, QStringLiteral("昨日"));
    m_calendarToggle = button(CmdId::CalendarToggle, CStringTable::CommandCaption(CmdId::CalendarToggle));
    m_calendarToggle->setCheckable(true);
    m_close = button(CmdId::ToggleSidebar, QStringLiteral("×"));
    // "今日" opens today's entry and brings the sidebar to today as well.
    connect(m_today, &QToolButton::clicked, this, [this]() {
        (void)m_router.RunCommand(CmdId::OpenToday);
        // Reloads the index and scrolls both views to today, whatever the command did.
        ScrollToToday();
    });
    connect(m_yesterday, &QToolButton::clicked, this, [this]() { (void)m_router.RunCommand(CmdId::OpenYesterday); });
    connect(m_calendarToggle, &QToolButton::clicked, this, [this]() { ToggleCalendar(); });
    // The bar is shown while its close button can be clicked: the sidebar command hides it.
    connect(m_close, &QToolButton::clicked, this, [this]() { (void)m_router.RunCommand(CmdId::ToggleSidebar); });

    // Both children take this bar as their host and read the index, the month and the blink phase
    // from it each time they paint.
    m_calendar = new CCalenderCtl(*this, this);
    m_dayList = new CDayWnd(*this, this);
    m_monthUp = new QToolButton(this);
    SetControlId(m_monthUp, CmdId::DayListPreviousMonth);
    m_monthUp->setArrowType(Qt::UpArrow);
    m_monthUp->setToolTip(ButtonTip(CmdId::DayListPreviousMonth));
    m_monthDown = new QToolButton(this);
    SetControlId(m_monthDown, CmdId::DayListNextMonth);
    m_monthDown->setArrowType(Qt::DownArrow);
    m_monthDown->setToolTip(ButtonTip(CmdId::DayListNextMonth));
    // Scrolls by kMonthRows rows rather than to the boundary of a calendar month.
    connect(m_monthUp, &QToolButton::clicked, this, [this]() { m_dayList->ScrollRows(-kMonthRows); });
    connect(m_monthDown, &QToolButton::clicked, this, [this]() { m_dayList->ScrollRows(kMonthRows); });
    // Attachments leave the store as files in the temporary folder: dragged out to other
    // programs, or opened with their programs (no picture viewer of our own yet).
    m_dayList->exportAttachmentFile = [this](int y, int m, int d, std::uint32_t n) { return ExportAttachment(y, m, d, n); };
    connect(m_dayList, &CDayWnd::attachmentActivated, this,
            [this](int y, int m, int d, std::uint32_t n, bool) { m_context.ShowPicture(y, m, d, n); });
    connect(&m_events, &CShellEvents::attachmentsChanged, this, &CDayBar::OnAttachmentsChanged);
    // The day strip's single click offers the month popup; its commands are the calendar's.
    m_dayList->showMonthMenu = [this](int month, QPoint globalPos) {
        // Marks the clicked row's month without a hold or a scroll, so the popup and the calendar
        // agree on it. A chosen item's data is the command number handed to the calendar's
        // RunCommand; a dismissed menu gives nullptr and does nothing.
        SetDisplayedMonthFromList(month);
        std::unique_ptr<QMenu> menu = MonthYearMenus::MakeMonthMenu(m_month, this);
        // The list's execMenu hook is used when it is set, so tests can pick an item without a
        // modal loop.
        QAction* chosen = m_dayList->execMenu ? m_dayList->execMenu(*menu, globalPos) : menu->exec(globalPos);
        if (chosen) (void)m_calendar->RunCommand(chosen->data().toInt());
    };
    // The day list saves on focus itself; the calendar's focus is seen here.
    m_calendar->installEventFilter(this);
    // However the list moves, the calendar shows a month the list shows.
    connect(m_dayList, &CDayWnd::viewMoved, this, &CDayBar::FollowList);

    // A blink or a change of the logical day only repaints; the index is not reloaded.
    connect(&m_events, &CShellEvents::blinkPhaseChanged, this, [this]() {
        m_calendar->Refresh();
        m_dayList->Refresh();
    });
    connect(&m_events, &CShellEvents::logicalDayChanged, this, [this]() {
        m_calendar->Refresh();
        m_dayList->Refresh();
    });
    // The dpi is taken from the context only once, here.
    m_calendar->SetDpi(m_context.Dpi());
    m_dayList->SetDpi(m_context.Dpi());
    connect(&m_events, &CShellEvents::entryChanged, this, &CDayBar::OnEntryChanged);
    // A newly opened store is indexed again and both views move to today.
    connect(&m_events, &CShellEvents::storeOpened, this, &CDayBar::ScrollToToday);
    // The active diary's day is marked: the whole strip repaints when it changes.
    connect(&m_events, &CShellEvents::diaryWindowsChanged, this, [this]() { Strip().update(); });
    // The first index; FollowList returns early here because the list has no height yet.
    ReloadYear();
    WireCommands();
}

CDayBar::~CDayBar() = default;

// The strip is the parent given to the constructor; widths are set on it, not on the bar.
QWidget& CDayBar::Strip() const { return *parentWidget(); }

// Scales a size given for 96 dpi to the context's dpi.
int CDayBar::S(int size) const { return CAppSettings::Scaled(size, m_context.Dpi()); }

QToolButton* CDayBar::Button(int command) const {
    // A linear search over the six buttons; nullptr for a command without a button.
    for (QToolButton* b : {m_today, m_yesterday, m_calendarToggle, m_close, m_monthUp, m_monthDown})
        if (b->objectName() == QStringLiteral("id%1").arg(command)) return b;
    return nullptr;
}

const CAppSettings& CDayBar::Settings() const { return m_context.Settings(); }

QDate CDayBar::Today() const { return CCalendar::LogicalToday(m_context.Settings().etcTodayRange, m_context.Now()); }

std::optional<QDate> CDayBar::CurrentEntryDay() const {
    const CDiaryFrameBase* diary = m_context.ActiveDiary();
    // Day 0 marks a month or year note, so only a day entry counts as the current entry day.
    if (!diary || diary->Day() == 0) return std::nullopt;
    return QDate(diary->Year(), diary->Month(), diary->Day());
}

bool CDayBar::BlinkPhase() const { return m_context.BlinkPhase(); }
bool CDayBar::ReadOnly() const { return m_context.IsReadOnlyStore(); }
bool CDayBar::IsHoliday(const QDate& date) const { return m_holidays->IsHoliday(date); }
// An empty string when the date has no holiday name.
QString CDayBar::HolidayName(const QDate& date) const { return m_holidays->GetHolidayName(date).value_or(QString()); }

bool CDayBar::HasStickyNote(int year, int month, int day) const {
    // False for a closed store without asking the context.
    return m_context.Store().IsOpen() && m_context.HasStickyNote(year, month, day);
}

void CDayBar::OpenDiary(int year, int month, int day, bool kept) { (void)m_context.OpenDiary(year, month, day, kept); }

void CDayBar::SaveModifiedDiaries() { (void)m_context.SaveModifiedDiaries(); }

// ---- The year index ------------------------------------------------------------------------

void CDayBar::ReloadYear() {
    // Each filter is on only when its setting is exactly 1. A closed store leaves an empty index;
    // in both cases the list is reloaded, the calendar refreshed and the month moved to the list's
    // view, unless a hold is active.
    const CAppSettings& s = m_context.Settings();
    CYearIndex::SFilter filter;
    filter.entriesOnly = s.dayBarExistOnly == 1;
    filter.picturesOnly = s.dayBarPictureOnly == 1;
    if (m_context.Store().IsOpen())
        m_index.Reload(m_context.Store(), m_year, s.etcTextInSidebar == 1, filter, &PictureNames::IsAttachmentPicture);
    else
        m_index = CYearIndex();
    m_dayList->Reload();
    m_calendar->Refresh();
    FollowList();
}

void CDayBar::ShowYear(int year) {
    // The same year returns at once, so nothing is reloaded.
    if (year < kFirstYear || year > kLastYear || year == m_year) return;
    {
        // The hold ends with this block, so the FollowList after it runs free.
        const CMonthHold hold(m_holdMonth);
        // The top row stays on its day where the new year has it (days as month * 100 + day;
        // 0: the list had no rows).
        const auto dayKey = [](const SDayRow& r) { return r.month * 100 + r.day; };
        const int top = m_dayList->TopRow();
        const auto& rows = m_index.Rows();
        const int topDay = top >= 0 && top < int(rows.size()) ? dayKey(rows[std::size_t(top)]) : 0;
        m_year = year;
        ReloadYear();
        if (topDay != 0) {
            const auto& newRows = m_index.Rows();
            const auto it = std::find_if(newRows.begin(), newRows.end(),
                                         [&](const SDayRow& r) { return dayKey(r) >= topDay; });
            // With no row on or after that day the last row goes to the top; max keeps 0 for an
            // empty index.
            m_dayList->ScrollToTopRow(it == newRows.end() ? std::max(0, int(newRows.size()) - 1)
                                                          : int(it - newRows.begin()));
        }
    }
    // The month stays where the list still shows it (a filter may have taken its rows away).
    FollowList();
}

// Scrolls the list to the month's first row, or to the last row when no row has that month or a
// later one; an empty index leaves the list as it is. There is no FollowList afterwards, so the
// calendar keeps the chosen month even when a filter emptied it.
void CDayBar::SetDisplayedMonth(int month) {
    if (month < 1 || month > 12) return;
    const CMonthHold hold(m_holdMonth);
    m_month = month;
    // The month's first row, or the next row the filter kept, becomes the top row.
    const auto& rows = m_index.Rows();
    const auto first = std::find_if(rows.begin(), rows.end(), [month](const SDayRow& r) { return r.month >= month; });
    if (!rows.empty()) m_dayList->ScrollToTopRow(first == rows.end() ? int(rows.size()) - 1 : int(first - rows.begin()));
    m_calendar->Refresh();
}

// Used when the list itself names the month: only the calendar changes, the list is not scrolled.
void CDayBar::SetDisplayedMonthFromList(int month) {
    if (month < 1 || month > 12) return;
    m_month = month;
    m_calendar->Refresh();
}

// The year is reloaded only when it changes. The pair comparison is lexicographic: for April 15
// with rows on April 10 and April 20 the search stops at April 20, and day 0 searches from (month,
// 1). The row is placed with ScrollToRowLast rather than ScrollToTopRow.
void CDayBar::ShowMonth(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return;
    const CMonthHold hold(m_holdMonth);
    if (year != m_year) {
        m_year = year;
        ReloadYear();
    }
    m_month = month;
    // The row of the day (the month's first day for 0), or the next row the filter kept.
    const auto& rows = m_index.Rows();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const SDayRow& r) {
        return std::pair(r.month, r.day) >= std::pair(month, std::max(day, 1));
    });
    if (!rows.empty()) m_dayList->ScrollToRowLast(it == rows.end() ? int(rows.size()) - 1 : int(it - rows.begin()));
    m_calendar->Refresh();
}

void CDayBar::ShowDate(int year, int month, int day) {
    // A year note has no month of its own: its year from January on.
    if (month == 0) {
        // Searches from 1 January, since day 0 becomes day 1 in ShowMonth.
        ShowMonth(year, 1, 0);
        return;
    }
    ShowMonth(year, month, day);
}

void CDayBar::FollowList() {
    // Returns under a hold, while the list is hidden, or while it is shorter than one row, as
    // before the first layout.
    if (m_holdMonth > 0 || !m_dayList->isVisible() || m_dayList->height() < m_dayList->RowHeight()) return;
    const auto [first, last] = m_dayList->RowsInView();
    // A negative first row means no row is in view.
    if (first < 0) return;
    // The displayed month's rows [begin, end); a month the filter emptied has its place at begin.
    const auto& rows = m_index.Rows();
    // [begin, end) are the displayed month's rows; when none exist, begin is where they would be.
    const auto begin = std::find_if(rows.begin(), rows.end(), [this](const SDayRow& r) { return r.month >= m_month; });
    const auto end = std::find_if(begin, rows.end(), [this](const SDayRow& r) { return r.month > m_month; });
    const int b = int(begin - rows.begin());
    const int e = int(end - rows.begin());
    // A non-empty range is in view when it overlaps rows first..last. An empty one counts when its
    // place lies from first to last + 1, the place just below the last visible row included.
    const bool inView = b < e ? b <= last && e > first : b >= first && b <= last + 1;
    if (inView) return;
    // Scrolled past it: the nearest month in view.
    m_month = e <= first ? rows[std::size_t(first)].month : rows[std::size_t(last)].month;
    m_calendar->Refresh();
}

void CDayBar::ScrollToToday() {
    // ShowMonth reloads only on a change of year, so this reload re-reads the store even when
    // today is in the displayed year.
    ReloadYear();
    const QDate today = Today();
    ShowMonth(today.year(), today.month(), today.day());
}

void CDayBar::OnEntryChanged(int year, int month, int day) {
    // The index covers the displayed year only; changes in other years are ignored.
    if (year != m_year) return;
    CDiaryStore& store = m_context.Store();
    const CDateKey key = CDateKey::Day(year, month, day);
    CEntryRecord entry;
    // A save that removed the entry, a delete or a move: the whole year again.
    if (!store.IsOpen() || store.ReadEntry(key, &entry) == 0) {
        ReloadYear();
        return;
    }
    // The sidebar line is built only when the setting is 1; a missing plain text gives an empty
    // body.
    const QString body = m_context.Settings().etcTextInSidebar == 1
                             ? CYearIndex::SidebarLine(store.ReadPlainText(key).value_or(QString()))
                             : QString();
    // When UpdateRow reports false, a full reload rebuilds the index instead.
    if (!m_index.UpdateRow(year, month, day, entry.title, body, entry.colours)) {
        ReloadYear();
        return;
    }
    m_dayList->Refresh();
    m_calendar->Refresh();
}

// ---- Commands ------------------------------------------------------------------------------

std::optional<std::uint32_t> CDayBar::NeighbourPicture(int year, int month, int day, std::uint32_t number,
                                                      bool next) const {
    // Neighbours are known only for the indexed year.
    if (year != m_year) return std::nullopt;
    return m_index.NeighbourPicture(month, day, number, next);
}

// Any attachment change in the displayed year rebuilds the whole index.
void CDayBar::OnAttachmentsChanged(int year, int month, int day) {
    if (year != m_year) return;
    ReloadYear();
}

QString CDayBar::ExportAttachment(int year, int month, int day, std::uint32_t number) {
    return AttachmentWork::ExtractForProgram(m_context, CDateKey::Day(year, month, day), number);
}

// The day, month-note and year-note variants of a command share one branch; the date alone tells
// them apart. Attachment commands do nothing without an attachment number.
void CDayBar::RunDateCommand(int command, int year, int month, int day, std::optional<std::uint32_t> attachment) {
    switch (command) {
    case CmdId::OpenWithApp:
        if (attachment) {
            // The file is listed for the clean-up at exit whether or not it opens.
            const QString path = ExportAttachment(year, month, day, *attachment);
            if (!path.isEmpty())
                (void)CShellOpen::OpenFile(path, this, [this](const QString& text) { m_context.Ui().ShowSystemError(text); });
        }
        break;
    case CmdId::CopyAttachment:
        if (attachment) CopyAttachment(year, month, day, *attachment);
        break;
    case CmdId::CopyPictureLink:
        if (attachment) CopyAttachmentLink(year, month, day, *attachment);
        break;
    case CmdId::RotateRight:
    case CmdId::RotateLeft:
    case CmdId::Rotate180:
        if (attachment && !ReadOnly()) {
            // Right is 1 turn, left -1 and 180° 2. The emitted signal reaches
            // OnAttachmentsChanged, which reloads the index.
            const int turns = command == CmdId::RotateRight ? 1 : command == CmdId::RotateLeft ? -1 : 2;
            if (AttachmentWork::RotateStoredPicture(m_context, CDateKey::Day(year, month, day), *attachment, turns))
                emit m_events.attachmentsChanged(year, month, day);
        }
        break;
    case CmdId::OpenDay:
    case CmdId::DayListOpen:
    case CmdId::OpenMonthNote:
    case CmdId::OpenYearNote:
        OpenDiary(year, month, day, true);
        break;
    case CmdId::DeleteEntry:
    case CmdId::DeleteMonthNote:
    case CmdId::DeleteYearNote:
        m_context.DeleteEntry(year, month, day);
        break;
    case CmdId::CopyDiaryLink:
    case CmdId::CopyMonthNoteLink:
    case CmdId::CopyYearNoteLink:
        CopyDiaryLink(year, month, day);
        break;
    case CmdId::TitleColour:
        ChooseColours(year, month, day);
        break;
    case CmdId::MoveToToday:
        ScrollToToday();
        break;
    case CmdId::MoveToThisMonth: {
        const QDate today = Today();
        ShowMonth(today.year(), today.month(), today.day());
        break;
    }
    case CmdId::ChooseYearMonth:
        // The chosen month's first row at the top of the list.
        if (const auto chosen = m_context.Dialogs().SpecifyYearMonth(m_year, m_month, m_context.Ui(), this)) {
            ShowYear(chosen->year);
            if (chosen->year == m_year) SetDisplayedMonth(chosen->month);
        }
        break;
    case CmdId::Exit:
        (void)m_router.RunCommand(CmdId::Exit);
        break;
    case CmdId::AttachStickyNote:
    case CmdId::AttachMonthStickyNote:
    case CmdId::AttachYearStickyNote:
        AttachStickyNote(year, month, day);
        break;
    case CmdId::RemoveStickyNote:
    case CmdId::RemoveMonthStickyNote:
    case CmdId::RemoveYearStickyNote:
        // A read-only store leaves the sticky note and the index as they are.
        if (ReadOnly()) break;
        (void)m_context.RemoveStickyNote(year, month, day);
        ReloadYear();
        break;
    default:
        // Styles are the inclusive range StyleNone..Style10; other unknown commands do nothing.
        if (command >= CmdId::StyleNone && command <= CmdId::Style10) ApplyStyle(command, year, month, day);
        // Attachment commands belong to their own windows, not built here.
        break;
    }
}

void CDayBar::AttachStickyNote(int year, int month, int day) {
    if (ReadOnly()) return;
    if (m_context.HasStickyNote(year, month, day)) {
        // The message follows the date's kind: a day gives the entry text, day 0 with a month the
        // month note's, both 0 the year note's.
        const int text = day != 0 ? StrId::EntryHasStickyNote : month != 0 ? StrId::MonthNoteHasStickyNote : StrId::YearNoteHasStickyNote;
        m_context.Ui().ShowMessage(text, {}, EIcon::Warning);
        return;
    }
    m_context.CreateStickyNote(year, month, day);
    ReloadYear();
}

void CDayBar::CopyDiaryLink(int year, int month, int day) {
    QGuiApplication::clipboard()->setText(BodyEdits::DiaryLink(year, month, day));
}

void CDayBar::CopyAttachment(int year, int month, int day, std::uint32_t number) {
    // The store has said why when the attachment could not be written out.
    const QString path = ExportAttachment(year, month, day, number);
    // An empty path leaves the clipboard untouched.
    if (path.isEmpty()) return;
    // The clipboard gets the file's path along with the date key and attachment number it came
    // from.
    QGuiApplication::clipboard()->setMimeData(
        CAttachmentClipboard::MakeData({path}, CAttachmentClipboard::SCopied{CDateKey::Day(year, month, day), {number}}));
}

void CDayBar::CopyAttachmentLink(int year, int month, int day, std::uint32_t number) {
    CAttachmentHeader header;
    // An attachment deleted since the menu opened leaves the clipboard as it was.
    if (m_context.Store().FindAttachment(CDateKey::Day(year, month, day), number, &header, true) == 0) return;
    QGuiApplication::clipboard()->setText(
        BodyEdits::AttachmentLink(year, month, day, number, PictureNames::IsAttachmentPicture(header.name)));
}

void CDayBar::ChooseColours(int year, int month, int day) {
    if (ReadOnly()) return;
    CDiaryStore& store = m_context.Store();
    const CDateKey key = CDateKey::Day(year, month, day);
    // The dialog starts from the date's stored colours and the current blink phase; the connection
    // below keeps its sample blinking while it is modal and ends when the dialog is destroyed.
    CColorSettingDlg dialog(CStringTable::Text(StrId::Sample), TitleStyles::ColoursForDialog(store, key, m_context.Settings()),
                            m_context.BlinkPhase(), this);
    connect(&m_events, &CShellEvents::blinkPhaseChanged, &dialog, &CColorSettingDlg::SetBlinkPhase);
    if (dialog.exec() == QDialog::Accepted) {
        // A failed write warns, reloads and returns before any colour-change signal is sent.
        if (!TitleStyles::WriteDialogColours(store, key, dialog.Colours())) {
            m_context.Ui().ShowMessage(StrId::DiskWriteFailed, {}, EIcon::Warning);
            ReloadYear();
            return;
        }
        AfterColourChange(year, month, day);
    }
    // Reached after both an accepted and a cancelled dialog.
    ReloadYear();
}

void CDayBar::ApplyStyle(int command, int year, int month, int day) {
    if (ReadOnly()) return;
    // A failed write changes nothing and says nothing.
    if (TitleStyles::ApplyStyle(m_context.Store(), CDateKey::Day(year, month, day), command))
        AfterColourChange(year, month, day);
    ReloadYear();
}

void CDayBar::AfterColourChange(int year, int month, int day) {
    // An open window of the date takes the colours from the store.
    emit m_events.entryColoursChanged(year, month, day);
}

void CDayBar::WireCommands() {
    CCommandTable& commands = m_router.Commands();
    // The frame's rules disable these while the sidebar is hidden; the bar adds its state.
    auto layer = [&commands](int command, std::function<void()> handler, std::function<void(QAction&)> state) {
        const CCommandTable::FUpdate prior = commands.UpdateRule(command);
        commands.SetHandler(command, std::move(handler));
        commands.SetUpdate(command, [prior, state = std::move(state)](QAction& a) {
            state(a);
            if (prior) prior(a);
        });
    };
    layer(CmdId::ToggleSidebarWide, [this]() { ToggleOpen(); },
          [this](QAction& a) {
              QString text = CStringTable::Text(IsOpenWide() ? StrId::CloseSidebarWide : StrId::OpenSidebarWide);
              // The string table's text holds a literal backslash-t, which becomes a real tab, the
              // separator QAction uses before a shortcut.
              a.setText(text.replace(QStringLiteral("\\t"), QStringLiteral("\t")));
          });
    WireNavigation();
    // Adds the two filter commands, checkable, with their check marks read from the settings.
    for (const bool pictures : {false, true}) {
        layer(pictures ? CmdId::FilterPictureDays : CmdId::FilterEntryDays, [this, pictures]() { ToggleFilter(pictures); },
              [this, pictures](QAction& a) {
                  a.setCheckable(true);
                  const CAppSettings& s = m_context.Settings();
                  a.setChecked((pictures ? s.dayBarPictureOnly : s.dayBarExistOnly) == 1);
              });
    }
}

void CDayBar::WireNavigation() {
    // The calendar's arrows, the commands of the month and year popups and the sidebar's own
    // year commands, by number, with the limits of the diary's years as their state.
    const auto notFirstYear = [this](QAction& a) { a.setEnabled(m_year > kFirstYear); };
    const auto notLastYear = [this](QAction& a) { a.setEnabled(m_year < kLastYear); };
    const auto notFirstMonth = [this](QAction& a) { a.setEnabled(m_year > kFirstYear || m_month > 1); };
    const auto notLastMonth = [this](QAction& a) { a.setEnabled(m_year < kLastYear || m_month < 12); };
    const std::pair<int, std::function<void(QAction&)>> commands[] = {
        {CmdId::CalendarPreviousYear, notFirstYear}, {CmdId::MoveToPreviousYear, notFirstYear},
        {CmdId::SidebarPreviousYear, notFirstYear},  {CmdId::CalendarNextYear, notLastYear},
        {CmdId::MoveToNextYear, notLastYear},        {CmdId::SidebarNextYear, notLastYear},
        {CmdId::CalendarPreviousMonth, notFirstMonth}, {CmdId::MoveToPreviousMonth, notFirstMonth},
        {CmdId::CalendarNextMonth, notLastMonth},    {CmdId::MoveToNextMonth, notLastMonth},
        {CmdId::MoveToThisYear, {}},                 {CmdId::ThisYear, {}},
        {CmdId::MoveToThisMonth, {}},                {CmdId::ThisMonth, {}},
        {CmdId::ChooseYearMonth, {}},
    };
    // Each command is routed by number to the calendar's RunCommand, with the listed state.
    for (const auto& [command, state] : commands)
        m_router.Wire(command, [this, command = command]() { (void)m_calendar->RunCommand(command); }, state);
    for (int month = 1; month <= 12; ++month) {
        // The twelve month commands are consecutive: March is kFirstMonthCommand + 2.
        const int command = MonthYearMenus::kFirstMonthCommand + month - 1;
        m_router.Wire(command, [this, command]() { (void)m_calendar->RunCommand(command); });
    }
}

// The bar counts as open wide when the strip is at least the scaled open width.
bool CDayBar::IsOpenWide() const { return Strip().width() >= S(kOpenWidth); }

void CDayBar::SetWidth(int width) {
    // The scaled, clamped width is what the settings keep.
    width = std::clamp(width, S(kNarrowWidth), S(kMaxWidth));
    Strip().setFixedWidth(width);
    m_context.Settings().dayBarWidth = width;
}

// Toggles between the scaled narrow and open widths.
void CDayBar::ToggleOpen() { SetWidth(IsOpenWide() ? S(kNarrowWidth) : S(kOpenWidth)); }

void CDayBar::ToggleFilter(bool picturesOnly) {
    CAppSettings& s = m_context.Settings();
    int& flag = picturesOnly ? s.dayBarPictureOnly : s.dayBarExistOnly;
    // Any value but 1 becomes 1, and 1 becomes 0.
    flag = flag == 1 ? 0 : 1;
    // The day in view stays in view where the filter keeps it.
    const int selected = m_dayList->SelectedRow() >= 0 ? m_dayList->SelectedRow() : m_dayList->TopRow();
    const auto& rows = m_index.Rows();
    const std::optional<std::pair<int, int>> keep =
        selected >= 0 && selected < int(rows.size()) ? std::optional(std::pair(rows[selected].month, rows[selected].day))
                                                     : std::nullopt;
    ReloadYear();
    if (keep) ShowMonth(m_year, keep->first, keep->second);
}

void CDayBar::ToggleCalendar() {
    CAppSettings& s = m_context.Settings();
    // A calendar hidden by a narrow bar counts as not shown, so the toggle turns the setting on;
    // Layout still hides the calendar until the bar is wide enough.
    const bool shown = s.dayBarCalenderDisp == 1 && width() >= S(kCalendarMinWidth);
    s.dayBarCalenderDisp = shown ? 0 : 1;
    Layout();
    ScrollToToday();
}

// ---- Layout and mouse ----------------------------------------------------------------------

void CDayBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

// Lays out from the top: the button row, the calendar when set and wide enough, then the list when
// enough height is left.
void CDayBar::Layout() {
    const int w = width();
    const int h = height();
    const int grip = S(kEdgeGrip);
    const bool left = m_context.Settings().dayBarLeft == 1;
    // Keep the inner edge free for the resize grip.
    const int x0 = left ? 0 : grip;
    const int inner = std::max(0, w - grip);

    m_buttonRow->setGeometry(x0, 0, inner, S(kButtonRowHeight));
    const int bh = S(kButtonRowHeight) - S(4);
    // Buttons are at least 36 units wide, or square when the row is taller than that.
    const int bw = std::max(S(36), bh);
    int x = S(2);
    m_today->setGeometry(x, S(2), bw, bh);
    x += bw + S(2);
    // The yesterday button shows only from kYesterdayMinWidth on; the toggle button takes the room
    // between the last left button and the close button.
    const bool yesterday = w >= S(kYesterdayMinWidth);
    m_yesterday->setVisible(yesterday);
    if (yesterday) {
        m_yesterday->setGeometry(x, S(2), bw, bh);
        x += bw + S(2);
    }
    m_calendarToggle->setGeometry(x, S(2), std::max(0, inner - x - bh - S(4)), bh);
    m_close->setGeometry(inner - bh - S(2), S(2), bh, bh);

    int y = S(kButtonRowHeight);
    const bool calendar = m_context.Settings().dayBarCalenderDisp == 1 && w >= S(kCalendarMinWidth);
    // The toggle's check mark follows whether the calendar is really shown.
    m_calendarToggle->setChecked(calendar);
    m_calendar->setVisible(calendar);
    if (calendar) {
        m_calendar->setGeometry(x0, y, inner, S(kCalendarHeight));
        y += S(kCalendarHeight);
    }
    // Below kListMinHeight the list, its scroll bar and both month buttons are hidden together.
    const bool list = h - y >= S(kListMinHeight);
    QScrollBar* bar = m_dayList->ScrollBar();
    for (QWidget* w : std::initializer_list<QWidget*>{m_dayList, bar, m_monthUp, m_monthDown})
        if (w) w->setVisible(list);
    if (list) {
        // The list, and at its side the scroll bar between the two month buttons.
        const int side = bar ? bar->sizeHint().width() : S(17);
        m_dayList->setGeometry(x0, y, std::max(0, inner - side), h - y);
        m_monthUp->setGeometry(x0 + inner - side, y, side, side);
        m_monthDown->setGeometry(x0 + inner - side, h - side, side, side);
        if (bar) bar->setGeometry(x0 + inner - side, y + side, side, std::max(0, h - y - 2 * side));
        // Today's row is placed once the list first has a height to place it in.
        if (!m_placedToday && m_dayList->height() >= m_dayList->RowHeight()) {
            m_placedToday = true;
            const QDate today = Today();
            if (today.year() == m_year) ShowMonth(today.year(), today.month(), today.day());
        }
    }
}

void CDayBar::paintEvent(QPaintEvent*) {
    // The bar's background follows the colour scheme of the display settings.
    QPainter p(this);
    p.fillRect(rect(), CBarScheme::ForStyle(m_context.Settings().styleColor).Base());
}

bool CDayBar::OnInnerEdge(const QPoint& pos) const {
    const bool left = m_context.Settings().dayBarLeft == 1;
    // The grip is on the right edge when the bar is docked left, on the left edge otherwise.
    return left ? pos.x() >= width() - S(kEdgeGrip) : pos.x() < S(kEdgeGrip);
}

void CDayBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Only a left press starts a drag: a resize at the inner edge, otherwise a move.
    m_drag = OnInnerEdge(event->position().toPoint()) ? EDrag::kResize : EDrag::kMove;
}

void CDayBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_drag == EDrag::kNone) {
        // Without a drag the cursor only hints at the grip.
        setCursor(OnInnerEdge(pos) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    if (m_drag == EDrag::kResize) {
        const bool left = m_context.Settings().dayBarLeft == 1;
        // Width is measured from the outer edge: pos.x() when docked left, width() − pos.x() when
        // docked right; SetWidth clamps it.
        SetWidth(left ? pos.x() : width() - pos.x());
        return;
    }
    // A drag outside the bar docks it on the half of the main window it crosses into.
    if (rect().contains(pos)) return;
    const QWidget* mainWindow = window();
    const QPoint inFrame = mainWindow->mapFromGlobal(event->globalPosition().toPoint());
    const bool toLeft = inFrame.x() < mainWindow->width() / 2;
    if (toLeft != (m_context.Settings().dayBarLeft == 1)) {
        m_context.Settings().dayBarLeft = toLeft ? 1 : 0;
        m_context.PlaceSideBar(toLeft);
        Layout();
    }
}

void CDayBar::mouseReleaseEvent(QMouseEvent*) {
    // Keeps at least the narrow width after a resize; any drag ends here.
    if (m_drag == EDrag::kResize) SetWidth(std::max(width(), S(kNarrowWidth)));
    m_drag = EDrag::kNone;
}

void CDayBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Taking the focus saves the modified diaries.
    SaveModifiedDiaries();
}

bool CDayBar::eventFilter(QObject* watched, QEvent* event) {
    // Modified diaries are saved whenever the calendar takes the focus.
    if (event->type() == QEvent::FocusIn) SaveModifiedDiaries();
    return QWidget::eventFilter(watched, event);
}
