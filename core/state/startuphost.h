// CStartupHost: what the start-up sequence asks of the windows around it.
//
// The sequence that opens the data at start-up is core code: it decides, the host shows.
// The Qt application implements this with the real dialogs, the main frame's bars and the
// sticky-note windows; tests implement it with scripted answers. Every hook that only
// touches windows has an empty default, so a headless host overrides the two dialogs only.
//
// Contract on failure: none of these report failure except through their answers; a host
// that cannot show a dialog answers Cancel.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CAppSettings;
class CUnfinishedCopy;

class CStartupHost {
public:
    // What the password prompt ended with (nothing at all is Cancel).
    struct SPasswordAnswer {
        QString text;                // what was typed
        bool noComparison = false;   // the data-settings button switched to a store without password
    };
    // The data-settings button of the prompt: runs the switch to another data location and
    // gives that store's password (empty: none), or nothing when a step did not succeed.
    using FDataSettings = std::function<std::optional<QString>()>;

    virtual ~CStartupHost() = default;

    // The data settings dialog over `settings` (FILE and BACKUP keys, both histories), with
    // the input method off while it is open. True on OK, with the values taken over.
    virtual bool ShowDataFileDialog(CAppSettings& settings) = 0;
    // One showing of the password prompt for `password`; `dataSettings` empty hides its
    // data-settings button.
    virtual std::optional<SPasswordAnswer> ShowPasswordDialog(const QString& password, bool withoutEnter,
                                                              const FDataSettings& dataSettings) = 0;

    virtual void SetWaitCursor(bool /*on*/) {}
    // Start of every pass: no sticky-note window, the sidebar hidden (a host whose sidebar has
    // shown no store yet may leave it).
    virtual void CloseStickyNotes() {}
    virtual void HideSidebar() {}
    // The old-version data of the data folder, offered for migration (store open, writable).
    virtual void OfferMigration(const QString& /*dataFolder*/) {}
    // The sticky-note windows of the store (not written back) and the refreshed day list.
    virtual void LoadStickyNotes() {}
    // The last step: today's entry posted when wanted, input method and bars as the
    // settings say.
    virtual void FinishStartup(bool /*openToday*/) {}
    // Whether the host finishes the automatic backup in the background. Then the backup's
    // bytes are not copied during start-up: FinishBackupInBackground gets a copy that still
    // has them to copy, and the store's first write waits until they are.
    virtual bool BacksUpInBackground() const { return false; }
    // The automatic backup's temporary file is made. A host that finishes it in the
    // background (bytes, sync and rename while the user works, reporting a failure itself)
    // takes `copy` and answers true; by default it is finished at once, before start-up
    // goes on.
    virtual bool FinishBackupInBackground(std::unique_ptr<CUnfinishedCopy>& /*copy*/) { return false; }
    // Before any copy to or from a backup file: a backup still being finished is waited for.
    virtual void WaitForBackgroundBackup() {}
    // Before the store's first write after a background backup began: its bytes are copied
    // (the rest of its finish, and its outcome, may come later).
    virtual void WaitForBackupBytes() {}
};
