// CLumivaneApp: the application object — start-up, the run's shared state, exit.
//
// It owns the application settings, the one store object of the run, the tab list, the
// start-up sequence and the run's events, and creates the main frame with the context the
// windows see it through. InitInstance refuses a second copy (the first copy's window is
// raised instead), loads "setting.dat", builds the main window with its diary documents and
// sidebar and opens the data; ExitInstance writes the settings back and waits for an
// automatic backup still being finished in the background. It works on the QApplication that
// main() made, so that tests can build and drop several application objects in one process.
//
// Contract on failure: InitInstance answers false when the program must end (a second copy,
// a start-up step that ended in Exit); the messages have been shown by then.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "core/settings/appsettings.h"
#include "core/state/backupfinisher.h"
#include "core/state/startupsequence.h"
#include "core/state/tablist.h"

class CAppUiPort;
class CDiaryContext;
class CDiaryStore;
class CFileSystem;
class CDiaryDocuments;
class CDiaryFinder;
class CMainFrame;
class CQtPictureSupport;
class CShellDialogs;
class CShellEvents;
class CSingleInstance;
class CUiPort;

class CLumivaneApp : public QObject, public CStartupHost {
    Q_OBJECT
public:
    // What the application object works with; the desktop gets the real ones, tests their
    // own (a scripted UI port and dialogs, a temporary program folder, a fixed clock).
    struct SServices {
        std::shared_ptr<CUiPort> ui;
        std::shared_ptr<CShellDialogs> dialogs;
        CFileSystem* fs = nullptr;                // the native file system when null
        QString programFolder;                    // the per-user application folder when empty
        CStartupSequence::FClock now;             // the real clock when empty
        QString instanceName = QStringLiteral("Lumivane");
        bool showMainWindow = true;
        // The automatic backup is synced and put in place on a worker thread while the
        // user works (the desktop); otherwise before start-up goes on.
        bool backupInBackground = false;

        static SServices ForDesktop();
    };

    explicit CLumivaneApp(SServices services, QObject* parent = nullptr);
    ~CLumivaneApp() override;

    // The one application object of the run (the last one constructed).
    static CLumivaneApp* Instance();

    [[nodiscard]] bool InitInstance();
    int ExitInstance(int exitCode);
    [[nodiscard]] bool OpenDataAtStartup();

    CAppSettings& Settings() { return m_settings; }
    CDiaryStore& Store() { return *m_store; }
    // The picture work installed on the store (and on the stores of migration and import).
    CQtPictureSupport& Pictures() { return *m_pictures; }
    CTabList& Tabs() { return m_tabs; }
    CStartupSequence& Startup() { return *m_startup; }
    // The port of the services, with the program's password dialog for the core's prompts.
    CUiPort& Ui();
    CShellDialogs& Dialogs() { return *m_services.dialogs; }
    CFileSystem& FileSystem() { return *m_services.fs; }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    // The open diary documents (made with the main frame).
    CDiaryDocuments* Documents() const { return m_documents; }
    CDiaryFinder* Finder() const { return m_finder; }
    // What the windows see of the application and the main frame (made with the main frame).
    CDiaryContext& Context() { return *m_context; }
    // The run's events that windows follow.
    CShellEvents& Events() { return *m_events; }
    QString ProgramFolder() const { return m_programFolder; }
    // The private per-run temporary folder (mode 0700), removed at exit.
    QString TemporaryFolder() const;
    // The temporary files made when attachments were opened in other programs; deleted
    // when the main window closes.
    QStringList& TemporaryFiles() { return m_temporaryFiles; }
    QDateTime Now() const;
    // The screen's vertical logical dots per inch, re-read when the resolution changes.
    int Dpi() const { return m_dpi; }
    void RefreshScreenMetrics();
    bool IsReadOnlyStore() const;
    bool PlainTextMode() const;

    // CStartupHost
    bool ShowDataFileDialog(CAppSettings& settings) override;
    std::optional<SPasswordAnswer> ShowPasswordDialog(const QString& password, bool withoutEnter,
                                                      const FDataSettings& dataSettings) override;
    void SetWaitCursor(bool on) override;
    void CloseStickyNotes() override;
    void HideSidebar() override;
    void OfferMigration(const QString& dataFolder) override;
    void LoadStickyNotes() override;
    // Looks for the data of older versions in `folder` and offers to migrate each file found;
    // true when at least one migration worked. The store must be open and writable.
    bool MigrateOldData(const QString& folder);
    void FinishStartup(bool openToday) override;
    bool BacksUpInBackground() const override { return m_services.backupInBackground; }
    bool FinishBackupInBackground(std::unique_ptr<CUnfinishedCopy>& copy) override;
    void WaitForBackgroundBackup() override;
    void WaitForBackupBytes() override;

signals:
    // Posted at the end of start-up when ETC/TODAYOPEN is 1; handled after start-up returned.
    void openTodayPosted();

private:
    SScreenMetrics ScreenMetrics() const;
    // The outcome of a backup finished in the background: a failure shows the system's
    // text and, while the program runs, asks 181 (No ends the program).
    void BackupFinished(EIoError error);
    void OpenTodayEntry();
    // Builds the diary documents and the sidebar on the main frame and wires them.
    void InstallWindows();
    // A start-up pass opened the store: the windows are told (the sidebar loads its year).
    void StoreOpened();

    SServices m_services;
    std::unique_ptr<CAppUiPort> m_ui;
    QString m_programFolder;
    CAppSettings m_settings;
    std::unique_ptr<CQtPictureSupport> m_pictures;  // installed on every store the run opens
    std::unique_ptr<CDiaryStore> m_store;
    std::unique_ptr<CStartupSequence> m_startup;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CShellEvents> m_events;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CDiaryContext> m_context;
    CDiaryDocuments* m_documents = nullptr;  // owned by the frame
    CDiaryFinder* m_finder = nullptr;        // owned by the frame
    std::unique_ptr<QTemporaryDir> m_tempDir;
    CTabList m_tabs;
    QStringList m_temporaryFiles;
    int m_dpi = 96;
    int m_waitCursor = 0;
    bool m_settingsLoaded = false;
    bool m_exiting = false;
    // The sidebar has shown a store's year (false until the first store opened).
    bool m_sidebarHoldsStore = false;
    CBackupFinisher m_backupFinisher;  // last member: waited for before anything above goes
};
