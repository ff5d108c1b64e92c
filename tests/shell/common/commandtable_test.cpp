// The command table: one action per command, routing by number through the update rule to
// the handler, and the keys of the frame's accelerator table bound on the frame window.
#include "shell/common/commandtable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <map>
#include <string>

#include "core/resources/menutable.h"

namespace {

// Reduces each sequence to the int of its first chord, or -1 when it is empty or has several
// chords, then sorts. Lists that hold the same single-chord keys in any order therefore compare
// equal: {Ctrl+Insert, Ctrl+C} and {Ctrl+C, Ctrl+Insert} give the same result.
QList<int> Combined(QList<QKeySequence> keys) {
    QList<int> out;
    // Only single-chord sequences keep their value. Every other sequence collapses to -1, so two
    // different multi-chord sequences would look alike here.
    for (const QKeySequence& key : keys) out.append(key.count() == 1 ? key[0].toCombined() : -1);
    // Shortcut order is not part of what is checked, so both sides are sorted before they are
    // compared.
    std::sort(out.begin(), out.end());
    return out;
}

// The frame's accelerator table, key by key.
struct SKeyCase {
    // Command number the keys belong to.
    int command;
    // Expected shortcuts of the command, in any order, because Combined sorts them.
    QList<QKeySequence> keys;
};
// A function-local static built on the first call. The binding test and the key fixture read the
// same rows, so the keys that are checked and the keys that are pressed cannot drift apart.
const QList<SKeyCase>& AcceleratorTable() {
    static const QList<SKeyCase> table = {
        {32995, {Qt::Key_F11}},
        {33010, {Qt::Key_F12}},
        {32768, {Qt::Key_Escape}},
        {32772, {Qt::Key_F2}},
        {32841, {Qt::ALT | Qt::SHIFT | Qt::Key_D}},
        {32884, {Qt::CTRL | Qt::Key_O}},
        {32807, {Qt::CTRL | Qt::Key_I}},
        {32806, {Qt::CTRL | Qt::Key_T}},
        {32832, {Qt::Key_F6}},
        {33050, {Qt::SHIFT | Qt::Key_F6}},
        {32777, {Qt::Key_F4}},
        {32813, {Qt::ALT | Qt::SHIFT | Qt::Key_C}},
        {32814, {Qt::ALT | Qt::SHIFT | Qt::Key_R}},
        {32947, {Qt::CTRL | Qt::Key_B}},
        {57634, {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert}},
        {57635, {Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_X}},
        {57637, {Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert}},
        {57642, {Qt::CTRL | Qt::Key_A}},
        {57643, {Qt::CTRL | Qt::Key_Z}},
        {57607, {Qt::CTRL | Qt::Key_P}},
        {32821, {Qt::Key_F3}},
        {32818, {Qt::CTRL | Qt::Key_F}},
        {32822, {Qt::SHIFT | Qt::Key_F3}},
        {32880, {Qt::CTRL | Qt::Key_L}},
        {57667, {Qt::Key_F1}},
        {32816, {Qt::Key_F9}},
        {32874, {Qt::Key_F8}},
        {32833, {Qt::Key_F5}},
        // Enter is both the main-block key (Return) and the keypad key.
        {32802,
         {Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Return,
          Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Enter}},
        {32843, {Qt::CTRL | Qt::Key_M}},
        {32786, {Qt::CTRL | Qt::Key_Down, Qt::CTRL | Qt::Key_Right}},
        {32785, {Qt::CTRL | Qt::Key_Up, Qt::CTRL | Qt::Key_Left}},
        {57860, {Qt::ALT | Qt::Key_Return, Qt::ALT | Qt::Key_Enter}},
        {57681, {Qt::SHIFT | Qt::Key_F7}},
        {33102, {Qt::CTRL | Qt::SHIFT | Qt::Key_Left}},
        {32771, {Qt::CTRL | Qt::Key_D}},
        // Not in the table: the key that closes a child window, shown in the caption of 57602.
        {57602, {Qt::CTRL | Qt::Key_F4}},
    };
    return table;
}

// Checks both directions. Each command the table knows has exactly the keys of its row, or none if
// it has no row. Each row's command exists in the table. No key is owned by two commands.
TEST(CommandTable, BoundKeysAreExactlyTheAcceleratorTable) {
    CCommandTable table;
    std::map<int, QList<QKeySequence>> expected;
    // A duplicated command row would overwrite the earlier one in the map, and the count check
    // below would then fail. The table lists 37 distinct commands.
    for (const SKeyCase& c : AcceleratorTable()) expected[c.command] = c.keys;
    ASSERT_EQ(expected.size(), 37u);

    // Maps each combined key to the first command that claimed it. emplace refuses a second claim,
    // and the message names the earlier owner.
    std::map<int, int> owners;  // every key bound once only
    // Goes over every number in the table, not only the rows, so a command that is missing from
    // the accelerator table must have no shortcut at all.
    for (int command : table.Numbers()) {
        SCOPED_TRACE(command);
        QAction* action = table.Action(command);
        const auto it = expected.find(command);
        // A command with no row expects an empty list.
        const QList<QKeySequence> want = it == expected.end() ? QList<QKeySequence>{} : it->second;
        EXPECT_EQ(Combined(action->shortcuts()), Combined(want));
        for (int key : Combined(action->shortcuts()))
            EXPECT_TRUE(owners.emplace(key, command).second) << "key also bound to " << owners[key];
    }
    // The loop above only visits numbers the table has, so a row whose command the table lacks
    // would pass unseen without this check.
    for (const auto& [command, keys] : expected)
        EXPECT_NE(table.Action(command), nullptr) << command;
}

// KeySequences gives nothing when any part is unknown, whether the key name or the modifier name,
// rather than a partial sequence. A valid "Shift+Insert" gives one single-chord sequence.
TEST(CommandTable, KeyNotation) {
    EXPECT_TRUE(CCommandTable::KeySequences(QStringLiteral("Ctrl+Bogus")).isEmpty());
    EXPECT_TRUE(CCommandTable::KeySequences(QStringLiteral("Bogus+Enter")).isEmpty());
    EXPECT_EQ(Combined(CCommandTable::KeySequences(QStringLiteral("Shift+Insert"))),
              Combined({Qt::SHIFT | Qt::Key_Insert}));
}

// The table builds one action per entry of CMenuTable::Commands. Each action carries its number in
// data() and the caption as its text. The menu test's Numbers helper relies on that data().
TEST(CommandTable, OneActionPerCommandWithNumberAndCaption) {
    CCommandTable table;
    const auto& commands = CMenuTable::Commands();
    // Equal counts, together with a lookup that succeeds for every command, leave no room for
    // extra actions.
    ASSERT_EQ(table.Numbers().size(), commands.size());
    for (const CMenuTable::SCommand& command : commands) {
        SCOPED_TRACE(command.command);
        QAction* action = table.Action(command.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->data().toInt(), command.command);
        EXPECT_EQ(action->text(), command.caption);
    }
    // The key text stays in the text, where menus draw it; tool buttons get the caption alone.
    EXPECT_EQ(table.Action(32786)->text(), QStringLiteral("先頭の日記を開く(&N)\tCtrl+↓"));
    // The icon text is the text cut off before the tab, so the key text is dropped.
    EXPECT_EQ(table.Action(32786)->iconText(), QStringLiteral("先頭の日記を開く(&N)"));
    // The tool tip drops the "(&F)" mnemonic and puts the key text from the caption in
    // parentheses. The caption here is "検索(&F)\tCtrl+F", as the menu test shows.
    EXPECT_EQ(table.Action(32818)->toolTip(), QStringLiteral("検索(Ctrl+F)"));
    // An unknown number yields nullptr rather than a placeholder action.
    EXPECT_EQ(table.Action(424242), nullptr);
}

// Table of cases: whether the action is enabled, and whether Run and trigger reach the handler,
// depend on the handler and on what the update rule decides.
TEST(CommandTable, RunAndUpdateFollowHandlerAndRule) {
    enum class ERule { None, Enables, Disables };
    const struct {
        const char* what;
        // Whether a handler is set.
        bool wired;
        ERule rule;
        // Expected result: enabled, Run returns true, and the handler runs.
        bool runs;
    } cases[] = {
        {"handler, no rule", true, ERule::None, true},
        {"handler, rule enables", true, ERule::Enables, true},
        {"handler, rule disables", true, ERule::Disables, false},
        {"no handler", false, ERule::None, false},
        {"no handler, rule enables", false, ERule::Enables, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table per case, so a handler or rule from one case cannot leak into the next.
        CCommandTable table;
        const int command = 32845;
        int ran = 0;
        int checked = 0;
        if (c.wired) table.SetHandler(command, [&] { ++ran; });
        if (c.rule != ERule::None)
            table.SetUpdate(command, [&, enable = c.rule == ERule::Enables](QAction& action) {
                action.setEnabled(enable);
                action.setCheckable(true);
                action.setChecked(true);
                ++checked;
            });
        // Without a rule, an action is enabled exactly when it has a handler. A rule can disable a
        // wired command but cannot make an unwired one run.
        table.UpdateAll();
        QAction* action = table.Action(command);
        EXPECT_EQ(action->isEnabled(), c.runs);
        EXPECT_EQ(action->isChecked(), c.rule != ERule::None);  // the rule ran either way
        // Run applies the same decision as UpdateAll: true only with a handler and with no rule,
        // or a rule that enables.
        EXPECT_EQ(table.Run(command), c.runs);
        EXPECT_EQ(ran, c.runs ? 1 : 0);
        // The action's own trigger goes the same way as Run.
        if (action->isEnabled()) action->trigger();
        EXPECT_EQ(ran, c.runs ? 2 : 0);
    }
}

// The rule is applied again each time the command is attempted, not only when UpdateAll runs.
TEST(CommandTable, RunChecksTheRuleAtTheMomentOfRunning) {
    CCommandTable table;
    bool allowed = true;
    int ran = 0;
    table.SetHandler(32843, [&] { ++ran; });
    table.SetUpdate(32843, [&](QAction& action) { action.setEnabled(allowed); });
    table.UpdateAll();
    ASSERT_TRUE(table.Action(32843)->isEnabled());
    allowed = false;  // e.g. the store became read-only since the menu was last shown
    // The action is still enabled from the last UpdateAll, yet this trigger must not reach the
    // handler. The rule, run again now, disables it.
    table.Action(32843)->trigger();
    EXPECT_FALSE(table.Run(32843));
    EXPECT_EQ(ran, 0);
    // The refused attempt has also left the action disabled.
    EXPECT_FALSE(table.Action(32843)->isEnabled());
}

// Every setter and Update ignore a number the table does not know. FAIL inside the callbacks would
// record a failure if either were ever stored and called.
TEST(CommandTable, UnknownNumbersAreRefused) {
    CCommandTable table;
    table.SetHandler(424242, [] { FAIL(); });
    table.SetUpdate(424242, [](QAction&) { FAIL(); });
    table.SetIgnored(424242);
    table.Update(424242);
    EXPECT_FALSE(table.Run(424242));
}

TEST(CommandTable, UnwiringAndIgnoring) {
    CCommandTable table;
    table.SetHandler(32806, [] {});
    // Setting nullptr removes the handler, and the command then counts as unwired.
    table.SetHandler(32806, nullptr);
    table.UpdateAll();
    EXPECT_FALSE(table.Action(32806)->isEnabled());
    EXPECT_FALSE(table.Run(32806));

    table.SetUpdate(32768, [](QAction& action) { action.setEnabled(false); });
    // Ignoring also makes Run return true with no handler, so the key counts as handled.
    table.SetIgnored(32768);  // drops the rule: an ignored key is always swallowed
    table.UpdateAll();
    EXPECT_TRUE(table.Action(32768)->isEnabled());
    EXPECT_TRUE(table.Run(32768));
}

// The handler replaces itself while it runs. The test passes only if the running closure and its
// captures stay alive until it returns.
TEST(CommandTable, HandlerMayRewireItsOwnCommandWhileRunning) {
    CCommandTable table;
    std::string seen;
    const std::string text(200, 'x');  // long enough to live on the heap inside the closure
    table.SetHandler(32806, [&table, &seen, text] {
        table.SetHandler(32806, [] {});
        seen = text;  // the closure must still be alive here
    });
    // Run returns true because the handler existed when the run began.
    EXPECT_TRUE(table.Run(32806));
    EXPECT_EQ(seen, text);
}

// Records the keys that reach it, i.e. that no shortcut took.
class CKeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    // Combined key values (key plus modifiers) of each press that reached this widget, in order of
    // arrival.
    QList<int> keys;

protected:
    // Pure modifier presses are dropped, so a click such as Shift+F6 is recorded as one combined
    // value.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Control:
            case Qt::Key_Shift:
            case Qt::Key_Alt:
                return;  // the modifiers pressed on their own before the key
            default:
                keys.append(event->keyCombination().toCombined());
        }
    }
};

// A window with a focused recorder child and the table attached to the window. Every accelerator
// command is wired to count its runs in ran, so a key press either counts a command or lands in
// the recorder.
class CommandTableKeys : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(240, 120);
        recorder = new CKeyRecorder(&window);
        recorder->setFocusPolicy(Qt::StrongFocus);
        recorder->resize(100, 50);
        // Keys are bound on the window before it is shown and activated.
        table.AttachTo(&window);
        Activate(&window);
        // Focus goes to the recorder after activation, so keys that no shortcut takes arrive
        // there.
        recorder->setFocus();
        for (const SKeyCase& c : AcceleratorTable())
            table.SetHandler(c.command, [this, command = c.command] { ++ran[command]; });
    }

    // Window-bound shortcuts only fire in the active window, so the window is activated and the
    // helper waits for it. ASSERT in a void helper records the failure and returns from the helper
    // only.
    static void Activate(QWidget* widget) {
        widget->show();
        QApplication::setActiveWindow(widget);
        widget->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    }

    // Declared before table, so the table is destroyed first while the window still exists. The
    // recorder is owned by the window.
    QWidget window;
    CKeyRecorder* recorder = nullptr;
    CCommandTable table;
    // Command number mapped to the number of times its handler ran.
    std::map<int, int> ran;
};

// Each click runs exactly its own command once and nothing reaches the recorder. This includes the
// second key of a two-key command and Return and keypad Enter for the same command.
TEST_F(CommandTableKeys, KeysRunTheirCommands) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    } cases[] = {
        {Qt::Key_T, Qt::ControlModifier, 32806},
        {Qt::Key_Down, Qt::ControlModifier, 32786},
        {Qt::Key_Right, Qt::ControlModifier, 32786},
        {Qt::Key_Up, Qt::ControlModifier, 32785},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 33102},
        {Qt::Key_Insert, Qt::ControlModifier, 57634},
        {Qt::Key_Delete, Qt::ShiftModifier, 57635},
        {Qt::Key_F3, Qt::ShiftModifier, 32822},
        {Qt::Key_F11, Qt::NoModifier, 32995},
        {Qt::Key_Return, Qt::AltModifier, 57860},
        {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, 57860},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 32802},
        {Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier, 32841},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Reset per case, so the map comparison below also proves that no other command ran.
        ran.clear();
        recorder->keys.clear();
        QTest::keyClick(recorder, c.key, c.modifiers);
        EXPECT_EQ(ran, (std::map<int, int>{{c.command, 1}}));
        EXPECT_TRUE(recorder->keys.isEmpty());
    }
}

TEST_F(CommandTableKeys, UnwiredKeysPassThroughAndIgnoredKeysAreSwallowed) {
    table.SetHandler(32772, nullptr);
    table.SetHandler(32768, nullptr);
    // UpdateAll disables the two unwired actions, so their keys are not taken and go on to the
    // focus widget.
    table.UpdateAll();
    QTest::keyClick(recorder, Qt::Key_F2);
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_EQ(recorder->keys, (QList<int>{Qt::Key_F2, Qt::Key_Escape}));

    // No UpdateAll follows, yet the next Escape is swallowed: ignoring takes effect at once.
    table.SetIgnored(32768);
    recorder->keys.clear();
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_TRUE(recorder->keys.isEmpty());
    // Neither key ran anything, since both handlers were removed and ignoring runs no handler.
    EXPECT_TRUE(ran.empty());
}

// The rule is applied when the key is pressed, not only when UpdateAll last ran.
TEST_F(CommandTableKeys, KeyAppliesTheUpdateRuleWhenPressed) {
    bool sidebarShown = false;
    table.SetUpdate(32832, [&](QAction& action) { action.setEnabled(sidebarShown); });
    table.UpdateAll();
    ASSERT_FALSE(table.Action(32832)->isEnabled());

    sidebarShown = true;  // shown since the last menu opened: F6 works at once
    QTest::keyClick(recorder, Qt::Key_F6);
    // The key fires although the last UpdateAll left the action disabled.
    EXPECT_EQ(ran[32832], 1);

    sidebarShown = false;  // hidden again: F6 does nothing and goes on to the focus widget
    QTest::keyClick(recorder, Qt::Key_F6);
    EXPECT_EQ(ran[32832], 1);
    // The refused F6 is not swallowed; it reaches the focus widget exactly once.
    EXPECT_EQ(recorder->keys, QList<int>{Qt::Key_F6});
}

// The shortcuts fire only in the window the table is attached to, and AttachTo moves them.
TEST_F(CommandTableKeys, KeysBelongToTheAttachedWindowOnly) {
    QWidget other;
    other.resize(100, 100);
    Activate(&other);
    // Ctrl+T goes to a window the table is not attached to, so nothing runs.
    QTest::keyClick(&other, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(ran.empty());

    // Moving the table to the other window moves the keys with it.
    table.AttachTo(&other);
    QTest::keyClick(&other, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(ran[32806], 1);
    Activate(&window);
    // After the move, the first window no longer owns the key, so the count stays at 1.
    QTest::keyClick(recorder, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(ran[32806], 1);
    // Detaches before the local other is destroyed at the end of the test, which happens before
    // the fixture's table goes.
    table.AttachTo(nullptr);
}

}  // namespace
