/*
 * Shows progress as one rewritten line on the error stream and turns SIGINT into a cancel request
 * read by ProgressPump. m_lineOpen and m_lastPercent record whether a progress line is on screen.
 * EndLine, which runs before every message, prompt, new progress and destruction, closes that
 * line. Password prompts read a line from the input with echo off at a terminal and wipe the bytes
 * they held.
 */
#include "tools/terminalprogressport.h"

#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cstdlib>

#include "core/resources/stringtable.h"
#include "tools/cliports.h"

namespace {

// A file-wide flag written only by the handler; the sig_atomic_t type makes that write safe inside
// a signal handler. Every port shares it, and CancelOnInterrupt clears it.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// One line of `in` without its line end; nothing at the end of the input. The buffer that
// held it is wiped, since it may be a password.
std::optional<QByteArray> ReadLine(std::FILE* in) {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    // getline allocates the buffer itself; n < 0 means end of input or a read error, and both
    // count as no line.
    const ssize_t n = ::getline(&buffer, &capacity, in);
    if (n < 0) {
        std::free(buffer);
        return std::nullopt;
    }
    QByteArray line(buffer, qsizetype(n));
    // The whole capacity is wiped, not just the n bytes read.
    std::fill(buffer, buffer + capacity, '\0');
    std::free(buffer);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

CTerminalProgressPort::CTerminalProgressPort(CTerminalUiPort& terminal, std::FILE* err,
                                             std::FILE* in, bool progressLine)
    : CUiPortWrapper(terminal),
      m_terminal(terminal),
      m_err(err),
      m_in(in),
      m_progressLine(progressLine) {}

CTerminalProgressPort::CTerminalProgressPort(CTerminalUiPort& terminal)
    : CTerminalProgressPort(terminal, stderr, stdin, ::isatty(::fileno(stderr)) == 1) {}

CTerminalProgressPort::~CTerminalProgressPort() {
    EndLine();
    // The previous handler is restored only if this port installed its own.
    if (m_hooked) (void)::sigaction(SIGINT, &m_previous, nullptr);
}

void CTerminalProgressPort::CancelOnInterrupt() {
    // A second call changes nothing, so m_previous keeps the handler that was there before the
    // first call.
    if (m_hooked) return;
    g_interrupted = 0;
    struct sigaction on {};
    on.sa_handler = OnInterrupt;
    on.sa_flags = SA_RESETHAND;  // a second Ctrl+C finds the default action: the tool ends
    sigemptyset(&on.sa_mask);
    m_hooked = ::sigaction(SIGINT, &on, &m_previous) == 0;
}

void CTerminalProgressPort::Write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

void CTerminalProgressPort::EndLine() {
    if (!m_lineOpen) return;
    Write(QStringLiteral("\n"));
    m_lineOpen = false;
    m_lastPercent = -1;  // drawn again on the next pump
}

// Ends an open progress line before a message or question is shown, so it starts on a line of its
// own.
void CTerminalProgressPort::BeforeInteraction(int) { EndLine(); }

std::optional<QString> CTerminalProgressPort::AskPassword(int promptId, const QString& expected) {
    // Without an input stream, the prompt is left to the wrapped port.
    if (!m_in) return CUiPortWrapper::AskPassword(promptId, expected);
    EndLine();
    const int fd = ::fileno(m_in);
    termios saved{};
    // Echo is switched off only when the input is a terminal whose settings could be read, so they
    // can be restored.
    const bool terminal = fd >= 0 && ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    m_terminal.Error(QStringLiteral("[%1] %2 (one line on standard input)")
                         .arg(promptId)
                         .arg(CStringTable::Text(promptId).replace(u'\n', u' ')));
    std::optional<QByteArray> line;
    if (terminal) {
        // Typed at a terminal: the characters stay off the screen.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        (void)::tcsetattr(fd, TCSAFLUSH, &quiet);
        line = ReadLine(m_in);
        (void)::tcsetattr(fd, TCSAFLUSH, &saved);
        // The Enter key was not echoed, so a line end is written here to close the prompt line.
        Write(QStringLiteral("\n"));
    } else {
        line = ReadLine(m_in);
    }
    if (!line) return std::nullopt;
    QString password = QString::fromUtf8(*line);
    line->fill('\0');
    return password;
}

void CTerminalProgressPort::ProgressOpen(int titleId) {
    EndLine();
    m_title = CStringTable::Text(titleId);
    m_lastPercent = -1;
}

bool CTerminalProgressPort::ProgressPump(int percent) {
    // Redraws only when the percentage changes. With no progress line, nothing is drawn, but
    // cancellation is still reported.
    if (m_progressLine && percent != m_lastPercent) {
        m_lastPercent = percent;
        // "\r" returns to the start of the line, and the width of 3 pads 5 into "  5%".
        Write(QStringLiteral("\rlumivane-cli: %1 %2%").arg(m_title).arg(percent, 3));
        m_lineOpen = true;
    }
    // Without CancelOnInterrupt, this never asks to cancel.
    return m_hooked && g_interrupted != 0;
}

void CTerminalProgressPort::ProgressClose() { EndLine(); }
