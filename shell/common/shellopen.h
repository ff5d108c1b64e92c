// CShellOpen: opens a file with the program the desktop associates with it (the shell's
// "open" verb).
//
// The desktop's own opener does the choosing and starting: xdg-open where it exists, else
// GLib's "gio open". It runs as a child process of the caller's context object, its output
// dropped, its error output kept in a temporary file (not a pipe, so that the program it
// starts, which inherits it, can write there long after the opener has ended).
//
// Contract on failure: nothing is thrown and nothing is shown here. When no opener exists,
// when it cannot be started, or when it ends with a failure (no program for the file's type,
// a file it cannot read), `failed` receives the failure's text as the system gives it: the
// opener's own words from its error output, or the system's text for a start that failed.
// That happens at once when no opener could be started, otherwise when the opener has ended;
// never once the context object is being destroyed.
#pragma once

#include <QString>
#include <functional>

class QObject;
class QProcess;

class CShellOpen {
public:
    using FFailed = std::function<void(const QString& text)>;

    // Starts opening `path`. The opener process, owned by `context` and deleted once it has
    // ended; nullptr when none could be started (`failed` has been called).
    static QProcess* OpenFile(const QString& path, QObject* context, FFailed failed);
};
