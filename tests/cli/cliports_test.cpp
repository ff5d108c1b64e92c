// The ports of the tool. The terminal UI port: numbered messages on its error stream, and
// answers that never wait for the keyboard. The port of the long commands on top of it: the
// progress line, passwords read from the input, and Ctrl+C as the cancel button.
#include "tools/cliports.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "tools/terminalprogressport.h"

namespace {

// Runs `call` on a port writing into memory; returns what it wrote.
QString Captured(const std::function<void(CTerminalUiPort&)>& call) {
    // open_memstream gives a FILE that writes into a heap buffer it grows itself. The port lives
    // in an inner scope so it is destroyed, and has written all it will write, before the stream
    // is closed.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream) return QStringLiteral("<no stream>");
    {
        CTerminalUiPort port(stream);
        call(port);
    }
    // buffer and size are final only after fclose; the buffer then belongs to the caller and is
    // released with free.
    std::fclose(stream);
    const QString text = QString::fromUtf8(buffer, qsizetype(size));
    std::free(buffer);
    return text;
}

}  // namespace

// Each warning is written as "lumivane-cli: [id] ", then the formatted text, then one newline. The
// cases cover no argument, one argument and a text that runs over two lines.
TEST(cliTerminalUiPort, PrintsEveryMessageByNumberWithItsText) {
    struct SCase {
        int id;
        QList<QVariant> args;
    };
    const SCase cases[] = {
        {StrId::StoreInvalid, {}},
        {StrId::FileOpenFailed, {QStringLiteral("日記.txt")}},
        {StrId::StoreTooLarge, {}},  // a text over two lines stays one message
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        // Guards against an empty table entry, which would make the comparison below pass
        // trivially.
        ASSERT_FALSE(CStringTable::Text(c.id).isEmpty());
        const QString shown = Captured([&](CTerminalUiPort& p) { p.Warn(c.id, c.args); });
        EXPECT_EQ(shown, QStringLiteral("lumivane-cli: [%1] ").arg(c.id) +
                             CStringTable::Format(c.id, c.args) + u'\n');
    }
    // Text that is not a string-table message is shown as it stands, '%' included.
    EXPECT_EQ(Captured([](CTerminalUiPort& p) { p.ShowSystemError(QStringLiteral("100% %1 %s")); }),
              QStringLiteral("lumivane-cli: 100% %1 %s\n"));
}

// The answer-yes flag alone picks each answer. With it set: Yes, Yes and OK. Without it: No,
// Cancel and Cancel. In both cases no password is given and the pump never cancels.
TEST(cliTerminalUiPort, AnswersQuestionsFromTheCommandLineAndNeverGivesAPassword) {
    struct SCase {
        bool yes;
        CUiPort::EAnswer yesNo;
        CUiPort::EAnswer yesNoCancel;
        CUiPort::EAnswer okCancel;
    };
    const SCase cases[] = {
        {false, CUiPort::EAnswer::No, CUiPort::EAnswer::Cancel, CUiPort::EAnswer::Cancel},
        {true, CUiPort::EAnswer::Yes, CUiPort::EAnswer::Yes, CUiPort::EAnswer::Ok},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.yes);
        CUiPort::EAnswer yesNo{};
        CUiPort::EAnswer yesNoCancel{};
        CUiPort::EAnswer okCancel{};
        // Both start at values the port must overwrite, so a call that leaves them unset still
        // fails the checks.
        std::optional<QString> password = QStringLiteral("unset");
        bool cancel = true;
        const QString shown = Captured([&](CTerminalUiPort& p) {
            p.SetAnswerYes(c.yes);
            yesNo = p.AskYesNo(StrId::StoreInvalid, {}, false);
            yesNoCancel = p.AskYesNoCancel(StrId::DiskFull, {});
            okCancel = p.AskOkCancel(StrId::AskRemovePassword, {});
            password = p.AskPassword(StrId::StoreInvalid, QString());
            p.ProgressOpen(StrId::DiskFull);
            cancel = p.ProgressPump(50);
            p.ProgressClose();
        });
        EXPECT_EQ(yesNo, c.yesNo);
        EXPECT_EQ(yesNoCancel, c.yesNoCancel);
        EXPECT_EQ(okCancel, c.okCancel);
        EXPECT_FALSE(password.has_value());
        EXPECT_FALSE(cancel);
        // Each question is shown once, numbered, with the answer taken.
        const QStringList lines = shown.split(u'\n', Qt::SkipEmptyParts);
        // Exactly four non-empty lines: three questions and the password prompt. The progress
        // calls on this port add no line of their own.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("lumivane-cli: [%1] ").arg(StrId::StoreInvalid)));
        EXPECT_TRUE(lines[0].endsWith(c.yes ? QLatin1String("-> Yes") : QLatin1String("-> No")));
        EXPECT_TRUE(
            lines[1].startsWith(QStringLiteral("lumivane-cli: [%1] ").arg(StrId::DiskFull)));
        EXPECT_TRUE(
            lines[1].endsWith(c.yes ? QLatin1String("-> Yes") : QLatin1String("-> Cancel")));
        EXPECT_TRUE(
            lines[2].startsWith(QStringLiteral("lumivane-cli: [%1] ").arg(StrId::AskRemovePassword)));
        EXPECT_TRUE(
            lines[2].endsWith(c.yes ? QLatin1String("-> OK") : QLatin1String("-> Cancel")));
        // The password prompt ends in Cancel even when the answer-yes flag is set.
        EXPECT_TRUE(lines[3].endsWith(QLatin1String("-> Cancel")));
    }
}

// ---- The port of the long commands ---------------------------------------------------------

namespace {

// Runs `call` on a progress port writing into memory and reading `input` (no input at all
// when empty); returns what it wrote.
QString CapturedProgress(const QByteArray& input, bool progressLine,
                         const std::function<void(CTerminalProgressPort&)>& call) {
    // The error stream is captured as in Captured. The input comes from fmemopen over the bytes of
    // `input`, but the port is handed nullptr instead when `input` is empty, so it has no input at
    // all. The input stream is closed only if it was made.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&buffer, &size);
    std::FILE* in = fmemopen(const_cast<char*>(input.isEmpty() ? "" : input.constData()),
                             std::size_t(input.size()), "r");
    if (!err) return QStringLiteral("<no stream>");
    {
        CTerminalUiPort terminal(err);
        // The progress port shares the error stream with the terminal port, so the progress line
        // and the messages interleave in one buffer in the order they were written.
        CTerminalProgressPort port(terminal, err, input.isEmpty() ? nullptr : in, progressLine);
        call(port);
    }
    std::fclose(err);
    if (in) std::fclose(in);
    const QString text = QString::fromUtf8(buffer, qsizetype(size));
    std::free(buffer);
    return text;
}

// volatile sig_atomic_t is the type a signal handler may portably write.
volatile std::sig_atomic_t g_testInterrupts = 0;
// Counts each SIGINT that reaches the handler installed by the test, not one taken by the port.
void CountInterrupt(int) { g_testInterrupts = g_testInterrupts + 1; }

}  // namespace

// With the progress line on, each new percentage redraws the line after a "\r". The second pump at
// 10 draws nothing because the value did not change. Warn first ends the progress line with "\n",
// then prints the message. The next pump draws the line again, and close ends it with "\n". With
// the progress line off, only the message is written.
TEST(cliTerminalProgressPort, DrawsOneProgressLineOnATerminalOnly) {
    auto run = [](CTerminalProgressPort& p) {
        p.ProgressOpen(StrId::Migrating);
        EXPECT_FALSE(p.ProgressPump(10));
        EXPECT_FALSE(p.ProgressPump(10));
        EXPECT_FALSE(p.ProgressPump(55));
        p.Warn(StrId::StoreInvalid);
        EXPECT_FALSE(p.ProgressPump(60));
        p.ProgressClose();
    };
    const QString title = CStringTable::Text(StrId::Migrating);
    const QString message =
        QStringLiteral("lumivane-cli: [142] ") + CStringTable::Format(StrId::StoreInvalid, {});
    EXPECT_EQ(CapturedProgress({}, true, run),
              QStringLiteral("\rlumivane-cli: %1  10%").arg(title) +
                  QStringLiteral("\rlumivane-cli: %1  55%\n").arg(title) + message +
                  QStringLiteral("\n\rlumivane-cli: %1  60%\n").arg(title));
    EXPECT_EQ(CapturedProgress({}, false, run), message + u'\n');
}

// The input holds two lines. The "\r\n" ending is stripped, the UTF-8 bytes are decoded, and the
// third call finds the input at its end and gets nullopt. Each call shows the numbered prompt
// once, and the typed text never appears in the output.
TEST(cliTerminalProgressPort, ReadsOnePasswordLineEachAndCancelsAtTheEnd) {
    std::vector<std::optional<QString>> got;
    const QString shown =
        CapturedProgress("first\r\n日本語\n", false, [&](CTerminalProgressPort& p) {
            for (int i = 0; i < 3; ++i)
                got.push_back(p.AskPassword(StrId::OldDataPassword, QString()));
        });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], QStringLiteral("first"));
    EXPECT_EQ(got[1], QStringLiteral("日本語"));
    EXPECT_EQ(got[2], std::nullopt);
    EXPECT_EQ(shown.count(QStringLiteral("[204]")), 3);
    EXPECT_FALSE(shown.contains(QStringLiteral("first")));
    // Without an input the terminal port answers every prompt: cancelled.
    std::optional<QString> none = QStringLiteral("x");
    const QString cancelled = CapturedProgress({}, false, [&](CTerminalProgressPort& p) {
        none = p.AskPassword(StrId::OldDataPassword, QString());
    });
    EXPECT_EQ(none, std::nullopt);
    EXPECT_TRUE(cancelled.endsWith(QLatin1String("-> Cancel\n")));
}

// A counting SIGINT handler is installed first and the previous one is saved. Without
// CancelOnInterrupt, Ctrl+C reaches the counting handler and the pump goes on. With it, the port
// takes the signal and the next pump reports cancel. In both cases the counting handler must be
// back in place once the port is destroyed.
TEST(cliTerminalProgressPort, CtrlCCancelsOnlyWhenAskedAndTheOldHandlerComesBack) {
    struct sigaction counting {};
    counting.sa_handler = CountInterrupt;
    sigemptyset(&counting.sa_mask);
    struct sigaction saved {};
    // Kept in `saved` so the runner's own SIGINT handler is put back after the loop.
    ASSERT_EQ(::sigaction(SIGINT, &counting, &saved), 0);
    g_testInterrupts = 0;
    struct SCase {
        bool cancelOnInterrupt;
        bool cancelled;  // what the pump after Ctrl+C answers
        int counted;     // Ctrl+C that reached the handler from before the port
    };
    const SCase cases[] = {{false, false, 1}, {true, true, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.cancelOnInterrupt);
        g_testInterrupts = 0;
        bool before = true;
        bool after = false;
        CapturedProgress({}, false, [&](CTerminalProgressPort& p) {
            if (c.cancelOnInterrupt) p.CancelOnInterrupt();
            p.ProgressOpen(StrId::Migrating);
            // Before any signal the pump must not report cancel.
            before = p.ProgressPump(1);
            // raise does not return until the handler has run, so the pump after it already sees
            // the interrupt.
            std::raise(SIGINT);
            after = p.ProgressPump(2);
        });
        EXPECT_FALSE(before);
        EXPECT_EQ(after, c.cancelled);
        EXPECT_EQ(g_testInterrupts, c.counted);
        // The handler from before the port is in place again.
        struct sigaction now {};
        // A null new action only reads the handler now installed.
        ASSERT_EQ(::sigaction(SIGINT, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, &CountInterrupt);
    }
    ::sigaction(SIGINT, &saved, nullptr);
}
