// The command router on its own: commands the active diary window takes first and hands on,
// and the read-only rule of the commands that write, whichever way they were wired.
#include "shell/common/commandrouter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <memory>
#include <vector>

#include "core/resources/commandids.h"
#include "shell/common/commandtable.h"
#include "tests/support/fakediary.h"

namespace {

class CommandRouterTest : public ::testing::Test {
protected:
    CCommandRouter m_router{[this]() { return m_active; }, [this]() { return m_readOnly; }};
    std::unique_ptr<CFakeDiary> m_diary = std::make_unique<CFakeDiary>(2024, 1, 5);
    CDiaryFrameBase* m_active = nullptr;
    bool m_readOnly = false;
    std::vector<QString> m_ran;
};

// Who runs a diary command: the diary handler while a diary window is active (unless it
// answers false), otherwise what was wired before; with nothing wired before and no diary,
// the command is disabled.
TEST_F(CommandRouterTest, DiaryCommandsGoToTheActiveWindowAndHandOnToTheFramesHandler) {
    struct SCase {
        const char* name;
        bool frameWired;
        bool diaryActive;
        bool diaryTakes;
        bool runs;
        QString ranBy;
    };
    const SCase cases[] = {
        {"diary takes it", true, true, true, true, QStringLiteral("diary 2024-1-5")},
        {"diary hands it on", true, true, false, true, QStringLiteral("frame")},
        {"no diary, frame's", true, false, true, true, QStringLiteral("frame")},
        {"no diary, nothing before", false, false, true, false, QString()},
        {"diary, nothing before", false, true, true, true, QStringLiteral("diary 2024-1-5")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCommandRouter router{[&]() { return c.diaryActive ? m_diary.get() : nullptr; }, []() { return false; }};
        std::vector<QString> ran;
        if (c.frameWired) router.Wire(CmdId::NextEntry, [&ran]() { ran.push_back(QStringLiteral("frame")); });
        router.WireDiary(CmdId::NextEntry, [&ran, takes = c.diaryTakes](CDiaryFrameBase& d) {
            if (takes) ran.push_back(QStringLiteral("diary %1-%2-%3").arg(d.Year()).arg(d.Month()).arg(d.Day()));
            return takes;
        });
        EXPECT_EQ(router.RunCommand(CmdId::NextEntry), c.runs);
        EXPECT_EQ(router.Commands().Action(CmdId::NextEntry)->isEnabled(), c.runs);
        EXPECT_EQ(ran, c.ranBy.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.ranBy});
    }
}

// A diary update rule decides only while a diary window is active; without one the rule
// wired before applies.
TEST_F(CommandRouterTest, DiaryUpdateRuleAppliesOnlyWithAnActiveWindow) {
    bool frameEnabled = false;
    m_router.Wire(CmdId::Save, [this]() { m_ran.push_back(QStringLiteral("frame")); },
                  [&frameEnabled](QAction& a) { a.setEnabled(frameEnabled); });
    m_router.WireDiary(
        CmdId::Save,
        [this](CDiaryFrameBase&) {
            m_ran.push_back(QStringLiteral("diary"));
            return true;
        },
        [](QAction& a, CDiaryFrameBase& d) { a.setEnabled(d.IsModified()); });
    QAction& action = *m_router.Commands().Action(CmdId::Save);

    EXPECT_FALSE(m_router.RunCommand(CmdId::Save));  // no diary: the frame's rule says no
    frameEnabled = true;
    EXPECT_TRUE(m_router.RunCommand(CmdId::Save));
    m_active = m_diary.get();
    EXPECT_FALSE(m_router.RunCommand(CmdId::Save));  // the diary is not modified
    m_diary->modified = true;
    m_router.UpdateCommandStates();
    EXPECT_TRUE(action.isEnabled());
    EXPECT_TRUE(m_router.RunCommand(CmdId::Save));
    EXPECT_EQ(m_ran, (std::vector<QString>{QStringLiteral("frame"), QStringLiteral("diary")}));
}

// Commands that write are refused while the store is read-only: unwired, wired by Wire and
// wired by WireDiary alike, and whatever their own rules say; the others are not.
TEST_F(CommandRouterTest, WritingCommandsAreRefusedWhileTheStoreIsReadOnly) {
    EXPECT_TRUE(CCommandRouter::WritesToStore(CmdId::SaveAsDate));
    EXPECT_TRUE(CCommandRouter::WritesToStore(CmdId::DeleteEntry));
    EXPECT_FALSE(CCommandRouter::WritesToStore(CmdId::OpenByDate));

    m_router.Wire(CmdId::Merge, [this]() { m_ran.push_back(QStringLiteral("merge")); });
    // Given a handler past the router: the rule the router set from the start still holds.
    m_router.Commands().SetHandler(CmdId::Import, [this]() { m_ran.push_back(QStringLiteral("import")); });
    m_router.WireDiary(
        CmdId::SaveAsDate,
        [this](CDiaryFrameBase&) {
            m_ran.push_back(QStringLiteral("save as"));
            return true;
        },
        [](QAction& a, CDiaryFrameBase&) { a.setEnabled(true); });
    m_router.Wire(CmdId::OpenByDate, [this]() { m_ran.push_back(QStringLiteral("open")); });
    m_active = m_diary.get();
    m_readOnly = true;
    EXPECT_FALSE(m_router.RunCommand(CmdId::Merge));
    EXPECT_FALSE(m_router.RunCommand(CmdId::SaveAsDate));
    EXPECT_FALSE(m_router.RunCommand(CmdId::Import));
    EXPECT_TRUE(m_router.RunCommand(CmdId::OpenByDate));
    EXPECT_EQ(m_ran, std::vector<QString>{QStringLiteral("open")});

    m_readOnly = false;
    for (int command : {CmdId::Merge, CmdId::SaveAsDate, CmdId::Import}) EXPECT_TRUE(m_router.RunCommand(command)) << command;
    EXPECT_EQ(m_ran, (std::vector<QString>{QStringLiteral("open"), QStringLiteral("merge"), QStringLiteral("save as"),
                                           QStringLiteral("import")}));
}

}  // namespace
