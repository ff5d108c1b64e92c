// lumivane-cli commands: migrate.
//
// `migrate STORE FOLDER` brings the data of older versions found in FOLDER into STORE
// (COldVersionMigration), answering its questions from --yes. CCliMigration is also the
// UI port the migration talks to on the command line: messages and questions go to the
// terminal port as every command shows them, progress is one line rewritten in place
// while standard error is a terminal, and a password prompt reads one line from standard
// input (not echoed on a terminal); the end of the input cancels the prompt. Exit codes:
// 0 at least one old file migrated, 1 nothing migrated, 2 usage error or a store that
// cannot be opened, 3 a store that another program has open.
#pragma once

#include <cstdio>
#include <optional>

#include "core/store/uiport.h"
#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliMigration : public CUiPort {
public:
    static int Migrate(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);

    // Shows through `terminal`; draws the progress line on `err` when `progressLine`;
    // reads passwords from `in`.
    CCliMigration(CTerminalUiPort& terminal, std::FILE* err, std::FILE* in, bool progressLine);

    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override;
    void ShowSystemError(const QString& text) override;
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override;
    EAnswer AskYesNoCancel(int id, const QList<QVariant>& args) override;
    std::optional<QString> AskPassword(int promptId) override;
    void ProgressOpen(int titleId) override;
    bool ProgressPump(int percent) override;
    void ProgressClose() override;

private:
    // Ends a progress line that is on the screen, so the next text starts on a line of its own.
    void EndLine();
    void Write(const QString& text);

    CTerminalUiPort& m_terminal;
    std::FILE* m_err;
    std::FILE* m_in;
    bool m_progressLine;
    QString m_title;
    int m_lastPercent = -1;
    bool m_lineOpen = false;
};
