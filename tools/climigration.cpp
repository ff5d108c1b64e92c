#include "tools/climigration.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "core/settings/appsettings.h"
#include "core/migration/oldversionmigration.h"
#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tools/cliports.h"

namespace {

enum EExit { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitInUse = 3 };

// One line of `in` without its line end; nothing at the end of the input.
std::optional<QByteArray> ReadLine(std::FILE* in) {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const ssize_t n = ::getline(&buffer, &capacity, in);
    if (n < 0) {
        std::free(buffer);
        return std::nullopt;
    }
    QByteArray line(buffer, qsizetype(n));
    std::fill(buffer, buffer + capacity, '\0');
    std::free(buffer);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

CCliMigration::CCliMigration(CTerminalUiPort& terminal, std::FILE* err, std::FILE* in,
                             bool progressLine)
    : m_terminal(terminal), m_err(err), m_in(in), m_progressLine(progressLine) {}

void CCliMigration::Write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

void CCliMigration::EndLine() {
    if (!m_lineOpen) return;
    Write(QStringLiteral("\n"));
    m_lineOpen = false;
    m_lastPercent = -1;  // drawn again on the next pump
}

void CCliMigration::ShowMessage(int id, const QList<QVariant>& args, EIcon icon) {
    EndLine();
    m_terminal.ShowMessage(id, args, icon);
}

void CCliMigration::ShowSystemError(const QString& text) {
    EndLine();
    m_terminal.ShowSystemError(text);
}

CUiPort::EAnswer CCliMigration::AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) {
    EndLine();
    return m_terminal.AskYesNo(id, args, defaultNo);
}

CUiPort::EAnswer CCliMigration::AskYesNoCancel(int id, const QList<QVariant>& args) {
    EndLine();
    return m_terminal.AskYesNoCancel(id, args);
}

std::optional<QString> CCliMigration::AskPassword(int promptId) {
    EndLine();
    const int fd = m_in ? ::fileno(m_in) : -1;
    termios saved{};
    const bool terminal = fd >= 0 && ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    m_terminal.Error(QStringLiteral("[%1] %2 (one line on standard input)")
                         .arg(promptId)
                         .arg(CStringTable::Text(promptId).replace(u'\n', u' ')));
    if (!m_in) return std::nullopt;
    std::optional<QByteArray> line;
    if (terminal) {
        // Typed at a terminal: the characters stay off the screen.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        (void)::tcsetattr(fd, TCSAFLUSH, &quiet);
        line = ReadLine(m_in);
        (void)::tcsetattr(fd, TCSAFLUSH, &saved);
        Write(QStringLiteral("\n"));
    } else {
        line = ReadLine(m_in);
    }
    if (!line) return std::nullopt;
    QString password = QString::fromUtf8(*line);
    line->fill('\0');
    return password;
}

void CCliMigration::ProgressOpen(int titleId) {
    EndLine();
    m_title = CStringTable::Text(titleId);
    m_lastPercent = -1;
}

bool CCliMigration::ProgressPump(int percent) {
    if (!m_progressLine || percent == m_lastPercent) return false;
    m_lastPercent = percent;
    Write(QStringLiteral("\rlumivane-cli: %1 %2%").arg(m_title).arg(percent, 3));
    m_lineOpen = true;
    return false;
}

void CCliMigration::ProgressClose() { EndLine(); }

int CCliMigration::Migrate(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out) {
    const QString storePath = args.positional.value(0);
    const QString folder = args.positional.value(1);
    if (!QFileInfo(folder).isDir()) {
        ui.Error(QStringLiteral("%1 is not a folder").arg(folder));
        return kExitUsage;
    }
    CCliMigration port(ui, stderr, stdin, ::isatty(::fileno(stderr)) == 1);
    CDiaryStore store(&port);
    store.SetStoreKey(CStoreKey::Application());
    switch (store.OpenStore(storePath)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            ui.Error(QStringLiteral("%1 is in use by another program; close it there first")
                         .arg(storePath));
            return kExitInUse;
        default:
            ui.Error(QStringLiteral("cannot open %1").arg(storePath));
            return kExitUsage;
    }
    if (store.IsReadOnly()) {
        ui.Error(QStringLiteral("%1 is read-only").arg(storePath));
        return kExitFailed;
    }
    if (!store.ValidateStore()) {
        port.Warn(StrId::StoreInvalid);
        return kExitFailed;
    }
    if (!COldVersionMigration::HoldsOldData(folder)) {
        port.Warn(StrId::NoOldData);
        return kExitFailed;
    }

    COldVersionMigration::SSetup setup;
    setup.converterPath = COldVersionMigration::ConverterIn(QCoreApplication::applicationDirPath());
    // The converter's output goes beside the store: a folder this user can write.
    setup.programFolder = QFileInfo(storePath).absolutePath();
    // No window here: old sticky-note positions are measured on the default window height.
    setup.mainWindowHeight = CAppSettings::kWindowHeight;
    COldVersionMigration migration(store, setup);
    const bool migrated = migration.MigrateFolder(folder);
    store.CloseStore();
    if (!migrated) return kExitFailed;
    const QByteArray line = QStringLiteral("migrated into %1\n").arg(storePath).toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), out);
    std::fflush(out);
    return kExitOk;
}
