/*
 * The program's main window. The constructor places it from the saved settings, builds the command
 * and format bars, the sidebar strip and the MDI area, and starts the blink, bar-refresh and
 * tab-click timers. Diary windows live in the MDI area and are opened through an opener the
 * application sets later. The menus are rebuilt whenever the active window switches between diary
 * and no diary. Closing saves and closes every diary and writes the placement back to the
 * settings. Pictures are shown in a lazily made viewer or handed to an external program, depending
 * on a setting.
 */
#include "shell/frame/mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandtable.h"
#include "shell/bars/cmdbar.h"
#include "shell/bars/editbar.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/dialogcontrols.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mdiclient.h"
#include "shell/common/menubuilder.h"
#include "shell/common/shellevents.h"
#include "core/state/recentlist.h"
#include "core/calendar/datecaption.h"
#include "core/calendar/calendar.h"
#include "core/pictures/dibimage.h"
#include "core/pictures/picturefiles.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"
#include "shell/common/attachmentwork.h"
#include "shell/common/diarycontext.h"
#include "shell/common/shellopen.h"
#include "shell/diary/picviewerwnd.h"
#include "shell/sidebar/daybar.h"
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

namespace {
// The frame's menus: without and with an active diary window.
constexpr int kMenuNoDiary = 128;
constexpr int kMenuDiary = 129;

// A bar of the frame whose content its own widget provides; until then an empty strip of
// the bar's size, so that the layout is already the final one.
QWidget* MakeBar(QWidget* parent, int id) {
    auto* bar = new QWidget(parent);
    SetControlId(bar, id);
    // A filled background makes the empty strip paint solid until its content widget is added.
    bar->setAutoFillBackground(true);
    return bar;
}
}  // namespace

CMainFrame::CMainFrame(CLumivaneApp& app, QWidget* parent)
    : QMainWindow(parent),
      m_app(app),
      m_router(std::make_unique<CCommandRouter>([this]() { return ActiveDiary(); }, [this]() { return ReadOnly(); })),
      m_commands(&m_router->Commands()) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("ルミヴェイン"));
    const CAppSettings& s = m_app.Settings();
    // Width and height come from the saved edges, clamped to at least 1. For example, left 300 and
    // right 100 give a width of 1 instead of a negative one.
    setGeometry(s.windowPosLeft, s.windowPosTop, std::max(1, s.windowPosRight - s.windowPosLeft),
                std::max(1, s.windowPosBottom - s.windowPosTop));

    // Seeds the day-change check that the blink timer runs. The last-specified date starts out as
    // this logical today.
    m_rememberedToday = CCalendar::LogicalToday(s.etcTodayRange, m_app.Now());
    m_lastSpecified = {m_rememberedToday.year(), m_rememberedToday.month(), m_rememberedToday.day()};

    // The bars and the MDI area must exist before the commands are wired and before the subwindow
    // connection below uses m_mdi.
    BuildLayout();
    m_commands->AttachTo(this);
    WireCommands();
    // Only the menus' titles: their items are made by CompleteMenus, which start-up calls
    // once the window has painted.
    CMenuBuilder::BuildTitles(menuBar(), kMenuNoDiary);
    StartTimers();
    // Switching the MDI subwindow picks the menu for diary or no diary and refreshes the command
    // states.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { OnSubWindowActivated(); });
    // A change of the display resolution changes every scaled size from then on.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this]() {
            // The application's dpi is re-read first, because the MDI area's new scale is taken
            // from it.
            m_app.RefreshScreenMetrics();
            m_mdi->SetScale(m_app.Dpi());
        });
}

CMainFrame::~CMainFrame() {
    // The note windows are children of the frame and go with it.
    m_notes.clear();
    m_blinkTimer.stop();
    m_barTimer.stop();
    m_tabClickTimer.stop();
}

// Scales a size by the application's current dpi through CAppSettings::Scaled, so it follows
// resolution changes.
int CMainFrame::Scaled(int size) const { return CAppSettings::Scaled(size, m_app.Dpi()); }

void CMainFrame::BuildLayout() {
    // The status bar exists but is never shown.
    auto* status = new QStatusBar(this);
    // The status bar is created and given its id, but it stays hidden.
    SetControlId(status, kStatusBarId);
    setStatusBar(status);
    status->hide();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const CAppSettings& s = m_app.Settings();
    m_commandBar = new CCmdBar(*m_router, s.styleColor, m_app.Dpi(), central);
    SetControlId(m_commandBar, kCommandBarId);
    // Both bars get a fixed height scaled to the dpi at build time.
    m_commandBar->setFixedHeight(Scaled(kCommandBarHeight));
    m_formatBar = new CEditBar(m_app.Settings(), *m_router, m_app.Dpi(), central);
    SetControlId(m_formatBar, kFormatBarId);
    m_formatBar->setFixedHeight(Scaled(kFormatBarHeight));
    column->addWidget(m_commandBar);
    column->addWidget(m_formatBar);

    m_middle = new QWidget(central);
    auto* row = new QHBoxLayout(m_middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sideBar = MakeBar(m_middle, kSideBarId);
    // The saved sidebar width is raised to the dpi's minimum when it is smaller.
    m_sideBar->setFixedWidth(std::max(m_app.Settings().dayBarWidth, CAppSettings::MinDayBarWidth(m_app.Dpi())));
    m_mdi = new CMDIClient(m_middle);
    m_mdi->SetScale(m_app.Dpi());
    m_mdi->SetBackColor(m_app.Settings().mainWindowBackColor);
    // Stretch 1 gives the middle row all the height left under the two bars.
    column->addWidget(m_middle, 1);
    setCentralWidget(central);
    // Only the value 1 puts the sidebar on the left; any other value puts it on the right.
    PlaceSideBar(m_app.Settings().dayBarLeft == 1);
}

void CMainFrame::PlaceSideBar(bool left) {
    auto* row = static_cast<QHBoxLayout*>(m_middle->layout());
    // Both widgets are taken out first, so re-adding them leaves each in the row once, in the new
    // order. The MDI area's stretch of 1 takes the width that the fixed-width sidebar leaves.
    row->removeWidget(m_sideBar);
    row->removeWidget(m_mdi);
    if (left) {
        row->addWidget(m_sideBar);
        row->addWidget(m_mdi, 1);
    } else {
        row->addWidget(m_mdi, 1);
        row->addWidget(m_sideBar);
    }
}

void CMainFrame::BuildMenus(int menuId) {
    // Asking for the menu already built does nothing, so moving between two diary windows keeps
    // the same menu bar.
    if (menuId == m_menuId) return;
    m_menuId = menuId;
    menuBar()->clear();
    CMenuBuilder::Build(menuBar(), menuId, *m_commands);
    // Each rebuild hooks PrepareMenus to the new menus, so every menu is refreshed just before it
    // opens.
    CMenuBuilder::OnAnyMenuAboutToShow(menuBar(), [this]() { PrepareMenus(); });
    if (m_app.PlainTextMode()) CMenuBuilder::RemoveFormatBarItem(menuBar());
}

// Chooses the diary menu only when the current MDI subwindow is a diary window.
void CMainFrame::CompleteMenus() { BuildMenus(ActiveDiary() ? kMenuDiary : kMenuNoDiary); }

void CMainFrame::PrepareMenus() {
    // The recently-opened submenu is rebuilt from the settings' list each time a menu opens, so
    // entries added since then appear.
    if (QMenu* recent = CMenuBuilder::RecentSubmenu(menuBar(), m_menuId)) {
        std::vector<std::pair<int, QString>> items;
        for (const auto& item : CRecentList::MenuItems(m_app.Settings().etcRecentDiary))
            items.emplace_back(item.command, item.caption);
        CMenuBuilder::RebuildRecentSubmenu(recent, items, *m_commands);
    }
    if (m_app.PlainTextMode()) CMenuBuilder::RemoveFormatBarItem(menuBar());
    UpdateCommandStates();
}

void CMainFrame::OnSubWindowActivated() {
    CompleteMenus();
    UpdateCommandStates();
}

void CMainFrame::StartTimers() {
    // The interval is at least 1 ms, so a setting of 0 gives a 1 ms interval.
    m_blinkTimer.setInterval(std::max(1, m_app.Settings().titleColBlinkInterval));
    connect(&m_blinkTimer, &QTimer::timeout, this, &CMainFrame::OnBlinkTimer);
    m_blinkTimer.start();

    m_barTimer.setInterval(kBarRefreshMs);
    connect(&m_barTimer, &QTimer::timeout, this, &CMainFrame::RefreshBarStates);
    m_barTimer.start();

    m_tabClickTimer.setSingleShot(true);
    m_tabClickTimer.setInterval(kTabClickMs);
    // The single-shot timeout sets the flag, so TabClickClosed is true once kTabClickMs have
    // passed since the last StartTabClickTimer.
    connect(&m_tabClickTimer, &QTimer::timeout, this, [this]() { m_tabClickClosed = true; });
}

// Re-reads the interval after the setting changed; start() also restarts the running count.
void CMainFrame::RestartBlinkTimer() {
    m_blinkTimer.setInterval(std::max(1, m_app.Settings().titleColBlinkInterval));
    m_blinkTimer.start();
}

void CMainFrame::OnBlinkTimer() {
    // The phase flips on each tick. Listeners, sticky notes and every diary header then redraw
    // with it.
    m_blinkPhase = !m_blinkPhase;
    emit m_app.Events().blinkPhaseChanged(m_blinkPhase);
    BlinkStickyNotes();
    for (CDiaryFrameBase* diary : DiaryWindows()) diary->RepaintHeader();
    // The logical day is checked on every blink tick, so a change is noticed within one interval.
    // The sidebar repaints and logicalDayChanged is emitted only when the day differs from the
    // remembered one.
    const QDate today = CCalendar::LogicalToday(m_app.Settings().etcTodayRange, m_app.Now());
    if (today != m_rememberedToday) {
        m_rememberedToday = today;
        if (m_sideBar) m_sideBar->update();
        emit m_app.Events().logicalDayChanged(today);
    }
}

void CMainFrame::StartTabClickTimer() {
    // The flag is cleared before the timer starts, so a timeout left over from an earlier start
    // cannot count for this one.
    m_tabClickClosed = false;
    m_tabClickTimer.start();
}

void CMainFrame::SetDiaryOpener(FOpenDiary opener) {
    m_openDiary = std::move(opener);
    // Command states are refreshed because commands that open diaries can work from now on.
    UpdateCommandStates();
}

bool CMainFrame::OpenDiary(int year, int month, int day, bool pin) {
    if (!m_openDiary) return false;
    return m_openDiary(year, month, day, pin);
}

// A year of 0 means no previous diary, as PreviousDiary reads it.
void CMainFrame::SetPreviousDiary(int year, int month, int day) {
    m_previousYear = year;
    m_previousMonth = month;
    m_previousDay = day;
}

std::optional<QDate> CMainFrame::PreviousDiary() const {
    if (m_previousYear == 0) return std::nullopt;
    // Month and day are raised to at least 1, so month 0 and day 0 give the first day of that
    // year's first month.
    return QDate(m_previousYear, std::max(1, m_previousMonth), std::max(1, m_previousDay));
}

QString CMainFrame::TabCaption(int year, int month, int day) const {
    // A tab whose date has a note is captioned with the note's text.
    return CTabList::TabCaption(year, month, day, m_app.Settings().tabWeekday == 1, StickyNoteText(year, month, day));
}

void CMainFrame::RecomputeTabCaptions() {
    // Captions are measured with the frame's font and fitted with the dpi. Afterwards the frame
    // and every diary header repaint to show them.
    const QFontMetrics metrics(font());
    m_app.Tabs().RecomputeTabCaptions(
        [this](const STab& tab) { return TabCaption(tab.year, tab.month, tab.day); },
        [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, m_app.Dpi());
    update();
    for (CDiaryFrameBase* diary : DiaryWindows()) diary->RepaintHeader();
}

void CMainFrame::AddRecentEntry(const QString& caption) {
    // Changes only the settings' list; PrepareMenus reads it the next time a menu opens.
    CRecentList::AddRecentEntry(m_app.Settings().etcRecentDiary, caption);
}

QList<CDiaryFrameBase*> CMainFrame::DiaryWindows() const {
    QList<CDiaryFrameBase*> diaries;
    // Only subwindows that are diary windows are listed; any other subwindow is skipped.
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* diary = qobject_cast<CDiaryFrameBase*>(w)) diaries.append(diary);
    return diaries;
}

CDiaryFrameBase* CMainFrame::ActiveDiary() const {
    // The current window stays the active diary while another program has the focus.
    return qobject_cast<CDiaryFrameBase*>(m_mdi->currentSubWindow());
}

bool CMainFrame::CloseAllDiaries() {
    // m_closingAll is true only while this loop runs.
    m_closingAll = true;
    bool all = true;
    for (CDiaryFrameBase* diary : DiaryWindows()) {
        // A window whose text could not be saved stays open with its text.
        if (!m_doNotSave && diary->IsModified() && !diary->SaveDiary()) {
            all = false;
            break;
        }
        if (!diary->CloseDiary()) {
            all = false;
            break;
        }
    }
    m_closingAll = false;
    return all;
}

// Unlike CloseAllDiaries, this ignores m_doNotSave and goes on past failures. It answers false if
// any window could not be saved or closed.
bool CMainFrame::CloseOtherDiaries(int year, int month, int day) {
    bool all = true;
    CDiaryFrameBase* kept = nullptr;
    for (CDiaryFrameBase* diary : DiaryWindows()) {
        if (diary->Year() == year && diary->Month() == month && diary->Day() == day) {
            // Every window of the given date is skipped; the header of the last one found is
            // repainted after the loop.
            kept = diary;
            continue;
        }
        if (diary->IsModified() && !diary->SaveDiary()) {
            all = false;
            continue;
        }
        if (!diary->CloseDiary()) all = false;
    }
    if (kept) kept->RepaintHeader();
    return all;
}

void CMainFrame::SetBarVisible(int command, bool visible) {
    CAppSettings& s = m_app.Settings();
    // Each bar's visibility is mirrored into the settings as 1 or 0. An unknown command changes
    // nothing and skips the state refresh.
    switch (command) {
    case CmdId::ToggleToolBar:
        m_commandBar->setVisible(visible);
        s.toolBarVisible = visible ? 1 : 0;
        break;
    case CmdId::ToggleFormatBar:
        m_formatBar->setVisible(visible);
        s.editBarVisible = visible ? 1 : 0;
        break;
    case CmdId::ToggleSidebar:
        m_sideBar->setVisible(visible);
        s.dayBarVisible = visible ? 1 : 0;
        break;
    default:
        return;
    }
    UpdateCommandStates();
}

bool CMainFrame::IsBarVisible(int command) const {
    switch (command) {
    // isHidden answers for the bar itself, so a bar that is set shown counts as visible even while
    // the frame is hidden or minimised.
    case CmdId::ToggleToolBar: return !m_commandBar->isHidden();
    case CmdId::ToggleFormatBar: return !m_formatBar->isHidden();
    case CmdId::ToggleSidebar: return !m_sideBar->isHidden();
    default: return false;
    }
}

void CMainFrame::RaiseFromSecondCopy() {
    // A minimised window is restored first, so raising and activating it has a visible effect.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void CMainFrame::ApplyStartupShowState() {
    // Applied once per run. A state string other than the three known ones leaves the window as
    // setGeometry placed it.
    if (m_showStateApplied) return;
    m_showStateApplied = true;
    const QString state = m_app.Settings().windowPosWinStat;
    if (state == QLatin1String("MINIMIZE")) showMinimized();
    else if (state == QLatin1String("MAXIMIZE")) showMaximized();
    else if (state == QLatin1String("NORMAL")) showNormal();
}

void CMainFrame::RecordPlacement() {
    CAppSettings& s = m_app.Settings();
    // A minimised window reports its normal geometry. Right and bottom are written as left plus
    // width and top plus height, which the constructor's right minus left turns back into the same
    // size.
    const QRect rect = isMinimized() ? normalGeometry() : geometry();
    s.windowPosLeft = rect.left();
    s.windowPosTop = rect.top();
    s.windowPosRight = rect.left() + rect.width();
    s.windowPosBottom = rect.top() + rect.height();
    s.windowPosWinStat = isMaximized()   ? QStringLiteral("MAXIMIZE")
                         : isMinimized() ? QStringLiteral("MINIMIZE")
                                         : QStringLiteral("NORMAL");
    // The sidebar's current width is saved here and clamped to the minimum again at the next
    // start.
    s.dayBarWidth = m_sideBar->width();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Temporary files are removed even when a diary then refuses and the close is cancelled.
    RemoveTemporaryFiles();
    // If any diary cannot be saved or closed, the window stays open and its placement is not
    // recorded.
    if (!CloseAllDiaries()) {
        event->ignore();
        return;
    }
    RecordPlacement();
    event->accept();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Maximised or minimised: the notes hide; back to normal: they show where they were.
        LayoutStickyNotes();
        update();
    }
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    LayoutStickyNotes();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutStickyNotes();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    LayoutStickyNotes();
}

void CMainFrame::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    LayoutStickyNotes();
}

void CMainFrame::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // firstPainted is emitted only for the first paint of the frame's life.
    if (!m_firstPaintSeen) {
        m_firstPaintSeen = true;
        emit firstPainted();
    }
}

// ---- The picture viewer ------------------------------------------------------------------

std::unique_ptr<CDibImage> CMainFrame::LoadPicture(int year, int month, int day, std::uint32_t number) {
    CDiaryStore& store = m_app.Store();
    if (!store.IsOpen()) return nullptr;
    CAttachmentHeader header;
    // A position of 0 means the store has no attachment of that number on that day.
    const std::uint64_t pos = store.FindAttachment(CDateKey::Day(year, month, day), number, &header, true);
    if (pos == 0) return nullptr;
    const auto bytes = store.ReadAttachmentData(pos);
    if (!bytes) return nullptr;
    auto picture = std::make_unique<CDibImage>();
    // A picture that fails to decode is treated like a missing one, and the caller gets null.
    if (!picture->SetPicture(*bytes, header.name, header.rotation)) return nullptr;
    return picture;
}

void CMainFrame::OpenAttachment(int year, int month, int day, std::uint32_t number) {
    CDiaryStore& store = m_app.Store();
    if (!store.IsOpen()) return;
    const CDateKey key = CDateKey::Day(year, month, day);
    CAttachmentHeader header;
    if (store.FindAttachment(key, number, &header, true) == 0) return;
    // The internal viewer is used only when it is not disabled and the name is a picture that can
    // be shown. If loading it fails, the code falls through to the external program below.
    if (m_app.Settings().etcNoUseInternalPicViewer != 1 && PictureFiles::IsPictureName(header.name) &&
        PictureFiles::CanShowPicture(header.name)) {
        if (auto picture = LoadPicture(year, month, day, number)) {
            ShowPictureInViewer(year, month, day, number, std::move(picture));
            return;
        }
    }
    // A name without an extension has no program to open it.
    if (!header.name.contains(u'.')) return;
    OpenWithProgram(key, number);
}

void CMainFrame::OpenWithProgram(const CDateKey& key, std::uint32_t number) {
    CDiaryContext& context = m_app.Context();
    // The attachment is extracted to a file first; an empty path means extraction failed, and
    // nothing is opened.
    const QString path = AttachmentWork::ExtractForProgram(context, key, number);
    if (path.isEmpty()) return;
    // When the openWithProgram hook is set, it receives the path instead of the shell's open.
    // Without it, errors are shown through the UI port.
    if (openWithProgram) {
        openWithProgram(path);
        return;
    }
    (void)CShellOpen::OpenFile(path, this, [&context](const QString& text) { context.Ui().ShowSystemError(text); });
}

void CMainFrame::ShowPicture(int year, int month, int day, std::uint32_t number) {
    // With the internal viewer disabled, the picture goes straight to an external program, without
    // the extension check that OpenAttachment makes.
    if (m_app.Settings().etcNoUseInternalPicViewer == 1) {
        OpenWithProgram(CDateKey::Day(year, month, day), number);
        return;
    }
    auto picture = LoadPicture(year, month, day, number);
    if (!picture) return;
    ShowPictureInViewer(year, month, day, number, std::move(picture));
}

void CMainFrame::ShowPictureInViewer(int year, int month, int day, std::uint32_t number,
                                     std::unique_ptr<CDibImage> picture) {
    // The viewer is made once, as a child of the frame, and its callbacks reach back into this
    // frame.
    if (!m_viewer) {
        m_viewer = new CPicViewerWnd(this);
        m_viewer->loadPicture = [this](int y, int m, int d, std::uint32_t n) { return LoadPicture(y, m, d, n); };
        m_viewer->neighbour = [this](int y, int m, int d, std::uint32_t n, bool next) -> std::optional<std::uint32_t> {
            // The neighbouring picture is found through the sidebar's day bar; without that bar
            // the viewer gets no neighbour.
            auto* bar = m_sideBar ? m_sideBar->findChild<CDayBar*>() : nullptr;
            if (!bar) return std::nullopt;
            return bar->NeighbourPicture(y, m, d, n, next);
        };
        m_viewer->rotatePicture = [this](int y, int m, int d, std::uint32_t n, int turns) {
            // The rotation is written to the store, and attachmentsChanged is emitted only when
            // that write worked.
            if (AttachmentWork::RotateStoredPicture(m_app.Context(), CDateKey::Day(y, m, d), n, turns))
                emit m_app.Events().attachmentsChanged(y, m, d);
        };
        m_viewer->copyPicture = [this](int y, int m, int d, std::uint32_t n) {
            const QString path = AttachmentWork::ExtractForProgram(m_app.Context(), CDateKey::Day(y, m, d), n);
            if (path.isEmpty()) return;
            // The clipboard gets the extracted file's URL rather than image data; setMimeData
            // hands ownership of the object to the clipboard.
            auto* mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(path)});
            QGuiApplication::clipboard()->setMimeData(mime);
        };
    }
    // An open picture is closed first, so the viewer shows one picture at a time.
    if (m_viewer->IsOpen()) m_viewer->ClosePicture();
    // The last argument is true only when the setting equals 1.
    m_viewer->Open(year, month, day, number, std::move(picture), m_app.Settings().etcPicAlwaysMaxDisp == 1);
}
