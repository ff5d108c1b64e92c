// Opening a file with its program through the desktop's opener, with fake openers on PATH:
// which opener runs with which arguments, and what reaches the failure callback (the opener's
// own words, or the system's text when there is no opener).
#include "shell/common/shellopen.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <optional>

#include "tests/support/fakeopener.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ShellOpenTest, TheDesktopsOpenerRunsAndItsFailureIsTold) {
    const QString file = u"/tmp/日記/memo.txt"_s;
    const struct {
        const char* name;
        QString opener;  // empty: the desktop has none
        QString errorText;
        int exitStatus;
        QStringList arguments;
        std::optional<QString> failure;
    } cases[] = {
        {"xdg-open opens it", u"xdg-open"_s, {}, 0, {file}, std::nullopt},
        {"success with words on the error output", u"xdg-open"_s, u"warning only"_s, 0, {file}, std::nullopt},
        {"no program for the type",
         u"xdg-open"_s,
         u"xdg-open: no method available for opening '/tmp/日記/memo.txt'\n"_s,
         3,
         {file},
         u"xdg-open: no method available for opening '/tmp/日記/memo.txt'"_s},
        {"a failure without words", u"xdg-open"_s, {}, 4, {file}, u"xdg-open: exit status 4"_s},
        {"gio where xdg-open is missing",
         u"gio"_s,
         u"gio: file:///tmp/memo.txt: Failed to find default application for content type ‘text/plain’"_s,
         2,
         {u"open"_s, file},
         u"gio: file:///tmp/memo.txt: Failed to find default application for content type ‘text/plain’"_s},
        {"no opener at all", {}, {}, 0, {}, u"xdg-open: "_s + QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CFakeOpener opener(c.opener, c.errorText, c.exitStatus);
        QObject context;
        std::vector<QString> failures;
        QPointer<QProcess> process = CShellOpen::OpenFile(file, &context, [&failures](const QString& text) {
            failures.push_back(text);
        });
        EXPECT_EQ(process.isNull(), c.opener.isEmpty());
        // The opener has ended once its process is gone.
        ASSERT_TRUE(QTest::qWaitFor([&process] { return process.isNull(); }, 20000));
        EXPECT_EQ(opener.Arguments(), c.arguments);
        if (c.failure)
            EXPECT_EQ(failures, std::vector<QString>{*c.failure});
        else
            EXPECT_TRUE(failures.empty());
    }
}

// A context that goes away while its opener runs takes the opener with it and hears nothing.
TEST(ShellOpenTest, NothingIsToldOnceTheContextIsGone) {
    const CFakeOpener opener(u"xdg-open"_s, u"too late"_s, 3);
    std::vector<QString> failures;
    {
        QObject context;
        QPointer<QProcess> process =
            CShellOpen::OpenFile(u"/tmp/a.txt"_s, &context, [&failures](const QString& text) { failures.push_back(text); });
        ASSERT_FALSE(process.isNull());
    }
    QTest::qWait(0);
    EXPECT_TRUE(failures.empty());
}

}  // namespace
