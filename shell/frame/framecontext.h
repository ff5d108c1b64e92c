// CFrameContext: the diary context of the running program, on the application object and
// its main frame.
//
// It answers the windows' questions from the application object (store, settings, tabs, UI
// port, dialogs, clock, dpi, read-only and plain-text state, wait cursor, temporary folder
// and files) and hands their requests to the main frame (opening and listing diary windows,
// tab captions, the recently-opened list, saving and closing, the tab-click window, the
// blink phase, the sidebar's side) or to the diary documents (deleting an entry). It owns
// nothing; the application object makes it with the main frame and drops it after the frame.
//
// Contract on failure: as CDiaryContext; deleting an entry before the diary documents exist
// does nothing.
#pragma once

#include "shell/common/diarycontext.h"

class CLumivaneApp;
class CMainFrame;

class CFrameContext final : public CDiaryContext {
public:
    CFrameContext(CLumivaneApp& app, CMainFrame& frame);

    CDiaryStore& Store() override;
    CAppSettings& Settings() override;
    CTabList& Tabs() override;
    CUiPort& Ui() override;
    CShellDialogs& Dialogs() override;
    QDateTime Now() const override;
    int Dpi() const override;
    bool IsReadOnlyStore() const override;
    bool PlainTextMode() const override;
    void SetWaitCursor(bool on) override;
    QString TemporaryFolder() const override;
    QStringList& TemporaryFiles() override;

    QMdiArea& DiaryArea() override;
    QList<CDiaryFrameBase*> DiaryWindows() const override;
    CDiaryFrameBase* ActiveDiary() const override;
    bool OpenDiary(int year, int month, int day, bool pin) override;
    void SetPreviousDiary(int year, int month, int day) override;
    void RecomputeTabCaptions() override;
    void AddRecentEntry(const QString& caption) override;
    bool SaveModifiedDiaries() override;
    bool CloseOtherDiaries(int year, int month, int day) override;
    void DeleteEntry(int year, int month, int day) override;
    bool DoNotSave() const override;
    bool BlinkPhase() const override;
    void StartTabClickTimer() override;
    bool TabClickClosed() const override;
    void PlaceSideBar(bool left) override;
    bool HasStickyNote(int year, int month, int day) const override;
    void CreateStickyNote(int year, int month, int day) override;
    bool RemoveStickyNote(int year, int month, int day) override;
    void ShowPicture(int year, int month, int day, std::uint32_t number) override;

private:
    CLumivaneApp& m_app;
    CMainFrame& m_frame;
};
