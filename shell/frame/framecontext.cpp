/*
 * Implements the diary context as one-line forwards. Application-wide state and services (store,
 * settings, tabs, UI port, dialogs, clock, dpi, modes, wait cursor, temporary files) come from the
 * application object. Window, tab, sticky-note and picture work goes to the main frame. Both are
 * held by reference, so the context must not be used once either is gone. Deleting an entry is the
 * only call that goes to a third object, the application's diary documents, and it is checked for
 * their absence.
 */
#include "shell/frame/framecontext.h"

#include "shell/diary/diarydocuments.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/mdiclient.h"

// Only references are kept; nothing is created or owned here.
CFrameContext::CFrameContext(CLumivaneApp& app, CMainFrame& frame) : m_app(app), m_frame(frame) {}

CDiaryStore& CFrameContext::Store() { return m_app.Store(); }
CAppSettings& CFrameContext::Settings() { return m_app.Settings(); }
CTabList& CFrameContext::Tabs() { return m_app.Tabs(); }
CUiPort& CFrameContext::Ui() { return m_app.Ui(); }
CShellDialogs& CFrameContext::Dialogs() { return m_app.Dialogs(); }
// The start-up sequence's clock, which a test can replace with a fixed one.
QDateTime CFrameContext::Now() const { return m_app.Now(); }
int CFrameContext::Dpi() const { return m_app.Dpi(); }
// The application answers from the open store's own flag, or from start-up's state while no store
// is open.
bool CFrameContext::IsReadOnlyStore() const { return m_app.IsReadOnlyStore(); }
bool CFrameContext::PlainTextMode() const { return m_app.PlainTextMode(); }
// The application counts nested calls, so each true needs a matching false.
void CFrameContext::SetWaitCursor(bool on) { m_app.SetWaitCursor(on); }
QString CFrameContext::TemporaryFolder() const { return m_app.TemporaryFolder(); }
QStringList& CFrameContext::TemporaryFiles() { return m_app.TemporaryFiles(); }

// The frame's MDI area, which holds the diary windows.
QMdiArea& CFrameContext::DiaryArea() { return *m_frame.MdiClient(); }
QList<CDiaryFrameBase*> CFrameContext::DiaryWindows() const { return m_frame.DiaryWindows(); }
CDiaryFrameBase* CFrameContext::ActiveDiary() const { return m_frame.ActiveDiary(); }
// Goes through the opener that the application gives the frame; before that is set, this answers
// false.
bool CFrameContext::OpenDiary(int year, int month, int day, bool pin) { return m_frame.OpenDiary(year, month, day, pin); }
void CFrameContext::SetPreviousDiary(int year, int month, int day) { m_frame.SetPreviousDiary(year, month, day); }
void CFrameContext::RecomputeTabCaptions() { m_frame.RecomputeTabCaptions(); }
void CFrameContext::AddRecentEntry(const QString& caption) { m_frame.AddRecentEntry(caption); }
bool CFrameContext::SaveModifiedDiaries() { return m_frame.SaveModifiedDiaries(); }
bool CFrameContext::CloseOtherDiaries(int year, int month, int day) { return m_frame.CloseOtherDiaries(year, month, day); }

void CFrameContext::DeleteEntry(int year, int month, int day) {
    // Documents() stays null until the application has built the diary documents on the frame, so
    // an earlier delete is dropped without a message.
    if (CDiaryDocuments* documents = m_app.Documents()) documents->DeleteEntry(year, month, day);
}

bool CFrameContext::DoNotSave() const { return m_frame.DoNotSave(); }
bool CFrameContext::BlinkPhase() const { return m_frame.BlinkPhase(); }
void CFrameContext::StartTabClickTimer() { m_frame.StartTabClickTimer(); }
bool CFrameContext::TabClickClosed() const { return m_frame.TabClickClosed(); }
void CFrameContext::PlaceSideBar(bool left) { m_frame.PlaceSideBar(left); }

bool CFrameContext::HasStickyNote(int year, int month, int day) const { return m_frame.HasStickyNote(year, month, day); }

void CFrameContext::CreateStickyNote(int year, int month, int day) { m_frame.CreateStickyNote(year, month, day); }

bool CFrameContext::RemoveStickyNote(int year, int month, int day) { return m_frame.RemoveStickyNote(year, month, day); }
void CFrameContext::ShowPicture(int year, int month, int day, std::uint32_t number) {
    m_frame.ShowPicture(year, month, day, number);
}
