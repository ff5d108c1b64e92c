#include "shell/common/shellopen.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The opener of this desktop and its arguments for `path`; an empty program when there is none.
std::pair<QString, QStringList> Opener(const QString& path) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) return {xdgOpen, {path}};
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) return {gio, {QStringLiteral("open"), path}};
    return {};
}

// "name: text", as programs word their own failures.
QString Worded(const QString& program, const QString& text) {
    return QFileInfo(program).fileName() + QStringLiteral(": ") + text;
}

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The opener's process. Destroyed while it runs (its context is going away), it ends the
// opener without a word: the process's own destructor would otherwise report the end.
class COpenerProcess final : public QProcess {
public:
    using QProcess::QProcess;
    ~COpenerProcess() override { disconnect(); }
};

}  // namespace

QProcess* CShellOpen::OpenFile(const QString& path, QObject* context, FFailed failed) {
    const std::pair<QString, QStringList> opener = Opener(path);
    const QString program = opener.first;
    if (program.isEmpty()) {
        // The freedesktop opener is what a desktop is expected to have.
        if (failed) failed(Worded(QStringLiteral("xdg-open"), SystemText(ENOENT)));
        return nullptr;
    }

    auto* process = new COpenerProcess(context);
    process->setProgram(program);
    process->setArguments(opener.second);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    auto* errors = new QTemporaryFile(process);
    if (errors->open())
        process->setStandardErrorFile(errors->fileName());
    else
        process->setStandardErrorFile(QProcess::nullDevice());

    const auto report = [failed](const QString& text) {
        if (failed) failed(text);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, program, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         report(Worded(program, process->errorString()));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, program, errors, report](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             QString text;
                             if (errors->isOpen() && errors->seek(0))
                                 text = QString::fromLocal8Bit(errors->readAll()).trimmed();
                             if (text.isEmpty())
                                 text = Worded(program, status == QProcess::NormalExit
                                                            ? QStringLiteral("exit status %1").arg(code)
                                                            : process->errorString());
                             report(text);
                         }
                         process->deleteLater();
                     });
    process->start();
    return process;
}
