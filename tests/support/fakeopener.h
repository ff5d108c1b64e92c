// A desktop opener for tests: while it lives, PATH names only a private folder, which holds a
// script under the opener's name (xdg-open or gio) that records its arguments, writes a
// given text to its error output and ends with a given status; with no name, the folder is
// empty and the desktop has no opener at all. The previous PATH is back on destruction.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class CFakeOpener {
public:
    CFakeOpener(const QString& name, const QString& errorText = {}, int exitStatus = 0)
        : m_oldPath(qgetenv("PATH")) {
        const QDir bin(m_dir.path());
        if (!name.isEmpty()) {
            QFile error(bin.filePath(QStringLiteral("error.txt")));
            if (error.open(QIODevice::WriteOnly)) error.write(errorText.toLocal8Bit());
            error.close();
            QFile script(bin.filePath(name));
            if (script.open(QIODevice::WriteOnly)) {
                script.write(QStringLiteral("#!/bin/sh\n"
                                            "PATH=/usr/bin:/bin\n"
                                            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                            "cat '%2' >&2\n"
                                            "exit %3\n")
                                 .arg(LogPath(), bin.filePath(QStringLiteral("error.txt")))
                                 .arg(exitStatus)
                                 .toLocal8Bit());
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
        qputenv("PATH", QFile::encodeName(bin.path()));
    }
    ~CFakeOpener() { qputenv("PATH", m_oldPath); }
    CFakeOpener(const CFakeOpener&) = delete;
    CFakeOpener& operator=(const CFakeOpener&) = delete;

    // The arguments of every run so far, one after the other.
    QStringList Arguments() const {
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString LogPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("arguments.log")); }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};
