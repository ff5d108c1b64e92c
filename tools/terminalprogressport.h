// CTerminalProgressPort: the UI port of the long commands of lumivane-cli (export, import,
// compact, rebuild, merge, migrate).
//
// Messages and questions are shown by the terminal port it wraps, as every command shows
// them. Progress is one line "lumivane-cli: TITLE NN%" on the error stream, rewritten in place
// and drawn only when asked to (standard error is a terminal); a progress line on the screen
// is ended before any other text, so that text starts on a line of its own. A password
// prompt shows the prompt's text by number and reads one line of the input (not echoed when
// the input is a terminal); the end of the input cancels the prompt, and without an input
// the terminal port answers it (cancelled). With CancelOnInterrupt, Ctrl+C presses the
// cancel button of the progress (the next pump returns true) and a second Ctrl+C ends the
// tool at once; the previous handler is back when the port is destroyed. Nothing here fails.
#pragma once

#include <csignal>
#include <cstdio>
#include <optional>

#include "core/store/uiportwrapper.h"

class CTerminalUiPort;

class CTerminalProgressPort : public CUiPortWrapper {
public:
    // Shows through `terminal`; draws the progress line on `err` when `progressLine`; reads
    // passwords from `in` (none: the terminal port answers).
    CTerminalProgressPort(CTerminalUiPort& terminal, std::FILE* err, std::FILE* in,
                          bool progressLine);
    // The tool's own streams: standard error (a progress line when it is a terminal) and
    // standard input.
    explicit CTerminalProgressPort(CTerminalUiPort& terminal);
    ~CTerminalProgressPort() override;
    CTerminalProgressPort(const CTerminalProgressPort&) = delete;
    CTerminalProgressPort& operator=(const CTerminalProgressPort&) = delete;

    // From now until the port is destroyed, Ctrl+C asks the work to stop.
    void CancelOnInterrupt();

    std::optional<QString> AskPassword(int promptId, const QString& expected) override;
    void ProgressOpen(int titleId) override;
    bool ProgressPump(int percent) override;
    void ProgressClose() override;

protected:
    void BeforeInteraction(int id) override;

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
    bool m_hooked = false;
    struct sigaction m_previous {};
};
