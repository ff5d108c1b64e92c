// The terminal UI port: numbered messages on its error stream, and answers that never wait
// for the keyboard.
#include "tools/cliports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"

namespace {

// Runs `call` on a port writing into memory; returns what it wrote.
QString Captured(const std::function<void(CTerminalUiPort&)>& call) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream) return QStringLiteral("<no stream>");
    {
        CTerminalUiPort port(stream);
        call(port);
    }
    std::fclose(stream);
    const QString text = QString::fromUtf8(buffer, qsizetype(size));
    std::free(buffer);
    return text;
}

}  // namespace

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
        ASSERT_FALSE(CStringTable::Text(c.id).isEmpty());
        const QString shown = Captured([&](CTerminalUiPort& p) { p.Warn(c.id, c.args); });
        EXPECT_EQ(shown, QStringLiteral("lumivane-cli: [%1] ").arg(c.id) +
                             CStringTable::Format(c.id, c.args) + u'\n');
    }
    // Text that is not a string-table message is shown as it stands, '%' included.
    EXPECT_EQ(Captured([](CTerminalUiPort& p) { p.ShowSystemError(QStringLiteral("100% %1 %s")); }),
              QStringLiteral("lumivane-cli: 100% %1 %s\n"));
}

TEST(cliTerminalUiPort, AnswersQuestionsFromTheCommandLineAndNeverGivesAPassword) {
    struct SCase {
        bool yes;
        CUiPort::EAnswer yesNo;
        CUiPort::EAnswer yesNoCancel;
    };
    const SCase cases[] = {
        {false, CUiPort::EAnswer::No, CUiPort::EAnswer::Cancel},
        {true, CUiPort::EAnswer::Yes, CUiPort::EAnswer::Yes},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.yes);
        CUiPort::EAnswer yesNo{};
        CUiPort::EAnswer yesNoCancel{};
        std::optional<QString> password = QStringLiteral("unset");
        bool cancel = true;
        const QString shown = Captured([&](CTerminalUiPort& p) {
            p.SetAnswerYes(c.yes);
            yesNo = p.AskYesNo(StrId::StoreInvalid, {}, false);
            yesNoCancel = p.AskYesNoCancel(StrId::DiskFull, {});
            password = p.AskPassword(StrId::StoreInvalid);
            p.ProgressOpen(StrId::DiskFull);
            cancel = p.ProgressPump(50);
            p.ProgressClose();
        });
        EXPECT_EQ(yesNo, c.yesNo);
        EXPECT_EQ(yesNoCancel, c.yesNoCancel);
        EXPECT_FALSE(password.has_value());
        EXPECT_FALSE(cancel);
        // Each question is shown once, numbered, with the answer taken.
        const QStringList lines = shown.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("lumivane-cli: [%1] ").arg(StrId::StoreInvalid)));
        EXPECT_TRUE(lines[0].endsWith(c.yes ? QLatin1String("-> Yes") : QLatin1String("-> No")));
        EXPECT_TRUE(
            lines[1].startsWith(QStringLiteral("lumivane-cli: [%1] ").arg(StrId::DiskFull)));
        EXPECT_TRUE(
            lines[1].endsWith(c.yes ? QLatin1String("-> Yes") : QLatin1String("-> Cancel")));
        EXPECT_TRUE(lines[2].endsWith(QLatin1String("-> Cancel")));
    }
}
