// CMainFrame: the main window — bars, client area, menus, command routing, timers, placement.
//
// It lays out the command bar and the format bar at the top, the sidebar at the left or
// right edge and the client area with the diary windows; builds menu 128 (no diary window)
// or 129 (a diary window active) with the recently-opened submenu rebuilt on every opening;
// owns the command router that takes every command number to its handler and update rule
// (commands whose work is not wired yet are present and disabled); runs the blink, bar
// refresh and tab-click timers and announces the blink phase and the logical day through the
// application's events; keeps the tab captions and the recently-opened list; records its
// placement when it closes.
//
// Contract on failure: commands show their own messages through the UI port; closing all
// diary windows stops at the first one that cannot be saved and says so by its result.
#pragma once

#include <QDate>
#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/calendar/datecaption.h"
#include "core/resources/controlids.h"
#include "shell/common/commandrouter.h"

class CCommandTable;
class CDiaryFrameBase;
class CLumivaneApp;
class CMDIClient;
class QAction;
class QMenu;

class CDibImage;
class CPicViewerWnd;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Control numbers of the frame's parts.
    static constexpr int kStatusBarId = CtrlId::StatusBar;
    static constexpr int kCommandBarId = CtrlId::CommandBar;
    static constexpr int kFormatBarId = CtrlId::FormatBar;
    static constexpr int kSideBarId = CtrlId::SideBar;
    // Unscaled heights of the two bars at the top.
    static constexpr int kCommandBarHeight = 40;
    static constexpr int kFormatBarHeight = 28;
    static constexpr int kTabClickMs = 500;
    static constexpr int kBarRefreshMs = 100;

    using FOpenDiary = std::function<bool(int year, int month, int day, bool pin)>;

    explicit CMainFrame(CLumivaneApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The command router of the program's commands; the members below forward to it.
    CCommandRouter& Router() { return *m_router; }
    CCommandTable& Commands() { return m_router->Commands(); }
    void Wire(int command, std::function<void()> handler, std::function<void(QAction&)> update = {}) {
        m_router->Wire(command, std::move(handler), std::move(update));
    }
    using FDiaryHandler = CCommandRouter::FDiaryHandler;
    using FDiaryUpdate = CCommandRouter::FDiaryUpdate;
    void WireDiary(int command, FDiaryHandler handler, FDiaryUpdate update = {}) {
        m_router->WireDiary(command, std::move(handler), std::move(update));
    }
    bool RunCommand(int command) { return m_router->RunCommand(command); }
    void UpdateCommandStates() { m_router->UpdateCommandStates(); }
    int MenuId() const { return m_menuId; }
    // Rebuilds the recently-opened submenu and applies the menu-opening rules.
    void PrepareMenus();

    // The application plugs the diary documents' OpenDiary in here; until then the commands
    // that end in it stay disabled.
    void SetDiaryOpener(FOpenDiary opener);
    bool HasDiaryOpener() const { return bool(m_openDiary); }
    bool OpenDiary(int year, int month, int day, bool pin);
    // Set by the documents when another date is opened (year 0 = none).
    void SetPreviousDiary(int year, int month, int day);
    std::optional<QDate> PreviousDiary() const;

    QString TabCaption(int year, int month, int day) const;
    void RecomputeTabCaptions();
    void AddRecentEntry(const QString& caption);
    // Saves and closes every diary window; false (with the rest left open) when one could
    // not be saved.
    [[nodiscard]] bool CloseAllDiaries();
    // Saves every modified diary window; false at the first one that could not be saved.
    bool SaveModifiedDiaries();
    [[nodiscard]] bool CloseOtherDiaries(int year, int month, int day);
    QList<CDiaryFrameBase*> DiaryWindows() const;
    CDiaryFrameBase* ActiveDiary() const;
    bool ClosingAll() const { return m_closingAll; }
    void SetDoNotSave(bool on) { m_doNotSave = on; }
    // The program is ending without saving again.
    bool DoNotSave() const { return m_doNotSave; }

    CMDIClient* MdiClient() const { return m_mdi; }
    QWidget* CommandBar() const { return m_commandBar; }
    QWidget* FormatBar() const { return m_formatBar; }
    QWidget* SideBar() const { return m_sideBar; }
    void SetBarVisible(int command, bool visible);
    bool IsBarVisible(int command) const;
    // Puts the sidebar at the left (true) or right edge.
    void PlaceSideBar(bool left);
    // A stored picture in the picture viewer (an open viewer closes first), or with its
    // program when ETC/NOUSE_INTERNAL_PICVIEWER is 1.
    void ShowPicture(int year, int month, int day, std::uint32_t number);
    // The stored picture decoded upright with its rotation; nullptr when it cannot be.
    std::unique_ptr<CDibImage> LoadPicture(int year, int month, int day, std::uint32_t number);
    CPicViewerWnd* PictureViewer() const { return m_viewer; }

    bool BlinkPhase() const { return m_blinkPhase; }
    QDate RememberedToday() const { return m_rememberedToday; }
    // The last date chosen in the open-by-date dialog (day 0: a month note, month 0: a year note).
    CDateCaption::SDate LastSpecifiedDate() const { return m_lastSpecified; }
    // The tab strip's click window: a second click on a tab while it is open toggles its pin.
    void StartTabClickTimer();
    bool TabClickClosed() const { return m_tabClickClosed; }
    void RestartBlinkTimer();

    // Ends the program without saving again (everything was saved or could not be).
    void ExitProgram();

    // A second copy asked for this window: restore it when minimised and bring it forward.
    void RaiseFromSecondCopy();
    // Applies WINSTAT once the window is shown for the first time.
    void ApplyStartupShowState();

signals:
    void firstPainted();
    void refreshBarStates();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus(int menuId);
    void StartTimers();
    void OnBlinkTimer();
    void OnSubWindowActivated();
    void RecordPlacement();
    int Scaled(int size) const;

    // Command wiring (mainframe_commands.cpp).
    void WireCommands();
    void WireNavigation();
    void WireViewCommands();
    void WireSettingsCommands();
    void WireHelpCommands();
    void WireDataCommands();
    void OnDataSettings();
    void OnSwitchDataLocation();
    void OnBackup();
    void OnCopyStore();
    void OnHandOver();
    void OnTakeOver();
    void OnCompact();
    void OnExport();
    void OnImport();
    void OnMerge();
    void OnMigrateOldVersion();
    // Deletes the temporary files made for other programs, asking about those still in use.
    void RemoveTemporaryFiles();
    // Opens the store again after a data command; when that fails the program ends.
    bool ReopenStore();
    // Closes every diary window, then makes the settings name the new data location
    // (FILE/LOCATION_DEFAULT, FILE/LOCATION) and runs the data start-up again; the program
    // ends when that cannot open any store. A diary that cannot be saved stops the switch
    // before the settings change.
    void SwitchDataLocation(int locationDefault, const QString& location);
    void OnBodyFont();
    void OnOpenByDate();
    void OnStartSettings();
    void OnPasswordChange();
    void OnSecuritySettings();
    void OpenLogicalDay(int offsetDays);
    void OpenFirstOrLast(bool first);
    void OpenRecent(int slot);
    bool ReadOnly() const;

    CLumivaneApp& m_app;
    std::unique_ptr<CCommandRouter> m_router;
    CCommandTable* m_commands = nullptr;  // the router's table, for the frame's own wiring
    CMDIClient* m_mdi = nullptr;
    QWidget* m_commandBar = nullptr;
    QWidget* m_formatBar = nullptr;
    QWidget* m_sideBar = nullptr;
    QWidget* m_middle = nullptr;
    CPicViewerWnd* m_viewer = nullptr;
    int m_menuId = 0;
    FOpenDiary m_openDiary;

    QTimer m_blinkTimer;      // 1
    QTimer m_barTimer;        // 2
    QTimer m_tabClickTimer;   // 3
    bool m_blinkPhase = false;
    bool m_tabClickClosed = true;
    QDate m_rememberedToday;
    CDateCaption::SDate m_lastSpecified;
    int m_previousYear = 0, m_previousMonth = 0, m_previousDay = 0;
    bool m_closingAll = false;
    bool m_doNotSave = false;
    bool m_navigating = false;
    bool m_firstPaintSeen = false;
    bool m_showStateApplied = false;
};
