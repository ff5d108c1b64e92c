// A parsed lumivane-cli command line: positional arguments, and options with their values
// (a flag maps to an empty value).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct SCliArgs {
    QStringList positional;
    QHash<QString, QString> options;
    bool Has(const QString& name) const { return options.contains(name); }
    QString Value(const QString& name) const { return options.value(name); }
};
