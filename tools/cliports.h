// CTerminalUiPort: the UI port of the command-line tool.
//
// Every message the core shows goes to standard error as one "lumivane-cli: [NUMBER] TEXT"
// line, TEXT being the string table's text with its placeholders filled. The tool never
// waits for the keyboard: a question is answered from the command line (--yes: Yes or OK),
// otherwise with the safe answer (No, Cancel); a password prompt is always cancelled; progress is
// not shown and never asks to cancel.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdio>

#include "core/store/uiport.h"

class CTerminalUiPort : public CUiPort {
public:
    explicit CTerminalUiPort(std::FILE* err = stderr) : m_err(err) {}

    // Answers Yes to every question instead of No / Cancel.
    void SetAnswerYes(bool yes) { m_answerYes = yes; }

    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override;
    void ShowSystemError(const QString& text) override;
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override;
    EAnswer AskYesNoCancel(int id, const QList<QVariant>& args) override;
    EAnswer AskOkCancel(int id, const QList<QVariant>& args) override;
    std::optional<QString> AskPassword(int promptId, const QString& expected) override;
    void ProgressOpen(int titleId) override {}
    bool ProgressPump(int percent) override { return false; }
    void ProgressClose() override {}

    // A line of the tool's own (not from the string table): "lumivane-cli: TEXT".
    void Error(const QString& text);

private:
    void Print(const QString& line);

    std::FILE* m_err;
    bool m_answerYes = false;
};
