// CMainFrame: the main window — bars, client area, menus, command routing, timers, placement.
//
// It lays out the command bar and the format bar at the top, the sidebar at the left or
// right edge and the client area with the diary windows; builds menu 128 (no diary window)
// or 129 (a diary window active) with the recently-opened submenu rebuilt on every opening;
// owns the command router that takes every command number to its handler and update rule
// (commands whose work is not wired yet are present and disabled); runs the blink, bar
// refresh and tab-click timers and announces the blink phase and the logical day through the
// application's events; keeps the tab captions and the recently-opened list; owns the
// sticky-note windows (at most 100, in list order), places them against its own rectangle
// after every move, resize and state change and passes them the blink phase; takes over the
// display settings; records its placement when it closes.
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
#include "core/calendar/stickynotelayout.h"
#include "core/resources/controlids.h"
#include "shell/bars/cmdbar.h"
#include "shell/bars/editbar.h"
#include "shell/common/commandrouter.h"
#include "shell/sidebar/tagwnd.h"

class CCommandTable;
class CDiaryFrameBase;
class CLumivaneApp;
class CMDIClient;
class QAction;
class QMenu;
struct SAppearance;

class CDibImage;
class CPicViewerWnd;

class CMainFrame : public QMainWindow, public CTagWndHost {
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
    // The menu shown (0 while the bar has only the titles the frame is made with).
    int MenuId() const { return m_menuId; }
    // Fills the menu bar: the menu without or with a diary window, as the active window says.
    void CompleteMenus();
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
    CCmdBar* CommandBar() const { return m_commandBar; }
    CEditBar* FormatBar() const { return m_formatBar; }
    // Timer 2: the bars' buttons and boxes from the active diary window's body editor.
    void RefreshBarStates();
    // Hands the format bar's faces and sizes to the active body editor, and the clipboard
    // commands to the format bar's box while it has the focus (after the diary documents
    // wired theirs).
    void WireFormatBar();
    QWidget* SideBar() const { return m_sideBar; }
    void SetBarVisible(int command, bool visible);
    bool IsBarVisible(int command) const;
    // Puts the sidebar at the left (true) or right edge.
    void PlaceSideBar(bool left);
    // A stored picture in the picture viewer (an open viewer closes first), or with its
    // program when ETC/NOUSE_INTERNAL_PICVIEWER is 1.
    void ShowPicture(int year, int month, int day, std::uint32_t number);
    // Opens a stored attachment as the picture pane does: a picture that decodes in the
    // viewer (unless ETC/NOUSE_INTERNAL_PICVIEWER is 1), anything else with its program
    // through the temporary folder; a name without an extension is not opened.
    void OpenAttachment(int year, int month, int day, std::uint32_t number);
    // The stored picture decoded upright with its rotation; nullptr when it cannot be.
    std::unique_ptr<CDibImage> LoadPicture(int year, int month, int day, std::uint32_t number);
    CPicViewerWnd* PictureViewer() const { return m_viewer; }
    // How a file written for another program is opened (CShellOpen by default).
    std::function<void(const QString& path)> openWithProgram;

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

    // ---- Sticky notes ----------------------------------------------------------------------
    // Whether the window system shows window opacity (X11 with a compositing manager, the
    // desktop systems); without it TAG/TRANSPARENT is forced to 0 at start-up.
    static bool TranslucentWindowsAvailable();
    // The note-write warning is shown once per process; tests forget that it was shown.
    static void ForgetNoteWriteFailure();
    // Whether the notes may be translucent: none until the application, at start-up, sets what
    // TranslucentWindowsAvailable found.
    void SetTranslucency(bool available) { m_translucency = available; }
    bool Translucency() const { return m_translucency; }
    // A note window of the date, or a note record of it beyond the window list.
    bool HasStickyNote(int year, int month, int day) const;
    CTagWnd* StickyNote(int year, int month, int day) const;
    // The note windows in list order.
    const std::vector<CTagWnd*>& StickyNotes() const { return m_notes; }
    std::optional<QString> StickyNoteText(int year, int month, int day) const;
    // A new note from the entry's title (or the date) and the defaults; message 144 when
    // 100 notes exist. Laid out, saved, tab captions recomputed.
    bool CreateStickyNote(int year, int month, int day);
    // Deletes the note record, closes the window and closes the gap in the list; false (with
    // a message) when the record could not be deleted.
    [[nodiscard]] bool RemoveStickyNote(int year, int month, int day);
    // A note window for every note record of the store, in store order (the first 100); with
    // `writeBack` each is saved again.
    void LoadStickyNotes(bool writeBack);
    void CloseStickyNotes();
    void LayoutStickyNotes();
    // Gives every note its opacity under the TAG settings.
    void ApplyNoteOpacity();

    // ---- Display settings ------------------------------------------------------------------
    void OnAppearanceSettings();
    // Stores the values and makes every window follow them.
    void ApplyAppearance(const SAppearance& chosen);

    // CTagWndHost
    CStickyNoteLayout::SEdges NoteReference() const override;
    bool NotesReadOnly() const override;
    int NoteDpi() const override;
    void SaveNote(CTagWnd& note) override;
    void LayoutNotes() override;
    void NoteCommand(CTagWnd& note, int command) override;

    // A second copy asked for this window: restore it when minimised and bring it forward.
    void RaiseFromSecondCopy();
    // Applies WINSTAT once the window is shown for the first time.
    void ApplyStartupShowState();

signals:
    void firstPainted();
    // After every RefreshBarStates.
    void refreshBarStates();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The attachment written into the temporary folder and handed to its program.
    void OpenWithProgram(const CDateKey& key, std::uint32_t number);
    // The decoded picture in the one viewer (an open viewer closes first).
    void ShowPictureInViewer(int year, int month, int day, std::uint32_t number, std::unique_ptr<CDibImage> picture);

    CTagWnd* AddNoteWindow(const CDateKey& key, const CStickyNoteRecord& record);
    void TakeOverNote(CTagWnd& note, const CStickyNoteRecord& record);
    void EditStickyNote(CTagWnd& note);
    void BlinkStickyNotes();
    void WireStickyNoteCommands();
    void EditWeatherChoices(QWidget* parent);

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
    void OnManageAttachments();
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
    CCmdBar* m_commandBar = nullptr;
    CEditBar* m_formatBar = nullptr;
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
    std::vector<CTagWnd*> m_notes;
    bool m_translucency = false;
};
