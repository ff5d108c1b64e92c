// CDiaryContext: what the windows of the shell need of the application and its main frame.
//
// The diary windows, the sidebar and the diary documents see the application through this
// interface only, never the application object or the main frame themselves: the run's
// shared state (store, settings, tab list, UI port, dialogs, clock, screen dpi, read-only and
// plain-text state, wait cursor, temporary folder and files) and the few services of the
// frame they use (opening a diary, the diary windows and the active one, the previous date,
// tab captions, the recently-opened list, saving or closing diaries, deleting an entry, the
// tab-click window, the blink phase, the sidebar's side, the sticky notes). It owns nothing; what it hands out
// lives as long as the application object. The frame implements it; tests may give their own.
//
// Contract on failure: the calls that can fail say so by their result (OpenDiary,
// SaveModifiedDiaries, CloseOtherDiaries), and any message has been shown by then.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class CAppSettings;
class CDiaryFrameBase;
class CDiaryStore;
class CShellDialogs;
class CTabList;
class CUiPort;
class QMdiArea;

class CDiaryContext {
public:
    virtual ~CDiaryContext() = default;

    // ---- The application's state ------------------------------------------------------

    virtual CDiaryStore& Store() = 0;
    virtual CAppSettings& Settings() = 0;
    // The tabs of the open diary windows.
    virtual CTabList& Tabs() = 0;
    virtual CUiPort& Ui() = 0;
    virtual CShellDialogs& Dialogs() = 0;
    // The application's clock (a fixed one in tests).
    virtual QDateTime Now() const = 0;
    // The screen's vertical logical dots per inch that sizes are scaled by.
    virtual int Dpi() const = 0;
    virtual bool IsReadOnlyStore() const = 0;
    virtual bool PlainTextMode() const = 0;
    // Nested: each `true` is undone by one `false`.
    virtual void SetWaitCursor(bool on) = 0;
    // The private per-run temporary folder, and the files written there for other programs
    // (deleted when the main window closes).
    virtual QString TemporaryFolder() const = 0;
    virtual QStringList& TemporaryFiles() = 0;

    // ---- The main frame's services ----------------------------------------------------

    // The client area the diary windows live in.
    virtual QMdiArea& DiaryArea() = 0;
    virtual QList<CDiaryFrameBase*> DiaryWindows() const = 0;
    // The current diary window (it stays current while another program has the focus).
    virtual CDiaryFrameBase* ActiveDiary() const = 0;
    // Opens or activates the diary of a date (day 0: month note, month 0: year note); `pin`
    // keeps its window. False when no window could be opened.
    virtual bool OpenDiary(int year, int month, int day, bool pin) = 0;
    // The date left when another one was opened (year 0: none), for "back to the previous".
    virtual void SetPreviousDiary(int year, int month, int day) = 0;
    // Recomputes the captions and widths of every tab and repaints the headers.
    virtual void RecomputeTabCaptions() = 0;
    virtual void AddRecentEntry(const QString& caption) = 0;
    // Saves every modified diary window; false at the first one that could not be saved.
    virtual bool SaveModifiedDiaries() = 0;
    // Saves and closes every diary window but the one of the date; false when one stayed.
    [[nodiscard]] virtual bool CloseOtherDiaries(int year, int month, int day) = 0;
    // Asks the delete questions for a date, then deletes its entry and closes its window.
    virtual void DeleteEntry(int year, int month, int day) = 0;
    // The program is ending without saving again.
    virtual bool DoNotSave() const = 0;
    // The blink phase of title colours: false is the "off" phase.
    virtual bool BlinkPhase() const = 0;
    // The tab strip's click window: a second click on a tab while it is open toggles its pin.
    virtual void StartTabClickTimer() = 0;
    virtual bool TabClickClosed() const = 0;
    // Puts the sidebar at the left (true) or right edge of the main window.
    virtual void PlaceSideBar(bool left) = 0;

    // ---- Sticky notes (the main frame's note windows) ---------------------------------

    virtual bool HasStickyNote(int year, int month, int day) const = 0;
    // Makes a note for the date (messages of its own when it cannot).
    virtual void CreateStickyNote(int year, int month, int day) = 0;
    // Deletes the date's note record and closes its window; false when the record could not
    // be deleted (the window stays then).
    [[nodiscard]] virtual bool RemoveStickyNote(int year, int month, int day) = 0;
    // Shows a stored picture in the picture viewer (or, with ETC/NOUSE_INTERNAL_PICVIEWER,
    // with its program); a picture link in the body closes an open viewer first.
    virtual void ShowPicture(int year, int month, int day, std::uint32_t number) = 0;
};
