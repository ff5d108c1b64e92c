// Running the built lumivane-cli as a separate process, for the tests of the tool and of
// what it prints on the core's behalf.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one run of the tool gave back.
struct SCliRun {
    int exitCode = -1;  // -1 when it did not start, did not finish or crashed (a test failure)
    QByteArray out;
    QByteArray err;

    QString Out() const { return QString::fromUtf8(out); }
    QString Err() const { return QString::fromUtf8(err); }
    // The lines of standard output, empty ones left out.
    QStringList OutLines() const { return Out().split(u'\n', Qt::SkipEmptyParts); }
};

// Runs lumivane-cli with `args`, feeding `input` to its standard input and closing it.
// Reports a test failure when the tool does not start, does not finish or crashes.
SCliRun RunCli(const QStringList& args, const QByteArray& input = {});
// The same with the tool at `program` (a copy of the built one placed elsewhere).
SCliRun RunCliAt(const QString& program, const QStringList& args, const QByteArray& input = {});
