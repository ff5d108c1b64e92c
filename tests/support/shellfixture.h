// A fixture for the application object: temporary program folder, scripted UI port and
// dialogs, a fixed clock, a private single-instance name, and helpers that make stores and
// change the settings file before a start.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/mdiclient.h"
#include "core/store/entryrecord.h"
#include "tests/support/fakediary.h"
#include "core/settings/settingsfile.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/scriptedui.h"

using EAnswer = CUiPort::EAnswer;
using SStep = CScriptedShellDialogs::SPasswordStep;

class ShellFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        m_program = m_root.path() + QStringLiteral("/program/");
        ASSERT_TRUE(QDir().mkpath(m_program));
        m_instance = QStringLiteral("LumivaneTest%1").arg(QRandomGenerator::global()->generate());
    }

    QString Folder(const QString& name) {
        const QString path = m_root.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    QString ProgramStore() const { return m_program + QStringLiteral("LumVan42.dat"); }

    // Changes the settings file of the program folder before a start.
    void ChangeSettings(const std::function<void(CAppSettings&)>& change) {
        CAppSettings s;
        const CSettingsFile file(m_program);
        (void)file.LoadSettings(s);
        change(s);
        ASSERT_TRUE(file.SaveSettings(s));
    }
    CAppSettings SavedSettings() const {
        CAppSettings s;
        (void)CSettingsFile(m_program).LoadSettings(s);
        return s;
    }

    // A valid store at `path`, with a password when given and a weather list whose first
    // name marks it.
    static void MakeStore(const QString& path, const QString& mark, const QString& password = {}) {
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_EQ(store.OpenStore(path), CDiaryStore::kOpened);
        QStringList names = CDiaryStore::DefaultWeatherList();
        names[0] = mark;
        ASSERT_TRUE(store.WriteWeatherList(names));
        ASSERT_TRUE(store.SetPlainTextMode(false));
        if (!password.isEmpty()) {
            ASSERT_TRUE(store.SetPassword(password));
        }
        store.CloseStore();
    }
    static QString MarkOf(const QString& path) {
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        if (store.OpenStore(path) != CDiaryStore::kOpened) return QStringLiteral("<unopenable>");
        const auto names = store.ReadWeatherList();
        return names ? names->value(0) : QStringLiteral("<none>");
    }
    static void SetMTime(const QString& path, const QDateTime& time) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    std::unique_ptr<CLumivaneApp> MakeApp() {
        CLumivaneApp::SServices s;
        s.ui = m_ui;
        s.dialogs = m_dialogs;
        s.programFolder = m_program;
        s.now = [this]() { return m_clock; };
        s.instanceName = m_instance;
        s.showMainWindow = m_showMainWindow;
        s.fs = m_fs;
        s.backupInBackground = m_backupInBackground;
        return std::make_unique<CLumivaneApp>(std::move(s));
    }
    // A whole run: start-up, then (when it worked) the window closes; always the exit steps.
    bool Run() {
        auto app = MakeApp();
        const bool started = app->InitInstance();
        if (started) app->MainFrame()->close();
        app->ExitInstance(started ? 0 : 1);
        return started;
    }

    QTemporaryDir m_root;
    QString m_program;
    QString m_instance;
    std::shared_ptr<CScriptedUiPort> m_ui = std::make_shared<CScriptedUiPort>();
    std::shared_ptr<CScriptedShellDialogs> m_dialogs = std::make_shared<CScriptedShellDialogs>();
    QDateTime m_clock{QDate(2026, 12, 13), QTime(10, 0)};  // a Sunday
    CFileSystem* m_fs = nullptr;                            // the native one when null
    bool m_backupInBackground = false;                      // as the desktop runs it when true
    bool m_showMainWindow = false;                          // start-up shows the frame, as the desktop
};

// Runs the posted events, deferred deletions included.
inline void Flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fixture whose application has started on a store that needs no question, with a
// recording diary opener.
class StartedAppFixture : public ShellFixture {
protected:
    // A started application on a store that needs no question.
    std::unique_ptr<CLumivaneApp> Start(const std::function<void(CDiaryStore&)>& fill = {}) {
        MakeStore(ProgramStore(), QStringLiteral("frame"));
        if (fill) {
            CDiaryStore store;
            store.SetStoreKey(CStoreKey::Application());
            EXPECT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
            fill(store);
            store.CloseStore();
        }
        if (m_afterStore) m_afterStore();
        ChangeSettings([this](CAppSettings& s) {
            s.backupAutoBackup = 0;
            s.etcTodayOpen = 0;
            if (m_change) m_change(s);
        });
        auto app = MakeApp();
        EXPECT_TRUE(app->InitInstance());
        if (m_realDocuments) return app;
        app->MainFrame()->SetDiaryOpener([this](int y, int m, int d, bool pin) {
            m_opened.emplace_back(y, m, d, pin);
            return true;
        });
        return app;
    }
    static void Finish(std::unique_ptr<CLumivaneApp>& app) {
        app->MainFrame()->close();
        app->ExitInstance(0);
    }
    static CFakeDiary* AddDiary(CMainFrame& frame, int y, int m, int d) {
        auto* diary = new CFakeDiary(y, m, d);
        diary->setWidget(new QWidget);
        frame.MdiClient()->addSubWindow(diary);
        diary->show();
        return diary;
    }
    static void SaveDay(CDiaryStore& store, int y, int m, int d) {
        SEntryContent content;
        content.entry.title = QStringLiteral("t");
        content.plainText = QStringLiteral("body");
        ASSERT_TRUE(store.SaveEntry(CDateKey::Day(y, m, d), content));
    }

    std::function<void(CAppSettings&)> m_change;
    std::function<void()> m_afterStore;
    // Keep the program's own diary documents instead of the recording opener.
    bool m_realDocuments = false;
    std::vector<std::tuple<int, int, int, bool>> m_opened;
};

// A fixture for the whole running program: the application started with its own diary
// documents and sidebar, the main window shown (offscreen) at a fixed size, and closed again
// after each case.
class RunningAppFixture : public StartedAppFixture {
protected:
    void SetUp() override {
        StartedAppFixture::SetUp();
        m_realDocuments = true;
    }
    void TearDown() override {
        if (m_app) Finish(m_app);
        m_app.reset();
        Flush();
    }
    void StartRunning(const std::function<void(CDiaryStore&)>& fill, const QSize& size) {
        m_app = Start(fill);
        ASSERT_TRUE(m_app);
        m_app->MainFrame()->resize(size);
        m_app->MainFrame()->show();
        Flush();
    }
    CMainFrame& Frame() { return *m_app->MainFrame(); }

    std::unique_ptr<CLumivaneApp> m_app;
};
