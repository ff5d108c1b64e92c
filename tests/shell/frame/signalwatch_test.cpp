// The end the system asks for: SIGTERM, SIGHUP and the desktop's logout save every edited
// diary and the settings the way closing the main window does, once, whatever comes after;
// in this process (an edited, unsaved entry) and in the real program started on its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <map>
#include <vector>

#include "core/resources/stringids.h"
#include "core/store/filesystem.h"
#include "shell/common/progresswnd.h"
#include "shell/common/qtuiport.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/lumivaneview.h"
#include "shell/frame/signalwatch.h"
#include "testpaths.h"
#include "tests/support/shellfixture.h"

namespace {

const CDateKey kDay = CDateKey::Day(2026, 12, 9);

class SignalWatchTest : public RunningAppFixture {
protected:
    void SetUp() override {
        RunningAppFixture::SetUp();
        StartRunning({}, QSize(1000, 700));
        ASSERT_TRUE(m_app);
        ASSERT_TRUE(Frame().OpenDiary(2026, 12, 9, true));
        Flush();
        CChildFrame* w = m_app->Documents()->Find(2026, 12, 9);
        ASSERT_NE(w, nullptr);
        w->View().setFocus();
        QTest::keyClicks(&w->View(), QStringLiteral("words not yet saved"));
        // Typed, not saved: the store does not hold them yet.
        ASSERT_FALSE(m_app->Store().ReadPlainText(kDay).has_value());
    }
};

TEST_F(SignalWatchTest, SignalsSaveTheEditedEntryAndEndTheRunOnce) {
    CSignalWatch watch;
    ASSERT_TRUE(watch.Install());
    QSignalSpy finished(&watch, &CSignalWatch::finished);
    watch.Watch(&Frame());
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTest::qWait(50);
    EXPECT_TRUE(watch.Requested());
    // More signals while the first is carried out change nothing (and do not kill us).
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(m_app->Store().ReadPlainText(kDay), QStringLiteral("words not yet saved"));
}

// A window waiting for the user's answer does not hold the end: it is closed as its close
// button would close it (a dialog is cancelled, a question gets its Esc answer), whatever
// asked for it goes on, and then the edited entry is saved and the run ends.
enum class EWaitingWindow { Dialog, Question, TwoQuestionsInTurn };

class SignalWatchWaitingWindowTest : public SignalWatchTest,
                                     public ::testing::WithParamInterface<EWaitingWindow> {};

TEST_P(SignalWatchWaitingWindowTest, TheEndClosesAWindowThatWaitsForTheUser) {
    const EWaitingWindow kind = GetParam();
    CSignalWatch watch;
    ASSERT_TRUE(watch.Install());
    watch.Watch(&Frame());
    QSignalSpy finished(&watch, &CSignalWatch::finished);
    std::vector<int> results;  // each window's outcome, in order
    QPointer<QDialog> dialog;
    CQtUiPort port([this] { return &Frame(); });
    if (kind == EWaitingWindow::Dialog) {
        dialog = new QDialog(&Frame());
        dialog->setModal(true);
        QObject::connect(dialog, &QDialog::finished, [&](int r) { results.push_back(r); });
        dialog->show();
    } else {
        // Asked the way the program asks, in a loop of its own; a second question follows
        // the first's answer.
        QTimer::singleShot(0, &Frame(), [&] {
            results.push_back(int(port.AskYesNo(StrId::AskCompact, {}, false)));
            if (kind == EWaitingWindow::TwoQuestionsInTurn)
                results.push_back(int(port.AskYesNoCancel(StrId::AskCompact, {})));
        });
    }
    // What the desktop's logout request (and a signal) calls, from the event loop, while the
    // window is up (a question's own loop runs then).
    bool windowUp = false;
    QTimer::singleShot(100, &Frame(), [&] {
        windowUp = QApplication::activeModalWidget() != nullptr;
        watch.Request();
    });
    // Should the windows stay up, the test closes them itself after a while, so that a
    // question's loop ends and the failure shows instead of a hang.
    bool rescued = false;
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescue.setInterval(100);
        if (QWidget* w = QApplication::activeModalWidget()) {
            rescued = true;
            w->close();
        }
    });
    rescue.start(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
    EXPECT_TRUE(windowUp);
    EXPECT_FALSE(rescued);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const std::map<EWaitingWindow, std::vector<int>> expected = {
        {EWaitingWindow::Dialog, {QDialog::Rejected}},
        {EWaitingWindow::Question, {int(CUiPort::EAnswer::No)}},
        {EWaitingWindow::TwoQuestionsInTurn,
         {int(CUiPort::EAnswer::No), int(CUiPort::EAnswer::Cancel)}},
    };
    EXPECT_EQ(results, expected.at(kind));
    delete dialog;
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(m_app->Store().ReadPlainText(kDay), QStringLiteral("words not yet saved"));
}

INSTANTIATE_TEST_SUITE_P(Windows, SignalWatchWaitingWindowTest,
                         ::testing::Values(EWaitingWindow::Dialog, EWaitingWindow::Question,
                                           EWaitingWindow::TwoQuestionsInTurn));

// A long operation's progress window holds the end until it closes: its writes finish first.
TEST_F(SignalWatchTest, TheEndWaitsForALongOperationsProgressWindow) {
    CSignalWatch watch;
    ASSERT_TRUE(watch.Install());
    watch.Watch(&Frame());
    QSignalSpy finished(&watch, &CSignalWatch::finished);
    auto* progress = new CProgressWnd(&Frame(), QStringLiteral("容量最適化中"));
    progress->show();
    Flush();
    watch.Request();
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(progress->isVisible());
    delete progress;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(m_app->Store().ReadPlainText(kDay), QStringLiteral("words not yet saved"));
}

// The real program, offscreen, on folders of its own.
class RealProgramSignals : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        m_program = Folder(QStringLiteral("data/Lumivane")) + QLatin1Char('/');
        MakeStore(ProgramStore(), QStringLiteral("signals"));
        ChangeSettings([](CAppSettings& s) {
            s.backupAutoBackup = 0;
            s.etcTodayOpen = 1;
            s.etcNextDonationMsg = QStringLiteral("99991231");
            // Only closing the window writes a placement: a killed run leaves this.
            s.windowPosWinStat = QStringLiteral("UNTOUCHED");
        });
        QFile::setPermissions(Folder(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), Folder(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Folder(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Starts the program and waits until it holds its store.
    bool StartAndWait() {
        m_process.start(QStringLiteral(LUMIVANE_APP_PATH), {});
        if (!m_process.waitForStarted(10000)) return false;
        return QTest::qWaitFor(
            [this] {
                EIoError error = EIoError::Ok;
                auto probe = CFileSystem::Native().OpenExclusive(ProgramStore(), CFileSystem::EOpenMode::ReadOnly, &error);
                return !probe && error == EIoError::InUse;
            },
            20000);
    }

    QProcess m_process;
};

TEST_F(RealProgramSignals, EachSignalEndsTheRunThroughTheWindowAndTheExitSteps) {
    const std::vector<std::vector<int>> cases = {{SIGTERM}, {SIGHUP}, {SIGTERM, SIGTERM, SIGHUP}};
    for (const auto& sent : cases) {
        SCOPED_TRACE(testing::Message() << "first signal " << sent.front() << ", " << sent.size() << " in all");
        ChangeSettings([](CAppSettings& s) { s.windowPosWinStat = QStringLiteral("UNTOUCHED"); });
        ASSERT_TRUE(StartAndWait());
        QTest::qWait(300);  // the window up and today's entry open
        for (int sig : sent) ASSERT_EQ(::kill(pid_t(m_process.processId()), sig), 0);
        ASSERT_TRUE(m_process.waitForFinished(20000));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
        // The window recorded its placement and the exit steps wrote the settings.
        EXPECT_NE(SavedSettings().windowPosWinStat, QStringLiteral("UNTOUCHED"));
        EXPECT_EQ(MarkOf(ProgramStore()), QStringLiteral("signals"));
    }
}

}  // namespace
