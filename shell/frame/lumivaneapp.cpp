#include "shell/frame/lumivaneapp.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/shellevents.h"
#include "shell/frame/appuiport.h"
#include "shell/frame/firstpaint.h"
#include "shell/frame/framecontext.h"
#include "shell/frame/mainframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/diaryfinder.h"
#include "shell/sidebar/daybar.h"
#include "core/migration/oldversionmigration.h"
#include "shell/dialogs/qtshelldialogs.h"
#include "shell/common/qtuiport.h"
#include "core/settings/settingsfile.h"
#include "shell/dialogs/shelldialogs.h"
#include "shell/frame/singleinstance.h"
#include "core/calendar/calendar.h"
#include "core/pictures/qtpicturesupport.h"
#include "core/store/diarystore.h"
#include "core/store/filecopy.h"
#include "core/store/filesystem.h"

namespace {
CLumivaneApp* g_instance = nullptr;

// The per-user application folder: ~/.local/share/Lumivane/ (XDG_DATA_HOME honoured).
QString DefaultProgramFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Lumivane")) + QLatin1Char('/');
}
}  // namespace

CLumivaneApp::SServices CLumivaneApp::SServices::ForDesktop() {
    SServices s;
    s.ui = std::make_shared<CQtUiPort>([] {
        CLumivaneApp* app = CLumivaneApp::Instance();
        return app ? static_cast<QWidget*>(app->MainFrame()) : nullptr;
    });
    s.dialogs = std::make_shared<CQtShellDialogs>();
    s.backupInBackground = true;
    return s;
}

CLumivaneApp::CLumivaneApp(SServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    if (!m_services.fs) m_services.fs = &CFileSystem::Native();
    if (!m_services.ui) m_services.ui = std::make_shared<CSilentUiPort>();
    if (!m_services.dialogs) m_services.dialogs = std::make_shared<CQtShellDialogs>();
    m_ui = std::make_unique<CAppUiPort>(*m_services.ui, [this](const QString& expected) -> std::optional<QString> {
        const auto answer = ShowPasswordDialog(expected, m_startup->PasswordWithoutEnter(), {});
        if (!answer) return std::nullopt;
        return answer->text;
    });
    m_events = std::make_unique<CShellEvents>();
    m_programFolder = m_services.programFolder.isEmpty() ? DefaultProgramFolder() : m_services.programFolder;
    if (!m_programFolder.endsWith(QLatin1Char('/'))) m_programFolder += QLatin1Char('/');
    m_pictures = std::make_unique<CQtPictureSupport>(m_ui.get(), QString());
    m_store = std::make_unique<CDiaryStore>(m_ui.get(), m_services.fs);
    m_pictures->InstallOn(*m_store);
    m_startup = std::make_unique<CStartupSequence>(*m_store, m_settings, *m_ui, *m_services.fs,
                                                   *this, m_programFolder, m_services.now);
    g_instance = this;
}

CLumivaneApp::~CLumivaneApp() {
    m_exiting = true;
    m_backupFinisher.Wait();
    m_documents = nullptr;
    m_finder = nullptr;
    m_frame.reset();
    m_context.reset();
    if (m_store) m_store->CloseStore();
    while (m_waitCursor > 0) SetWaitCursor(false);
    if (g_instance == this) g_instance = nullptr;
}

CLumivaneApp* CLumivaneApp::Instance() { return g_instance; }

CUiPort& CLumivaneApp::Ui() { return *m_ui; }

QDateTime CLumivaneApp::Now() const { return m_startup->Now(); }

QString CLumivaneApp::TemporaryFolder() const { return m_tempDir ? m_tempDir->path() : QString(); }

SScreenMetrics CLumivaneApp::ScreenMetrics() const {
    SScreenMetrics m;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        m.dpi = qRound(screen->logicalDotsPerInchY());
        m.workLeft = work.left();
        m.workTop = work.top();
        m.workRight = work.left() + work.width();
        m.workBottom = work.top() + work.height();
    }
    return m;
}

void CLumivaneApp::RefreshScreenMetrics() { m_dpi = ScreenMetrics().dpi; }

bool CLumivaneApp::InitInstance() {
    // One copy per user: a second one raises the first copy's window and ends silently.
    m_instance = std::make_unique<CSingleInstance>(m_services.instanceName);
    if (!m_instance->Acquire()) {
        (void)m_instance->SignalFirstCopy();
        m_instance.reset();
        return false;
    }

    QDir().mkpath(m_programFolder);
    m_tempDir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("lumivane-XXXXXX")));
    m_pictures->SetTemporaryFolder(m_tempDir->path());

    RefreshScreenMetrics();
    const CSettingsFile settingsFile(m_programFolder, *m_services.fs);
    (void)settingsFile.LoadSettings(m_settings, ScreenMetrics());
    m_settingsLoaded = true;

    m_frame = std::make_unique<CMainFrame>(*this);
    InstallWindows();
    connect(m_instance.get(), &CSingleInstance::raiseRequested, m_frame.get(), &CMainFrame::RaiseFromSecondCopy);
    if (m_services.showMainWindow) {
        // The bars as the settings have them, so that the first paint has the final layout.
        m_frame->SetBarVisible(CmdId::ToggleToolBar, m_settings.toolBarVisible != 0);
        m_frame->SetBarVisible(CmdId::ToggleFormatBar, m_settings.editBarVisible != 0);
        m_frame->SetBarVisible(CmdId::ToggleSidebar, m_settings.dayBarVisible != 0);
        m_frame->show();
        m_frame->ApplyStartupShowState();
        (void)CFirstPaint::WaitForPaint(*m_frame);
    }
    // The menus' items, which the first paint does not show; before any input is handled.
    m_frame->CompleteMenus();
    // Without translucent windows the notes cannot be translucent. Asking the window system
    // waits for its answers; only the notes need it, and they come after the first paint.
    const bool translucent = CMainFrame::TranslucentWindowsAvailable();
    if (!translucent) m_settings.tagTransparent = 0;
    m_frame->SetTranslucency(translucent);

    m_startup->SetInitialStartup(true);
    const bool opened = m_startup->OpenDataAtStartup();
    m_startup->SetInitialStartup(false);
    if (opened) StoreOpened();
    return opened;
}

void CLumivaneApp::InstallWindows() {
    m_context = std::make_unique<CFrameContext>(*this, *m_frame);
    CCommandRouter& router = m_frame->Router();

    m_documents = new CDiaryDocuments(*m_context, *m_events, router, m_frame.get());
    m_documents->Install();
    m_frame->WireFormatBar();
    m_frame->SetDiaryOpener([documents = m_documents](int y, int m, int d, bool pin) {
        return documents->OpenDiary(y, m, d, pin) != nullptr;
    });

    // The search dialog and "find next" with the store search they share.
    m_finder = new CDiaryFinder(*m_context, router, m_frame.get(), m_frame.get());
    m_finder->Install();

    QWidget* strip = m_frame->SideBar();
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CDayBar(*m_context, *m_events, router, strip);
    layout->addWidget(bar);
    bar->ScrollToToday();

    // "サイドバーをこの日に移動" of a diary window's menus (body, tab, title): the sidebar shows
    // the date of the window the menu belongs to, the active one. Only here do the two meet.
    router.WireDiary(CmdId::SidebarToEntry, [bar](CDiaryFrameBase& diary) {
        bar->ShowDate(diary.Year(), diary.Month(), diary.Day());
        return true;
    });
}

bool CLumivaneApp::OpenDataAtStartup() {
    const bool opened = m_startup->OpenDataAtStartup();
    if (opened) StoreOpened();
    return opened;
}

void CLumivaneApp::StoreOpened() {
    m_sidebarHoldsStore = true;
    emit m_events->storeOpened();
}

int CLumivaneApp::ExitInstance(int exitCode) {
    m_exiting = true;
    if (m_frame) CloseStickyNotes();
    if (m_instance) m_instance->Release();
    m_store->CloseStore();
    if (m_settingsLoaded) {
        const CSettingsFile settingsFile(m_programFolder, *m_services.fs);
        if (!settingsFile.SaveSettings(m_settings) && exitCode == 0) exitCode = 1;
    }
    // The run ends only with its backup in place (or its failure told).
    m_backupFinisher.Wait();
    m_tempDir.reset();
    return exitCode;
}

bool CLumivaneApp::FinishBackupInBackground(std::unique_ptr<CUnfinishedCopy>& copy) {
    if (!m_services.backupInBackground || !copy) return false;
    m_backupFinisher.Start(std::move(copy),
                           [this](const QString&, EIoError error) { BackupFinished(error); });
    return true;
}

void CLumivaneApp::WaitForBackgroundBackup() { m_backupFinisher.Wait(); }

void CLumivaneApp::WaitForBackupBytes() {
    // Called from inside a store write, once a run: only the worker is waited for; its
    // outcome (and any question about it) comes through the event loop as usual.
    SetWaitCursor(true);
    m_backupFinisher.Join();
    SetWaitCursor(false);
}

void CLumivaneApp::BackupFinished(EIoError error) {
    if (error == EIoError::Ok) return;
    Ui().ShowSystemError(CFileSystem::ErrorText(error));
    if (m_exiting) return;
    if (Ui().AskYesNo(StrId::AskContinueWithoutBackup, {}, false) == CUiPort::EAnswer::Yes) return;
    // As the question at start-up: No ends the program, through the main window's own close.
    if (m_frame) m_frame->close();
}

bool CLumivaneApp::IsReadOnlyStore() const { return m_store->IsOpen() ? m_store->IsReadOnly() : m_startup->IsReadOnly(); }

bool CLumivaneApp::PlainTextMode() const { return m_startup->PlainTextMode(); }

bool CLumivaneApp::ShowDataFileDialog(CAppSettings& settings) {
    return m_services.dialogs->DataFile(settings, m_programFolder, Ui(), m_frame.get());
}

std::optional<CStartupHost::SPasswordAnswer> CLumivaneApp::ShowPasswordDialog(
    const QString& password, bool withoutEnter, const FDataSettings& dataSettings) {
    return m_services.dialogs->Password(password, withoutEnter, dataSettings, m_frame.get());
}

void CLumivaneApp::SetWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_waitCursor;
    } else if (m_waitCursor > 0) {
        QApplication::restoreOverrideCursor();
        --m_waitCursor;
    }
}

void CLumivaneApp::CloseStickyNotes() {
    if (m_frame) m_frame->CloseStickyNotes();
}

void CLumivaneApp::HideSidebar() {
    // The year of a store being left goes with it. Before the first store opened the sidebar
    // shows no store's days, and stays as the main window's first paint showed it (a
    // question or the password prompt of start-up does not make it vanish and come back).
    if (!m_sidebarHoldsStore) return;
    if (m_frame && m_frame->SideBar()) m_frame->SideBar()->hide();
}

void CLumivaneApp::LoadStickyNotes() {
    // Loaded as they are: start-up writes nothing back.
    if (m_frame) m_frame->LoadStickyNotes(false);
}

bool CLumivaneApp::MigrateOldData(const QString& folder) {
    COldVersionMigration::SSetup setup;
    setup.converterPath = COldVersionMigration::ConverterIn(QCoreApplication::applicationDirPath());
    setup.programFolder = m_programFolder;
    if (m_frame) setup.mainWindowHeight = std::max(1, m_frame->height());
    setup.pictures = m_pictures.get();
    COldVersionMigration migration(*m_store, std::move(setup));
    return migration.MigrateFolder(folder);
}

void CLumivaneApp::OfferMigration(const QString& dataFolder) { (void)MigrateOldData(dataFolder); }

void CLumivaneApp::FinishStartup(bool openToday) {
    if (openToday) {
        // Posted, so that the entry opens after start-up has returned to the message loop.
        QMetaObject::invokeMethod(this, &CLumivaneApp::OpenTodayEntry, Qt::QueuedConnection);
        emit openTodayPosted();
    }
    if (!m_frame) return;
    m_frame->setAttribute(Qt::WA_InputMethodEnabled, m_settings.etcImeEnable == 1);
    m_frame->SetBarVisible(CmdId::ToggleToolBar, m_settings.toolBarVisible != 0);
    m_frame->SetBarVisible(CmdId::ToggleFormatBar, m_settings.editBarVisible != 0);
    m_frame->SetBarVisible(CmdId::ToggleSidebar, m_settings.dayBarVisible != 0);
    m_frame->UpdateCommandStates();
}

void CLumivaneApp::OpenTodayEntry() {
    if (!m_frame) return;
    const QDate today = CCalendar::LogicalToday(m_settings.etcTodayRange, Now());
    SetWaitCursor(true);
    (void)m_frame->OpenDiary(today.year(), today.month(), today.day(), true);
    SetWaitCursor(false);
}
