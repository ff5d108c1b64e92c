// The main frame of a started application: menus and the recently-opened submenu, command
// states, tab captions, navigation, bars, timers, placement and closing.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "shell/common/commandtable.h"
#include "shell/common/diaryframebase.h"
#include "shell/frame/mdiclient.h"
#include "shell/common/menubuilder.h"
#include "shell/common/shellevents.h"
#include "core/state/tablist.h"
#include "core/store/entryrecord.h"
#include "tests/support/fakediary.h"
#include "tests/support/shellfixture.h"
#include <sys/stat.h>

namespace {

class MainFrameTest : public StartedAppFixture {
protected:
    // Returns the submenu's item texts top to bottom, read only after PrepareMenus has run, as
    // they would be when the menu opens.
    static QStringList RecentTexts(CMainFrame& frame) {
        frame.PrepareMenus();
        QStringList texts;
        for (QAction* a : CMenuBuilder::RecentSubmenu(frame.menuBar(), frame.MenuId())->actions())
            texts << a->text();
        return texts;
    }
};

TEST_F(MainFrameTest, RecentlyOpenedSubmenuShowsTheNewestOnTopAndOpensPinned) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    EXPECT_TRUE(RecentTexts(frame).isEmpty());
    // Adding 2024年01月05日 a second time moves it to the top instead of adding a copy, so four adds
    // leave three items.
    frame.AddRecentEntry(QStringLiteral("2024年01月05日"));
    frame.AddRecentEntry(QStringLiteral("2024年02月01日"));
    frame.AddRecentEntry(QStringLiteral("2024年01月05日"));
    frame.AddRecentEntry(QStringLiteral("2023年"));
    EXPECT_EQ(RecentTexts(frame),
              (QStringList{QStringLiteral("2023年"), QStringLiteral("2024年01月05日"), QStringLiteral("2024年02月01日")}));
    // The menu lists newest first while the settings array starts with the oldest: slot 0 holds
    // 2024年02月01日 and, after Finish, slot 2 holds 2023年.
    EXPECT_EQ(app->Settings().etcRecentDiary[0], QStringLiteral("2024年02月01日"));

    // Slot 2 holds 2024年01月05日.
    ASSERT_TRUE(frame.RunCommand(CmdId::Recent2));
    ASSERT_TRUE(frame.RunCommand(CmdId::Recent3));
    // A year-only entry opens with month and day 0; both recent items open pinned (the last
    // field).
    EXPECT_EQ(m_opened, (std::vector<std::tuple<int, int, int, bool>>{{2024, 1, 5, true}, {2023, 0, 0, true}}));
    EXPECT_FALSE(frame.RunCommand(CmdId::Recent4));  // an empty slot opens nothing
    EXPECT_EQ(m_opened.size(), 2u);
    Finish(app);
    EXPECT_EQ(SavedSettings().etcRecentDiary[2], QStringLiteral("2023年"));
}

// With tabWeekday 1, day tabs get the weekday in parentheses, while month and year tabs never do.
TEST_F(MainFrameTest, TabCaptionsFollowTheWeekdaySetting) {
    m_change = [](CAppSettings& s) { s.tabWeekday = 1; };
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    CTabList& tabs = app->Tabs();
    ASSERT_EQ(tabs.Add(2024, 1, 5), 0);
    ASSERT_EQ(tabs.Add(2024, 1, 0), 1);
    ASSERT_EQ(tabs.Add(2024, 0, 0), 2);
    frame.RecomputeTabCaptions();
    EXPECT_EQ(tabs.At(0).caption, QStringLiteral("2024年01月05日(金)"));
    EXPECT_EQ(tabs.At(1).caption, QStringLiteral("2024年01月"));
    EXPECT_EQ(tabs.At(2).caption, QStringLiteral("2024年"));
    const int dpi = app->Dpi();
    for (int i = 0; i < tabs.Count(); ++i) {
        // Each width must lie between the DPI-scaled 24 and 192, each plus a scaled 14.
        EXPECT_GE(tabs.At(i).width, CAppSettings::Scaled(24, dpi) + CAppSettings::Scaled(14, dpi));
        EXPECT_LE(tabs.At(i).width, CAppSettings::Scaled(192, dpi) + CAppSettings::Scaled(14, dpi));
    }
    // The longer day caption must give a wider tab than the year caption.
    EXPECT_GT(tabs.At(0).width, tabs.At(2).width);
    app->Settings().tabWeekday = 0;
    frame.RecomputeTabCaptions();
    EXPECT_EQ(tabs.At(0).caption, QStringLiteral("2024年01月05日"));
    Finish(app);
}

TEST_F(MainFrameTest, ReadOnlyStoreDisablesEveryCommandThatWrites) {
    const std::vector<int> writing = {CmdId::Merge, CmdId::ChangePassword, CmdId::Compact, CmdId::AttachFile, CmdId::SaveAsDate, CmdId::DeleteEntry, CmdId::MigrateOldVersion, CmdId::ManageAttachments, CmdId::Import, CmdId::TakeOver, CmdId::SecuritySettings};
    // Runs after the store exists and before start: the file is made 0444, so the application
    // opens it read-only.
    m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    auto app = Start();
    ASSERT_TRUE(app->IsReadOnlyStore());
    CMainFrame& frame = *app->MainFrame();
    frame.PrepareMenus();
    for (int command : writing) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(frame.Commands().Action(command)->isEnabled());
        // A disabled command also refuses to run when invoked directly, returning false.
        EXPECT_FALSE(frame.RunCommand(command));
    }
    EXPECT_TRUE(m_dialogs->passwordChange.empty());
    // Reading commands such as the body font stay enabled, so the disabling applies to the writing
    // ones only.
    EXPECT_TRUE(frame.Commands().Action(CmdId::BodyFont)->isEnabled());  // reading commands stay
    Finish(app);
}

TEST_F(MainFrameTest, WritableStoreRunsPasswordAndSecurityCommands) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // Each pushed value is the scripted answer to the next password-change dialog; nullopt is a
    // cancel and must leave the stored password as it was.
    m_dialogs->passwordChange.push_back(QStringLiteral("Secret1"));
    ASSERT_TRUE(frame.RunCommand(CmdId::ChangePassword));
    EXPECT_EQ(app->Store().GetPassword(), QStringLiteral("Secret1"));
    m_dialogs->passwordChange.push_back(std::nullopt);  // cancel changes nothing
    ASSERT_TRUE(frame.RunCommand(CmdId::ChangePassword));
    EXPECT_EQ(app->Store().GetPassword(), QStringLiteral("Secret1"));

    m_dialogs->security.push_back(true);
    ASSERT_TRUE(frame.RunCommand(CmdId::SecuritySettings));
    // Accepting the security dialog sets the password-without-Enter flag both in the store and in
    // the startup state.
    EXPECT_TRUE(app->Store().GetPasswordWithoutEnter());
    EXPECT_TRUE(app->Startup().PasswordWithoutEnter());
    Finish(app);

    // The next start asks for the new password.
    m_dialogs->password = {SStep::Type(QStringLiteral("Secret1"))};
    auto again = MakeApp();
    ASSERT_TRUE(again->InitInstance());
    EXPECT_EQ(m_dialogs->passwordsChecked.back(), QStringLiteral("Secret1"));
    // The second application is closed and exited directly rather than through Finish.
    again->MainFrame()->close();
    again->ExitInstance(0);
}

TEST_F(MainFrameTest, BarsToggleWithCheckMarksAndTheSidebarGatesItsCommands) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    QAction* toolbar = frame.Commands().Action(CmdId::ToggleToolBar);
    frame.PrepareMenus();
    EXPECT_TRUE(toolbar->isChecked());
    // Toggling hides the command bar, unchecks the action and records toolBarVisible 0.
    EXPECT_TRUE(frame.RunCommand(CmdId::ToggleToolBar));
    frame.PrepareMenus();
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_TRUE(frame.CommandBar()->isHidden());
    EXPECT_EQ(app->Settings().toolBarVisible, 0);

    // Hiding the sidebar disables and unchecks its filters and the wide toggle; after Finish it is
    // saved as dayBarVisible 0.
    EXPECT_TRUE(frame.RunCommand(CmdId::ToggleSidebar));  // hide the sidebar
    frame.PrepareMenus();
    for (int command : {CmdId::FilterEntryDays, CmdId::FilterPictureDays, CmdId::ToggleSidebarWide}) {
        EXPECT_FALSE(frame.Commands().Action(command)->isEnabled());
        EXPECT_FALSE(frame.Commands().Action(command)->isChecked());
    }
    Finish(app);
    const CAppSettings saved = SavedSettings();
    EXPECT_EQ(saved.toolBarVisible, 0);
    EXPECT_EQ(saved.dayBarVisible, 0);
}

TEST_F(MainFrameTest, FirstAndLastEntryWithoutADiaryWindowComeFromTheStore) {
    // The days are saved out of order; with no diary window, NextEntry opens the earliest
    // (2023-05-01) and PreviousEntry the latest (2024-02-03), both unpinned.
    auto app = Start([](CDiaryStore& store) {
        SaveDay(store, 2023, 5, 1);
        SaveDay(store, 2024, 2, 3);
        SaveDay(store, 2023, 11, 20);
    });
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.RunCommand(CmdId::NextEntry));
    ASSERT_TRUE(frame.RunCommand(CmdId::PreviousEntry));
    EXPECT_EQ(m_opened, (std::vector<std::tuple<int, int, int, bool>>{{2023, 5, 1, false}, {2024, 2, 3, false}}));
    Finish(app);
}

TEST_F(MainFrameTest, TodayAndYesterdayFollowTheDayChangeHour) {
    // With etcTodayRange 3, at 02:30 on the 14th "today" is still the 13th; from 03:00 it is the
    // 14th, and "yesterday" is then the 13th.
    m_change = [](CAppSettings& s) { s.etcTodayRange = 3; };
    m_clock = QDateTime(QDate(2026, 12, 14), QTime(2, 30));
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.RunCommand(CmdId::OpenToday));
    m_clock = QDateTime(QDate(2026, 12, 14), QTime(3, 0));
    ASSERT_TRUE(frame.RunCommand(CmdId::OpenToday));
    ASSERT_TRUE(frame.RunCommand(CmdId::OpenYesterday));
    EXPECT_EQ(m_opened, (std::vector<std::tuple<int, int, int, bool>>{
                            {2026, 12, 13, true}, {2026, 12, 14, true}, {2026, 12, 13, true}}));
    Finish(app);
}

TEST_F(MainFrameTest, BackReturnsToThePreviousDiary) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // Going back with nothing recorded still reports success but opens no diary.
    EXPECT_TRUE(frame.RunCommand(CmdId::GoBack));  // nothing recorded: nothing opens
    EXPECT_TRUE(m_opened.empty());
    frame.SetPreviousDiary(2024, 3, 9);
    ASSERT_TRUE(frame.RunCommand(CmdId::GoBack));
    EXPECT_EQ(m_opened, (std::vector<std::tuple<int, int, int, bool>>{{2024, 3, 9, false}}));
    Finish(app);
}

TEST_F(MainFrameTest, NavigationStaysDisabledUntilTheDocumentsPlugIn) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // An empty opener stands for documents not yet plugged in; every navigation command, the first
    // recent slot included, must then be disabled.
    frame.SetDiaryOpener({});
    frame.PrepareMenus();
    for (int command : {CmdId::OpenToday, CmdId::OpenYesterday, CmdId::NextEntry, CmdId::PreviousEntry, CmdId::GoBack, CmdId::Recent1})
        EXPECT_FALSE(frame.Commands().Action(command)->isEnabled()) << command;
    Finish(app);
}

TEST_F(MainFrameTest, BlinkTimerMovesTodayAtTheDayChangeHour) {
    m_change = [](CAppSettings& s) {
        s.etcTodayRange = 3;
        s.titleColBlinkInterval = 10;
    };
    m_clock = QDateTime(QDate(2026, 12, 14), QTime(2, 59));
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // At 02:59 the frame remembers the 13th as today.
    EXPECT_EQ(frame.RememberedToday(), QDate(2026, 12, 13));
    QSignalSpy blinks(&app->Events(), &CShellEvents::blinkPhaseChanged);
    QSignalSpy days(&app->Events(), &CShellEvents::logicalDayChanged);
    // Blink ticks arrive while the clock stays before 03:00, and they must not raise a day change.
    ASSERT_TRUE(blinks.wait(1000));
    EXPECT_EQ(days.count(), 0);
    // Once the clock reads 03:00, a later tick must emit logicalDayChanged carrying the 14th and
    // update the remembered day.
    m_clock = QDateTime(QDate(2026, 12, 14), QTime(3, 0));
    ASSERT_TRUE(days.wait(1000));
    EXPECT_EQ(days.takeFirst().at(0).toDate(), QDate(2026, 12, 14));
    EXPECT_EQ(frame.RememberedToday(), QDate(2026, 12, 14));
    Finish(app);
}

TEST_F(MainFrameTest, FontChangeClosesEveryDiaryAfterText306) {
    struct SCase {
        const char* name;
        std::function<void(SBodyFont&)> change;
        bool withDiary;
        bool message;
        bool closed;
    };
    // A colour-only change counts as a change and closes the diary; an unchanged font shows no
    // message; with no diary open, even a new height shows no message.
    const std::vector<SCase> cases = {
        {"only the colour", [](SBodyFont& f) { f.color = 0x0000FF; }, true, true, true},
        {"the face", [](SBodyFont& f) { f.name = QStringLiteral("Noto Sans CJK JP"); }, true, true, true},
        {"nothing changed", [](SBodyFont&) {}, true, false, false},
        {"no diary open", [](SBodyFont& f) { f.height = 140; }, false, false, false},
    };
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded messages are cleared for each case, so messages[0] is this case's message.
        m_ui->Clear();
        QPointer<CFakeDiary> diary = c.withDiary ? AddDiary(frame, 2024, 1, 5) : nullptr;
        SBodyFont font = SBodyFont::FromSettings(app->Settings());
        c.change(font);
        m_dialogs->font.push_back(font);
        ASSERT_TRUE(frame.RunCommand(CmdId::BodyFont));
        EXPECT_EQ(m_ui->Shown(StrId::FontChangedClosingAll), c.message);
        if (c.message) {
            EXPECT_EQ(m_ui->messages[0].icon, CUiPort::EIcon::Information);
        }
        Flush();
        // In every case, the settings end up holding the font returned by the dialog.
        EXPECT_EQ(SBodyFont::FromSettings(app->Settings()), font);
        if (c.withDiary) {
            EXPECT_EQ(diary.isNull(), c.closed);
            // A diary that survived is closed so the next case starts with no window.
            if (diary) diary->CloseDiary();
            Flush();
        }
    }
    Finish(app);
}

TEST_F(MainFrameTest, CloseAllStopsAtADiaryThatCannotBeSavedAndTheFrameStaysOpen) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    frame.show();
    QPointer<CFakeDiary> first = AddDiary(frame, 2024, 1, 5);
    QPointer<CFakeDiary> failing = AddDiary(frame, 2024, 1, 6);
    // The second diary is modified and its save fails, so close() must return false: the frame
    // stays visible and that diary remains modified after exactly one save attempt.
    failing->modified = true;
    failing->saveWorks = false;
    EXPECT_FALSE(frame.close());
    Flush();
    EXPECT_TRUE(frame.isVisible());
    ASSERT_FALSE(failing.isNull());
    EXPECT_TRUE(failing->modified);
    EXPECT_EQ(failing->saves, 1);

    failing->saveWorks = true;
    QPointer<CFakeDiary> kept = AddDiary(frame, 2024, 2, 1);
    // Once saving works, closing all but 2024-02-01 removes both earlier diaries and keeps the
    // named one.
    EXPECT_TRUE(frame.CloseOtherDiaries(2024, 2, 1));
    Flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(failing.isNull());
    EXPECT_FALSE(kept.isNull());
    Finish(app);
}

TEST_F(MainFrameTest, ClosingRecordsThePlacement) {
    struct SCase {
        const char* name;
        std::function<void(CMainFrame&)> state;
        QString winStat;
    };
    const std::vector<SCase> cases = {
        {"normal", [](CMainFrame& f) { f.showNormal(); }, QStringLiteral("NORMAL")},
        {"minimised", [](CMainFrame& f) { f.showMinimized(); }, QStringLiteral("MINIMIZE")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = Start();
        CMainFrame& frame = *app->MainFrame();
        // The normal geometry is set before the state changes, so even the minimised case must
        // record 120,90,900×640.
        frame.showNormal();
        frame.setGeometry(120, 90, 900, 640);
        Flush();
        c.state(frame);
        Flush();
        Finish(app);
        const CAppSettings s = SavedSettings();
        EXPECT_EQ(s.windowPosWinStat, c.winStat);
        // The saved right and bottom edges are exclusive: 120+900 gives 1020, so the rectangle is
        // rebuilt with right − 1 and bottom − 1.
        EXPECT_EQ(QRect(QPoint(s.windowPosLeft, s.windowPosTop), QPoint(s.windowPosRight - 1, s.windowPosBottom - 1)),
                  QRect(120, 90, 900, 640));
    }
}

TEST_F(MainFrameTest, MenusSwitchWithTheActiveDiaryAndPlainTextModeDropsTheFormatBarItem) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // Menu 128 is used with no diary window; activating a diary switches to 129, and closing it
    // switches back.
    EXPECT_EQ(frame.MenuId(), 128);
    frame.show();
    CFakeDiary* diary = AddDiary(frame, 2024, 1, 5);
    frame.MdiClient()->setActiveSubWindow(diary);
    Flush();
    EXPECT_EQ(frame.MenuId(), 129);
    diary->CloseDiary();
    Flush();
    EXPECT_EQ(frame.MenuId(), 128);
    Finish(app);

    // Recorded plain-text mode: the format bar item is gone from the menus.
    {
        // Plain-text mode is written to the store under the application key; the store closes at
        // the end of this scope, before the next application opens the file.
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
        ASSERT_TRUE(store.SetPlainTextMode(true));
    }
    auto plain = MakeApp();
    ASSERT_TRUE(plain->InitInstance());
    plain->MainFrame()->PrepareMenus();
    bool found = false;
    // Only each top-level menu's direct items are searched for the format-bar action.
    for (QAction* top : plain->MainFrame()->menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions()) found |= a == plain->MainFrame()->Commands().Action(CmdId::ToggleFormatBar);
    EXPECT_FALSE(found);
    EXPECT_TRUE(plain->MainFrame()->FormatBar()->isHidden());
    plain->MainFrame()->close();
    plain->ExitInstance(0);
}

}  // namespace
