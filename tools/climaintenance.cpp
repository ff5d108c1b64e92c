#include "tools/climaintenance.h"

#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <cstdlib>
#include <optional>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/maintenance/mergestore.h"
#include "core/store/storekey.h"
#include "core/maintenance/storemaintenance.h"
#include "tools/clicommands.h"
#include "tools/cliports.h"

namespace {

// The port of the maintenance commands. Messages and questions are shown as the terminal
// port shows them. On a terminal the progress is one line rewritten in place ("title
// NN%"); elsewhere it is not shown. A password is read from the terminal without echo, or,
// when standard input is not a terminal, as one line of it per prompt (none left: cancel).
class CMaintenancePort : public CUiPort {
public:
    CMaintenancePort(CTerminalUiPort& terminal, std::FILE* in, std::FILE* err)
        : m_terminal(terminal), m_in(in), m_err(err), m_tty(::isatty(::fileno(err)) != 0) {}

    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override {
        EndLine();
        m_terminal.ShowMessage(id, args, icon);
    }
    void ShowSystemError(const QString& text) override {
        EndLine();
        m_terminal.ShowSystemError(text);
    }
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override {
        EndLine();
        return m_terminal.AskYesNo(id, args, defaultNo);
    }
    EAnswer AskYesNoCancel(int id, const QList<QVariant>& args) override {
        EndLine();
        return m_terminal.AskYesNoCancel(id, args);
    }
    std::optional<QString> AskPassword(int promptId) override {
        EndLine();
        const int fd = ::fileno(m_in);
        const bool typed = ::isatty(fd) != 0;
        // The engine has shown what the password is for (text `promptId`) just before.
        (void)promptId;
        Print(typed ? QStringLiteral("lumivane-cli: password: ")
                    : QStringLiteral("lumivane-cli: password read from standard input\n"));
        termios saved{};
        const bool quiet = typed && ::tcgetattr(fd, &saved) == 0;
        if (quiet) {
            termios noEcho = saved;
            noEcho.c_lflag &= ~tcflag_t(ECHO);
            (void)::tcsetattr(fd, TCSAFLUSH, &noEcho);
        }
        char* line = nullptr;
        std::size_t capacity = 0;
        const ssize_t n = ::getline(&line, &capacity, m_in);
        if (quiet) {
            (void)::tcsetattr(fd, TCSAFLUSH, &saved);
            Print(QStringLiteral("\n"));
        }
        std::optional<QString> password;
        if (n >= 0) {
            QByteArray bytes(line, qsizetype(n));
            while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
            password = QString::fromUtf8(bytes);
        }
        std::free(line);
        return password;
    }
    void ProgressOpen(int titleId) override {
        EndLine();
        m_title = CStringTable::Text(titleId);
        m_percent = -1;
        ProgressPump(0);
    }
    bool ProgressPump(int percent) override {
        if (m_tty && percent != m_percent) {
            m_percent = percent;
            Print(QStringLiteral("\rlumivane-cli: %1 %2%").arg(m_title).arg(percent, 3));
            m_lineOpen = true;
        }
        return false;
    }
    void ProgressClose() override { EndLine(); }

private:
    void Print(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_err);
        std::fflush(m_err);
    }
    void EndLine() {
        if (!m_lineOpen) return;
        Print(QStringLiteral("\n"));
        m_lineOpen = false;
    }

    CTerminalUiPort& m_terminal;
    std::FILE* m_in;
    std::FILE* m_err;
    bool m_tty;
    bool m_lineOpen = false;
    QString m_title;
    int m_percent = -1;
};

void Out(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
}

// Opens the store to work on read-write, as the other commands do; kExitOk or the exit
// code of the failure (reported).
int OpenStore(CDiaryStore& store, const QString& path, CTerminalUiPort& ui) {
    store.SetStoreKey(CStoreKey::Application());
    switch (store.OpenStore(path)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            ui.Error(
                QStringLiteral("%1 is in use by another program; close it there first").arg(path));
            return CCliCommands::kExitInUse;
        default:
            ui.Error(QStringLiteral("cannot open %1").arg(path));
            return CCliCommands::kExitUsage;
    }
    if (store.IsReadOnly()) {
        ui.Error(QStringLiteral("%1 is read-only").arg(path));
        return CCliCommands::kExitFailed;
    }
    if (!store.ValidateStore()) {
        ui.Warn(StrId::StoreInvalid);
        return CCliCommands::kExitFailed;
    }
    return CCliCommands::kExitOk;
}

// Attachments stored as they are that a rebuild compresses.
std::size_t UncompressedAttachments(const CDiaryStore& store) {
    std::size_t n = 0;
    for (const CAttachmentHeader& h : store.ListAllAttachments())
        if (!h.compressed && CStoreMaintenance::ShouldCompress(h.name)) ++n;
    return n;
}

}  // namespace

int CCliMaintenance::Merge(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    const QString folder = args.positional[1];
    const bool deleteSource = args.Has(QStringLiteral("--delete-source"));
    const bool takeover = args.Has(QStringLiteral("--takeover"));
    CMaintenancePort port(ui, stdin, stderr);
    CDiaryStore store(&port);
    if (const int rc = OpenStore(store, path, ui); rc != CCliCommands::kExitOk) return rc;
    SMergeReport report;
    const bool ok =
        CMergeStore::RunMerge(store, folder, deleteSource,
                              takeover ? EMergeMode::Takeover : EMergeMode::Merge, port, &report);
    store.CloseStore();
    if (!ok) {
        port.Warn(StrId::MergeFailed);
        return CCliCommands::kExitFailed;
    }
    port.ShowMessage(takeover ? StrId::TakeoverDone : StrId::MergeDone, {},
                     CUiPort::EIcon::Information);
    const auto& m = report.merged;
    QString text =
        QStringLiteral(
            "merged into %1: %2 entries, %3 plain texts, %4 rich texts, %5 sticky notes, "
            "%6 attachments, %7 thumbnails\n")
            .arg(path)
            .arg(m[1])
            .arg(m[2])
            .arg(m[5])
            .arg(m[3])
            .arg(m[4])
            .arg(m[7]);
    if (report.adoptedSettings)
        text += report.passwordAdopted
                    ? QStringLiteral("took over the source's settings and password\n")
                    : QStringLiteral("took over the source's settings\n");
    if (deleteSource)
        text += report.sourceEmptied
                    ? QStringLiteral("the merged records were deleted from the source\n")
                    : QStringLiteral("the merged records could not be deleted from the source\n");
    Out(out, text);
    return deleteSource && !report.sourceEmptied ? CCliCommands::kExitFailed
                                                 : CCliCommands::kExitOk;
}

int CCliMaintenance::Compact(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    CMaintenancePort port(ui, stdin, stderr);
    CDiaryStore store(&port);
    if (const int rc = OpenStore(store, path, ui); rc != CCliCommands::kExitOk) return rc;
    if (port.AskYesNo(StrId::AskCompact, {}, false) != CUiPort::EAnswer::Yes)
        return CCliCommands::kExitFailed;
    const std::uint64_t before = store.BlockCount();
    const EMaintenanceResult result = CStoreMaintenance::CompactStore(store, port);
    const std::uint64_t after = store.BlockCount();
    store.CloseStore();
    switch (result) {
        case EMaintenanceResult::Done:
            port.ShowMessage(StrId::CompactDone, {}, CUiPort::EIcon::Information);
            Out(out,
                QStringLiteral("compacted %1: %2 -> %3 blocks\n").arg(path).arg(before).arg(after));
            return CCliCommands::kExitOk;
        case EMaintenanceResult::Failed:
            port.Warn(StrId::CompactFailed);
            break;
        case EMaintenanceResult::Cancelled:
            break;
    }
    return CCliCommands::kExitFailed;
}

int CCliMaintenance::Rebuild(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString path = args.positional[0];
    CMaintenancePort port(ui, stdin, stderr);
    CDiaryStore store(&port);
    if (const int rc = OpenStore(store, path, ui); rc != CCliCommands::kExitOk) return rc;
    const std::uint64_t before = store.BlockCount();
    const std::size_t toCompress = UncompressedAttachments(store);
    const EMaintenanceResult result = CStoreMaintenance::RebuildCompressed(store, port);
    const std::uint64_t after = store.BlockCount();
    store.CloseStore();
    switch (result) {
        case EMaintenanceResult::Done:
            Out(out, QStringLiteral("rebuilt %1: %2 -> %3 blocks, %4 attachments compressed\n")
                         .arg(path)
                         .arg(before)
                         .arg(after)
                         .arg(toCompress));
            return CCliCommands::kExitOk;
        case EMaintenanceResult::Failed:
            port.Warn(StrId::RebuildFailed);
            break;
        case EMaintenanceResult::Cancelled:
            break;
    }
    return CCliCommands::kExitFailed;
}
