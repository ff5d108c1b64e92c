/*
 * Starts the tool with QProcess, writes the given input to its standard input, closes that input,
 * then waits for the tool to end. It gathers the tool's output, error text and exit code. If any
 * step goes wrong, it adds a gtest failure instead.
 */
#include "tests/support/clirun.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "testpaths.h"

SCliRun RunCli(const QStringList& args, const QByteArray& input) {
    return RunCliAt(QStringLiteral(LUMIVANE_CLI_PATH), args, input);
}

SCliRun RunCliAt(const QString& program, const QStringList& args, const QByteArray& input) {
    // The arguments are joined by spaces only to name the run in failure messages.
    const std::string command = args.join(u' ').toStdString();
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    SCliRun r;
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "lumivane-cli did not start: " << command;
        return r;
    }
    if (!input.isEmpty()) p.write(input);
    // Standard input is closed even when there is no input, so a tool that reads it sees the end
    // instead of waiting until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "lumivane-cli did not finish: " << command;
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "lumivane-cli crashed: " << command << "\n" << r.err.toStdString();
        return r;
    }
    r.exitCode = p.exitCode();
    return r;
}
