#include "shell/common/commandrouter.h"

#include <QAction>
#include <algorithm>
#include <iterator>

#include "core/resources/commandids.h"
#include "shell/common/commandtable.h"
#include "shell/common/diaryframebase.h"

namespace {

// Commands that write to the store, refused while it is read-only.
constexpr int kWritingCommands[] = {
    CmdId::Merge,  // merge
    CmdId::ChangePassword,  // password change
    CmdId::Compact,  // compaction
    CmdId::AttachFile,  // attach a file or picture
    CmdId::SaveAsDate,  // save with another date
    CmdId::DeleteEntry,  // delete an entry
    CmdId::MigrateOldVersion,  // old-version migration
    CmdId::ManageAttachments,  // attachment management
    CmdId::Import,  // import
    CmdId::TakeOver,  // takeover from another computer
    CmdId::SecuritySettings,  // security settings (kept in the store header)
};

}  // namespace

CCommandRouter::CCommandRouter(FActiveDiary activeDiary, FReadOnly readOnly)
    : m_commands(std::make_unique<CCommandTable>()),
      m_activeDiary(std::move(activeDiary)),
      m_readOnly(std::move(readOnly)) {
    // The read-only rule holds from the start, also for writing commands nobody wired yet.
    for (int command : kWritingCommands) Wire(command, {});
}

CCommandRouter::~CCommandRouter() = default;

bool CCommandRouter::WritesToStore(int command) {
    return std::find(std::begin(kWritingCommands), std::end(kWritingCommands), command) != std::end(kWritingCommands);
}

void CCommandRouter::Wire(int command, FHandler handler, FUpdate update) {
    const bool writes = WritesToStore(command);
    if (handler) m_commands->SetHandler(command, std::move(handler));
    m_commands->SetUpdate(command, [this, writes, update = std::move(update)](QAction& a) {
        if (update) update(a);
        // Nothing reaches a read-only store with a write, whichever way the command comes.
        if (writes && m_readOnly()) a.setEnabled(false);
    });
}

void CCommandRouter::WireDiary(int command, FDiaryHandler handler, FDiaryUpdate update) {
    const bool writes = WritesToStore(command);
    CCommandTable::FHandler frameHandler = m_commands->Handler(command);
    CCommandTable::FUpdate frameUpdate = m_commands->UpdateRule(command);
    const bool frameWired = static_cast<bool>(frameHandler);
    m_commands->SetHandler(command, [this, handler = std::move(handler), frameHandler]() {
        if (CDiaryFrameBase* diary = m_activeDiary(); diary && handler(*diary)) return;
        if (frameHandler) frameHandler();
    });
    m_commands->SetUpdate(command, [this, writes, frameWired, update = std::move(update), frameUpdate](QAction& a) {
        if (CDiaryFrameBase* diary = m_activeDiary()) {
            if (update) update(a, *diary);
            if (writes && m_readOnly()) a.setEnabled(false);
            return;
        }
        if (!frameWired) {
            a.setEnabled(false);
            return;
        }
        if (frameUpdate) frameUpdate(a);
    });
}

bool CCommandRouter::RunCommand(int command) {
    UpdateCommandStates();
    return m_commands->Run(command);
}

void CCommandRouter::UpdateCommandStates() { m_commands->UpdateAll(); }
