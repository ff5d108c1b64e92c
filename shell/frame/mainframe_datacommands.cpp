// The main frame's data commands: the data location, backup, copy, handing the diary over
// to or from another computer, and compaction. Each closes the store for its work and opens
// it again at its end, whatever the outcome, unless the program ends.
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandtable.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/shellevents.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/dialogs/shelldialogs.h"
#include "shell/sidebar/daybar.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/maintenance/exportdiary.h"
#include "core/maintenance/importdiary.h"
#include "core/store/filecopy.h"
#include "core/maintenance/mergestore.h"
#include "core/store/storekey.h"
#include "core/maintenance/storemaintenance.h"
#include "core/store/uiport.h"

namespace {

using EAnswer = CUiPort::EAnswer;
using EIcon = CUiPort::EIcon;

}  // namespace

// Sets m_doNotSave before closing the main window. It is used where the store has gone or its data
// has been replaced.
void CMainFrame::ExitProgram() {
    m_doNotSave = true;
    close();
}

// Succeeds when the store is already open or reopens at the startup path, and emits storeOpened in
// both cases so listeners read it afresh.
bool CMainFrame::ReopenStore() {
    CDiaryStore& store = m_app.Store();
    if (store.IsOpen() || store.OpenStore(m_app.Startup().StorePath()) == CDiaryStore::kOpened) {
        emit m_app.Events().storeOpened();
        return true;
    }
    // Without its store the program cannot go on; nothing is left unsaved at this point.
    m_app.Ui().ShowMessage(StrId::StoreInvalid, {}, EIcon::Warning);
    // After a false return the program is closing, so callers return without touching the store.
    ExitProgram();
    return false;
}

// Unmodified diaries are skipped, and the first failed save stops the loop with false.
bool CMainFrame::SaveModifiedDiaries() {
    for (CDiaryFrameBase* diary : DiaryWindows())
        if (diary->IsModified() && !diary->SaveDiary()) return false;
    return true;
}

// The settings change only after all diaries close. The new data is then opened, and the program
// exits if that fails.
void CMainFrame::SwitchDataLocation(int locationDefault, const QString& location) {
    // Until the diaries are saved and closed the program stays where it is, and so do the
    // settings, which the next start follows.
    if (!CloseAllDiaries()) return;
    CAppSettings& s = m_app.Settings();
    s.fileLocationDefault = locationDefault;
    s.fileLocation = location;
    if (!m_app.OpenDataAtStartup()) ExitProgram();
}

void CMainFrame::OnDataSettings() {
    CAppSettings& s = m_app.Settings();
    const int oldDefault = s.fileLocationDefault;
    const QString oldLocation = s.fileLocation;
    // ChooseDataLocation writes its choice straight into the settings and returns false on cancel.
    if (!m_app.Startup().ChooseDataLocation(false)) return;
    // The dialog took over everything it shows; the new location waits for the switch.
    const int newDefault = s.fileLocationDefault;
    const QString newLocation = s.fileLocation;
    // The old values go back so that a refused switch leaves the settings as they were.
    s.fileLocationDefault = oldDefault;
    s.fileLocation = oldLocation;
    SwitchDataLocation(newDefault, newLocation);
}

void CMainFrame::OnSwitchDataLocation() {
    const CAppSettings& s = m_app.Settings();
    // Switching flips fileLocationDefault between 0 and 1 and keeps the same fileLocation. For
    // example, 0 becomes 1, and a nonzero value becomes 0 only when a location is stored; with an
    // empty location nothing happens.
    if (s.fileLocationDefault != 0 && s.fileLocation.isEmpty()) return;
    const QString location = s.fileLocation;
    m_app.SetWaitCursor(true);
    SwitchDataLocation(s.fileLocationDefault != 0 ? 0 : 1, location);
    m_app.SetWaitCursor(false);
}

void CMainFrame::OnBackup() {
    if (!CloseAllDiaries()) return;
    CUiPort& ui = m_app.Ui();
    if (ui.AskYesNo(StrId::AskBackup, {}, false) != EAnswer::Yes) return;
    bool done = false;
    {
        // The input method stays off until after the store has reopened.
        const CInputMethodOff imeOff(this);
        m_app.Store().CloseStore();
        // The backup runs on the closed store, and the store is reopened whether or not it
        // succeeded.
        done = m_app.Startup().RunBackup(true);
        if (!ReopenStore()) return;
    }
    if (done) ui.ShowMessage(StrId::BackupDone, {}, EIcon::Information);
}

void CMainFrame::OnCopyStore() {
    // Only the store closes: the windows stay, with everything typed in them saved first.
    if (!SaveModifiedDiaries()) return;
    CUiPort& ui = m_app.Ui();
    CDiaryStore& store = m_app.Store();
    const QString source = m_app.Startup().StorePath();
    // The store stays closed through the folder dialog and the copy, and it is reopened on every
    // later path.
    store.CloseStore();
    bool done = false;
    const QString folder =
        m_app.Dialogs().BrowseFolder(m_app.Startup().DataFolder(), CStringTable::Text(StrId::SelectCopyTarget), this);
    if (!folder.isEmpty()) {
        // The copy keeps the store's own file name inside the chosen folder.
        const QString target = QDir(folder).filePath(QString::fromLatin1(CStartupSequence::kStoreFileName));
        // The user is asked only when the target exists. Declining leaves done false, so
        // CopyFailed is shown.
        const bool overwrite = !QFileInfo::exists(target) || ui.AskYesNo(StrId::AskOverwriteData, {}, false) == EAnswer::Yes;
        if (overwrite)
            done = CFileCopy::CopyFile(m_app.FileSystem(), source, target, ui, StrId::Copying) ==
                   CFileCopy::EResult::Copied;
        if (done)
            ui.ShowMessage(StrId::CopyDone, {}, EIcon::Information);
        else
            ui.ShowMessage(StrId::CopyFailed, {}, EIcon::Warning);
    }
    (void)ReopenStore();
}

// Unlike a plain copy, handing over closes every diary before the medium prompt.
void CMainFrame::OnHandOver() {
    if (!CloseAllDiaries()) return;
    if (m_app.Ui().AskYesNo(StrId::PrepareMedium, {}, false) != EAnswer::Yes) return;
    OnCopyStore();
}

void CMainFrame::OnTakeOver() {
    CUiPort& ui = m_app.Ui();
    // The medium prompt comes before any diary closes.
    if (ui.AskYesNo(StrId::InsertMedium, {}, false) != EAnswer::Yes) return;
    if (!CloseAllDiaries()) return;
    CDiaryStore& store = m_app.Store();
    store.CloseStore();
    const QString folder =
        m_app.Dialogs().BrowseFolder(m_app.Startup().DataFolder(), CStringTable::Text(StrId::SelectCopySource), this);
    // The store reopens right after the folder choice, because the merge works on the open store.
    // A cancelled choice returns with the store open again.
    if (!ReopenStore() || folder.isEmpty()) return;
    // A successful takeover ends the program.
    if (CMergeStore::RunMerge(store, folder, false, EMergeMode::Takeover, ui)) {
        ui.ShowMessage(StrId::TakeoverDone, {}, EIcon::Information);
        ExitProgram();
        return;
    }
    // After a failed merge the store is still open, so the ReopenStore below only emits
    // storeOpened again.
    ui.ShowMessage(StrId::MergeFailed, {}, EIcon::Warning);
    (void)ReopenStore();
}

void CMainFrame::OnCompact() {
    if (!CloseAllDiaries()) return;
    CUiPort& ui = m_app.Ui();
    if (ui.AskYesNo(StrId::AskCompact, {}, false) != EAnswer::Yes) return;
    m_app.SetWaitCursor(true);
    m_app.Store().CloseStore();
    // Compaction works on the closed store file and is given the application's store key.
    const EMaintenanceResult result = CStoreMaintenance::CompactStore(m_app.Startup().StorePath(), ui,
                                                                      &m_app.FileSystem(), CStoreKey::Application());
    // The store reopens before the cursor resets. Results other than Done or Failed show no
    // message.
    const bool reopened = ReopenStore();
    m_app.SetWaitCursor(false);
    if (!reopened) return;
    if (result == EMaintenanceResult::Done) ui.ShowMessage(StrId::CompactDone, {}, EIcon::Information);
    else if (result == EMaintenanceResult::Failed) ui.ShowMessage(StrId::CompactFailed, {}, EIcon::Warning);
}

void CMainFrame::OnExport() {
    if (!CloseAllDiaries()) return;
    // Export and import run on the open store once all diaries are closed, and their results are
    // ignored.
    const auto options = m_app.Dialogs().Export(m_app.Settings(), m_app.Ui(), this);
    if (!options) return;
    (void)CExportDiary::RunExport(m_app.Store(), *options);
}

void CMainFrame::OnImport() {
    if (!CloseAllDiaries()) return;
    const auto options = m_app.Dialogs().Import(m_app.Settings(), this);
    if (!options) return;
    (void)CImportDiary::RunImport(m_app.Store(), *options);
}

void CMainFrame::OnMerge() {
    if (!CloseAllDiaries()) return;
    CUiPort& ui = m_app.Ui();
    const auto choice = m_app.Dialogs().Merge(m_app.Settings(), ui, this);
    if (!choice) return;
    // The merge runs on the open store, so the ReopenStore that follows normally only emits
    // storeOpened again.
    const bool done = CMergeStore::RunMerge(m_app.Store(), choice->folder, choice->deleteFromSource,
                                            EMergeMode::Merge, ui);
    if (!ReopenStore()) return;
    if (done) ui.ShowMessage(StrId::MergeDone, {}, EIcon::Information);
    else ui.ShowMessage(StrId::MergeFailed, {}, EIcon::Warning);
}

void CMainFrame::OnMigrateOldVersion() {
    if (!CloseAllDiaries()) return;
    // The input method stays off for the whole migration, including the reopen.
    const CInputMethodOff imeOff(this);
    const auto folder =
        m_app.Dialogs().ConvertOld(m_app.Settings(), m_app.ProgramFolder(), m_app.Ui(), this);
    if (!folder) return;
    // Passing true writes the migrated notes back after they are loaded.
    if (m_app.MigrateOldData(*folder)) {
        // The sticky notes of the migrated data, written back in the current layout.
        LoadStickyNotes(true);
    }
    (void)ReopenStore();
}

void CMainFrame::OnManageAttachments() {
    // A read-only store refuses the manager before any diary closes.
    if (ReadOnly() || !CloseAllDiaries()) return;
    // A row opens as in the picture pane (a picture in the viewer, which takes input above
    // the manager); dragging out goes through the sidebar's extraction into the temporary
    // folder.
    SAttachmentActions actions;
    actions.open = [this](const CDateKey& key, std::uint32_t number) {
        OpenAttachment(key.year(), key.month(), key.day(), number);
    };
    // The QPointer makes the extract action return an empty string if the day bar is destroyed
    // while the dialog is open. Without a sidebar or day bar, no extract action is set.
    if (QPointer<CDayBar> bar = m_sideBar ? m_sideBar->findChild<CDayBar*>() : nullptr) {
        actions.extract = [bar](const CDateKey& key, std::uint32_t number) {
            return bar ? bar->ExportAttachment(key.year(), key.month(), key.day(), number) : QString();
        };
    }
    CUiPort& ui = m_app.Ui();
    // A false return from the dialog skips compaction.
    if (!m_app.Dialogs().ManageAttachments(m_app.Store(), ui, ReadOnly(), actions, this)) return;
    // The freed records are squeezed out; the sidebar reads the store afresh when it reopens.
    m_app.SetWaitCursor(true);
    m_app.Store().CloseStore();
    // Compaction uses the same path and key as OnCompact.
    const EMaintenanceResult result = CStoreMaintenance::CompactStore(m_app.Startup().StorePath(), ui,
                                                                      &m_app.FileSystem(), CStoreKey::Application());
    const bool reopened = ReopenStore();
    m_app.SetWaitCursor(false);
    // Only a failure is reported here.
    if (reopened && result == EMaintenanceResult::Failed) ui.ShowMessage(StrId::CompactFailed, {}, EIcon::Warning);
}

void CMainFrame::RemoveTemporaryFiles() {
    // The app's list is edited in place.
    QStringList& files = m_app.TemporaryFiles();
    if (files.isEmpty()) return;
    // The list is replaced by the names RemoveTemporaryFiles returns, and the callback lets the
    // user decide on retrying each file.
    files = CStoreMaintenance::RemoveTemporaryFiles(files, m_app.FileSystem(), [this](const QString& name) {
        return m_app.Dialogs().RetryTemporaryFile(name, this);
    });
}

void CMainFrame::WireDataCommands() {
    // The data commands get no update rules here.
    Wire(CmdId::Export, [this]() { OnExport(); });
    Wire(CmdId::Import, [this]() { OnImport(); });
    Wire(CmdId::Merge, [this]() { OnMerge(); });
    Wire(CmdId::MigrateOldVersion, [this]() { OnMigrateOldVersion(); });
    Wire(CmdId::DataSettings, [this]() { OnDataSettings(); });
    Wire(CmdId::SwitchDataLocation, [this]() { OnSwitchDataLocation(); });
    Wire(CmdId::Backup, [this]() { OnBackup(); });
    Wire(CmdId::CopyStore, [this]() { OnCopyStore(); });
    Wire(CmdId::HandOver, [this]() { OnHandOver(); });
    Wire(CmdId::TakeOver, [this]() { OnTakeOver(); });
    Wire(CmdId::Compact, [this]() { OnCompact(); });
    Wire(CmdId::ManageAttachments, [this]() { OnManageAttachments(); });
}
