// CCommandRouter: the program's commands by number, each to a handler and an update rule.
//
// It owns the command table (one QAction per command) and is where every part of the shell
// wires the commands it carries out: Wire sets a command's handler and update rule; WireDiary
// sets what the active diary window does with a command, on top of what was wired before for
// the case without one. Commands that write to the store are disabled while it is read-only,
// whichever way they are wired or come (menu, key, button, RunCommand). The main frame makes
// the router and tells it which diary window is active and whether the store is read-only;
// the windows get it to wire their commands and to run the frame's.
//
// Contract on failure: RunCommand answers false for an unknown number, a command without a
// handler or a disabled one, and then runs nothing.
#pragma once

#include <functional>
#include <memory>

class CCommandTable;
class CDiaryFrameBase;
class QAction;

class CCommandRouter {
public:
    using FActiveDiary = std::function<CDiaryFrameBase*()>;
    using FReadOnly = std::function<bool()>;
    using FHandler = std::function<void()>;
    using FUpdate = std::function<void(QAction&)>;
    using FDiaryHandler = std::function<bool(CDiaryFrameBase&)>;
    using FDiaryUpdate = std::function<void(QAction&, CDiaryFrameBase&)>;

    // `activeDiary` answers the active diary window (nullptr: none), `readOnly` whether the
    // store takes no writes; both are asked each time a rule is applied.
    CCommandRouter(FActiveDiary activeDiary, FReadOnly readOnly);
    ~CCommandRouter();
    CCommandRouter(const CCommandRouter&) = delete;
    CCommandRouter& operator=(const CCommandRouter&) = delete;

    CCommandTable& Commands() { return *m_commands; }
    // Whether the command writes to the store (and is refused while it is read-only).
    static bool WritesToStore(int command);

    // Sets a command's handler and update rule; commands that write to the store are
    // disabled on top of `update` while the store is read-only.
    void Wire(int command, FHandler handler, FUpdate update = {});
    // Commands that the active diary window takes first, as its document and views would:
    // while a diary window is active `handler` runs for it (and `update` decides), otherwise
    // what was wired before, if anything; a handler answering false hands the command on to
    // the one wired before. The read-only rule of Wire still applies.
    void WireDiary(int command, FDiaryHandler handler, FDiaryUpdate update = {});
    // Applies the update rules and runs the command when it is enabled.
    bool RunCommand(int command);
    // The update rules of every command (what a menu opening applies).
    void UpdateCommandStates();

private:
    std::unique_ptr<CCommandTable> m_commands;
    FActiveDiary m_activeDiary;
    FReadOnly m_readOnly;
};
