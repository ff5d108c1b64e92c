// The program's commands as QActions, routed by number.
//
// One QAction per command of commands.tsv, owned by this table. Each carries its number
// (QAction::data), its caption (the text after a tab is the key text that menus show at the
// right) and, for the commands of the main frame's accelerator table, its keys as shortcuts
// in the context of the frame window. The frame wires a handler and, where the command's
// state depends on something, an update rule per number; triggering an action (menu, key)
// and Run(number) go the same way: the update rule decides, then the handler runs. A command
// without a handler is present and disabled. Unknown numbers are refused, never a crash.
#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class CCommandTable : public QObject {
    Q_OBJECT

public:
    using FHandler = std::function<void()>;
    using FUpdate = std::function<void(QAction&)>;

    explicit CCommandTable(QObject* parent = nullptr);
    ~CCommandTable() override;

    // The action of `command`, nullptr when commands.tsv has no such number.
    QAction* Action(int command) const;
    // Every command number, ascending.
    std::vector<int> Numbers() const;

    // Sets what the command does; an empty handler unwires it (the command is disabled).
    void SetHandler(int command, FHandler handler);
    // Sets the rule that enables, checks or relabels the action before it is shown or run.
    // The action arrives enabled; the rule disables it where needed.
    void SetUpdate(int command, FUpdate update);
    // What is wired now (empty when nothing is), so that a handler can be layered over it.
    FHandler Handler(int command) const;
    FUpdate UpdateRule(int command) const;
    // Makes the command's keys do nothing: bound, enabled, swallowed.
    void SetIgnored(int command);

    // Applies the command's update rule, then runs its handler when the command is enabled.
    // False for an unknown number, a command without a handler or a disabled one.
    bool Run(int command);
    // Applies the state rule of one command, or of every command (each time a menu opens):
    // without a handler disabled; with one enabled, then its update rule.
    void Update(int command);
    void UpdateAll();

    // Binds the keys of the accelerator table to `window`: every action with keys is added to
    // it (shortcut context Qt::WindowShortcut). From then on, a key press in that window first
    // applies the update rule of the command the key belongs to, so a key reaches the handler
    // exactly when a menu opened at that moment would show the command enabled.
    void AttachTo(QWidget* window);

    // The key sequences that the notation of commands.tsv stands for ("Ctrl+Down"); "Enter"
    // stands for both Enter keys (main block and keypad). Empty for unknown notation.
    static QList<QKeySequence> KeySequences(const QString& notation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SEntry {
        QAction* action = nullptr;
        FHandler handler;
        FUpdate update;
    };

    SEntry* Find(int command);

    QHash<int, SEntry> m_entries;
    // Key combination (QKeyCombination::toCombined, without the keypad modifier) -> command,
    // for the update at key time.
    QHash<int, int> m_keyCommands;
    QPointer<QWidget> m_window;
};
