// The main frame's command wiring: which handler and update rule each command number has.
#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandtable.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/helppage.h"
#include "shell/common/webpages.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/mdiclient.h"
#include "shell/dialogs/aboutdlg.h"
#include "shell/dialogs/shelldialogs.h"
#include "buildsettings.h"
#include "core/calendar/datecaption.h"
#include "core/resources/stringtable.h"
#include "core/calendar/calendar.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"

namespace {

// Offered through the frame but never available: window arrangement and window commands.
constexpr int kAlwaysDisabled[] = {CmdId::WindowArrange, CmdId::WindowCascade, CmdId::WindowTile, CmdId::SysMinimise, CmdId::SysMaximise, CmdId::SysRestore};

// Keys of the accelerator table that are swallowed without any effect.
constexpr int kIgnoredKeys[] = {CmdId::KeyEscape, CmdId::KeyAltShiftR, CmdId::KeyCtrlL, CmdId::HelpFinder, CmdId::KeyAltShiftD};

}  // namespace

// Registers the ignored keys and the always-disabled commands first, then hands each group of
// commands to its own wiring method.
void CMainFrame::WireCommands() {
    for (int command : kIgnoredKeys) m_commands->SetIgnored(command);
    for (int command : kAlwaysDisabled)
        m_commands->SetUpdate(command, [](QAction& a) { a.setEnabled(false); });
    WireNavigation();
    WireViewCommands();
    WireSettingsCommands();
    WireHelpCommands();
    WireDataCommands();
    WireStickyNoteCommands();
}

// The frame's bars, settings dialogs and sticky notes use this to gate every change to the store.
bool CMainFrame::ReadOnly() const { return m_app.IsReadOnlyStore(); }

// ---- Navigation ----------------------------------------------------------------------------

void CMainFrame::OpenLogicalDay(int offsetDays) {
    // Today is taken as CCalendar derives it from etcTodayRange and the app's clock, not as the
    // plain calendar date. An offset of -1 then gives the day before that logical today.
    const QDate today = CCalendar::LogicalToday(m_app.Settings().etcTodayRange, m_app.Now());
    const QDate date = CCalendar::AddDays(today, offsetDays);
    // The wait cursor is switched off again whatever OpenDiary returns, because its result is
    // discarded.
    m_app.SetWaitCursor(true);
    (void)OpenDiary(date.year(), date.month(), date.day(), true);
    m_app.SetWaitCursor(false);
}

void CMainFrame::OpenFirstOrLast(bool first) {
    // Stops a nested call while an open started here is still running.
    if (m_navigating) return;
    m_navigating = true;
    const CDiaryStore& store = m_app.Store();
    // Searching forward from 0-1-1 finds the earliest record, and searching backward from
    // 9999-12-31 finds the latest. A position of 0 means the store has none.
    const std::uint64_t pos = first ? store.NextRecordByDate(CDateKey::Day(0, 1, 1))
                                    : store.PreviousRecordByDate(CDateKey::Day(9999, 12, 31));
    if (pos != 0) {
        // A position the index cannot resolve opens nothing.
        if (const SIndexEntry* entry = store.Index().At(pos))
            (void)OpenDiary(entry->key.year(), entry->key.month(), entry->key.day(), false);
    }
    // The flag is cleared only after OpenDiary has returned.
    m_navigating = false;
}

void CMainFrame::OpenRecent(int slot) {
    // Slots 1 to 8 map to indices 0 to 7. An empty caption marks an unused slot, which does
    // nothing.
    const QString caption = m_app.Settings().etcRecentDiary[std::size_t(slot - 1)];
    if (caption.isEmpty()) return;
    // The stored caption text is parsed back into a year, month and day.
    const CDateCaption::SDate date = CDateCaption::Parse(caption);
    (void)OpenDiary(date.year, date.month, date.day, true);
}

void CMainFrame::OnOpenByDate() {
    // The dialog starts at the last accepted date. An empty optional means it was cancelled, and
    // only an accepted date is remembered.
    const auto date = m_app.Dialogs().SpecifyDate(m_lastSpecified, m_app.Ui(), this);
    if (!date) return;
    m_lastSpecified = *date;
    (void)OpenDiary(date->year, date->month, date->day, true);
}

void CMainFrame::WireNavigation() {
    // Shared update rule: enabled only while a diary opener is present.
    auto needsOpener = [this](QAction& a) { a.setEnabled(HasDiaryOpener()); };

    Wire(CmdId::OpenToday, [this]() { OpenLogicalDay(0); }, needsOpener);
    Wire(CmdId::OpenYesterday, [this]() { OpenLogicalDay(-1); }, needsOpener);

    // Without a diary window: the earliest or latest entry of the store. With one, the
    // document moves to its neighbour (it takes these commands over when it is active).
    Wire(CmdId::OpenByDate, [this]() { OnOpenByDate(); }, needsOpener);
    Wire(CmdId::NextEntry, [this]() { OpenFirstOrLast(true); }, needsOpener);
    Wire(CmdId::PreviousEntry, [this]() { OpenFirstOrLast(false); }, needsOpener);

    Wire(
        CmdId::GoBack,
        [this]() {
            // A previous year of 0 means no earlier date has been recorded, so there is nothing to
            // go back to.
            if (m_navigating || m_previousYear == 0) return;
            m_navigating = true;
            (void)OpenDiary(m_previousYear, m_previousMonth, m_previousDay, false);
            m_navigating = false;
        },
        needsOpener);

    // The command numbers are assumed consecutive: slot 1 is Recent1 and slot 8 is Recent1 + 7.
    for (int slot = 1; slot <= 8; ++slot)
        Wire(
            CmdId::Recent1 - 1 + slot, [this, slot]() { OpenRecent(slot); },
            [this, slot](QAction& a) {
                // Each recent slot is enabled only when an opener exists and its slot holds a
                // caption.
                a.setEnabled(HasDiaryOpener() && !m_app.Settings().etcRecentDiary[std::size_t(slot - 1)].isEmpty());
            });

    // The window cycling commands get no update rule of their own here.
    Wire(CmdId::NextWindow, [this]() { m_mdi->activateNextSubWindow(); });
    Wire(CmdId::PreviousWindow, [this]() { m_mdi->activatePreviousSubWindow(); });
}

// ---- Bars ----------------------------------------------------------------------------------

void CMainFrame::WireViewCommands() {
    // Each toggle flips its bar, and its update rule mirrors the bar's visibility as the check
    // mark.
    for (int command : {CmdId::ToggleToolBar, CmdId::ToggleSidebar, CmdId::ToggleFormatBar}) {
        Wire(
            command, [this, command]() { SetBarVisible(command, !IsBarVisible(command)); },
            [this, command](QAction& a) {
                // The checkable flag is set again on each refresh, which keeps the check mark
                // meaningful.
                a.setCheckable(true);
                a.setChecked(IsBarVisible(command));
            });
    }
    // The sidebar's filters and wide opening need a visible sidebar.
    for (int command : {CmdId::FilterEntryDays, CmdId::FilterPictureDays, CmdId::ToggleSidebarWide}) {
        // The handler is empty. The rule acts only while the sidebar is hidden, greying and
        // unchecking the item; otherwise the state is left to whatever else sets it.
        Wire(command, {}, [this](QAction& a) {
            if (!IsBarVisible(CmdId::ToggleSidebar)) {
                a.setEnabled(false);
                a.setChecked(false);
            }
        });
    }
}

// ---- Settings ------------------------------------------------------------------------------

void CMainFrame::OnBodyFont() {
    CAppSettings& s = m_app.Settings();
    // A copy made before the dialog lets an unchanged choice be treated like a cancel.
    SBodyFont font = SBodyFont::FromSettings(s);
    const SBodyFont before = font;
    if (!m_app.Dialogs().Font(font, this) || font == before) return;
    // The new font is stored before any window closes.
    font.ToSettings(s);
    // When diary windows are open, the user is told and all of them are closed. A refused close is
    // ignored, so windows may stay open with the new font already stored.
    if (!DiaryWindows().isEmpty()) {
        m_app.Ui().ShowMessage(StrId::FontChangedClosingAll, {}, CUiPort::EIcon::Information);
        (void)CloseAllDiaries();
    }
}

void CMainFrame::OnPasswordChange() {
    CDiaryStore& store = m_app.Store();
    // The dialog receives the current password, and an empty optional means it was cancelled.
    const auto password = m_app.Dialogs().PasswordChange(store.GetPassword(), m_app.Ui(), this);
    if (!password) return;
    // A password the user believes is set but is not would be worse than a message.
    if (!store.SetPassword(*password)) m_app.Ui().ShowMessage(StrId::StoreWriteFailed, {}, CUiPort::EIcon::Warning);
}

void CMainFrame::OnSecuritySettings() {
    CStartupSequence& startup = m_app.Startup();
    // The startup value seeds the dialog. The store is written first, and the startup copy is
    // updated only on success, so the two never disagree.
    const auto withoutEnter = m_app.Dialogs().Security(startup.PasswordWithoutEnter(), this);
    if (!withoutEnter) return;
    if (!m_app.Store().SetPasswordWithoutEnter(*withoutEnter)) {
        m_app.Ui().ShowMessage(StrId::StoreWriteFailed, {}, CUiPort::EIcon::Warning);
        return;
    }
    startup.SetPasswordWithoutEnter(*withoutEnter);
}

void CMainFrame::OnStartSettings() {
    CAppSettings& s = m_app.Settings();
    CDiaryStore& store = m_app.Store();
    CUiPort& ui = m_app.Ui();
    // Gathers app settings and store-wide values into one structure for the dialog.
    CStartSettingDlg::SStartSettings before;
    before.todayOpen = s.etcTodayOpen;
    before.imeEnable = s.etcImeEnable;
    before.todayRange = s.etcTodayRange;
    before.firstFocusTitle = s.etcFirstFocusTitle;
    before.shrinkPictures = store.GetShrinkPictures();
    const std::uint32_t side = store.GetMaxPictureSide();
    // A stored 0 shows the default size. Larger values are capped at 2^30 so they fit an int; for
    // example, 4294967295 is shown as 1073741824.
    before.maxPictureSide = side == 0 ? int(CDiaryStore::kDefaultMaxPictureSide) : int(std::min<std::uint32_t>(side, 1u << 30));
    before.plainTextMode = store.GetPlainTextMode();
    before.sepBeforeLine = s.etcSepBeforeLine;
    before.sepAfterLine = s.etcSepAfterLine;
    before.viewMode = s.etcViewMode;
    before.autoClose = s.etcAutoClose;

    const auto chosen = m_app.Dialogs().StartSettings(before, ui, this);
    if (!chosen) return;
    // The app settings from the dialog are taken over without further checks.
    s.etcTodayOpen = chosen->todayOpen;
    s.etcImeEnable = chosen->imeEnable;
    s.etcTodayRange = chosen->todayRange;
    s.etcFirstFocusTitle = chosen->firstFocusTitle;
    s.etcSepBeforeLine = chosen->sepBeforeLine;
    s.etcSepAfterLine = chosen->sepAfterLine;
    s.etcViewMode = chosen->viewMode;
    s.etcAutoClose = chosen->autoClose;

    // Only the store-wide values are compared, because only they need a store write.
    const bool plainChanged = chosen->plainTextMode != before.plainTextMode;
    const bool picturesChanged =
        chosen->shrinkPictures != before.shrinkPictures || chosen->maxPictureSide != before.maxPictureSide;
    if (!plainChanged && !picturesChanged) return;
    // The store-wide settings live in the store, which takes no write while read-only.
    if (ReadOnly()) {
        ui.ShowMessage(StrId::StoreReadOnly, {}, CUiPort::EIcon::Information);
        return;
    }
    if (plainChanged) {
        if (!store.SetPlainTextMode(chosen->plainTextMode)) {
            ui.ShowMessage(StrId::StoreWriteFailed, {}, CUiPort::EIcon::Warning);
        } else {
            ui.ShowMessage(StrId::RestartNeeded, {}, CUiPort::EIcon::Warning);
            // Leaving plain text mode makes the edit bar visible.
            if (!chosen->plainTextMode) s.editBarVisible = 1;
        }
    }
    if (picturesChanged) {
        // The && short-circuits, so a failed shrink write skips the size write. A negative size is
        // stored as 0.
        const bool written = store.SetShrinkPictures(chosen->shrinkPictures) &&
                             store.SetMaxPictureSide(std::uint32_t(std::max(0, chosen->maxPictureSide)));
        // Startup learns the new picture settings only when both writes succeeded.
        if (written)
            m_app.Startup().SetPictureSettings(chosen->shrinkPictures, chosen->maxPictureSide);
        else
            ui.ShowMessage(StrId::StoreWriteFailed, {}, CUiPort::EIcon::Warning);
    }
}

void CMainFrame::WireSettingsCommands() {
    // These settings commands are wired without any update rule.
    Wire(CmdId::OtherSettings, [this]() { OnStartSettings(); });
    Wire(CmdId::BodyFont, [this]() { OnBodyFont(); });
    Wire(CmdId::ChangePassword, [this]() { OnPasswordChange(); });
    Wire(CmdId::SecuritySettings, [this]() { OnSecuritySettings(); });
    Wire(CmdId::AppearanceSettings, [this]() { OnAppearanceSettings(); });
}

// ---- Help and exit -------------------------------------------------------------------------

void CMainFrame::WireHelpCommands() {
    // HelpIndex and Help open the same page.
    auto openHelp = []() { OpenHelpPage(); };
    m_commands->SetHandler(CmdId::HelpIndex, openHelp);
    m_commands->SetHandler(CmdId::Help, openHelp);
    // Whether the page actually opened is ignored.
    m_commands->SetHandler(CmdId::OfficialSite, []() { (void)CWebPages::Open(CWebPages().ProductPage()); });
    m_commands->SetHandler(CmdId::CheckForUpdates, []() {
        (void)CWebPages::Open(CWebPages().UpdatePage(QString::fromLatin1(BuildSettings::kVersion)));
    });
    m_commands->SetHandler(CmdId::About, [this]() {
        // A modal dialog on the stack, destroyed when the handler returns.
        CAboutDlg about(QString::fromLatin1(BuildSettings::kVersion), CWebPages(), this);
        about.exec();
    });
    // A plain close, without the m_doNotSave flag that ExitProgram sets.
    m_commands->SetHandler(CmdId::Exit, [this]() { close(); });
}
