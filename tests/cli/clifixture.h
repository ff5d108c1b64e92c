// A fixture for running the built lumivane-cli as a separate process on stores in a
// private temporary folder, and for opening those stores directly (with the application
// key) to set up what the tool cannot make and to check what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/support/clirun.h"
#include "tests/support/scriptedui.h"

class CliFixture : public ::testing::Test {
protected:
    using SRun = SCliRun;

    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Runs the tool with `args`, feeding `input` to its standard input.
    static SRun Run(const QStringList& args, const QByteArray& input = {}) {
        return RunCli(args, input);
    }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // A new store made by the tool itself.
    QString NewStore(const QString& name = QStringLiteral("LumVan42.dat")) {
        const QString path = PathOf(name);
        const SRun r = Run({QStringLiteral("new"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return path;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = PathOf(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    // The "name: value" lines of `info`.
    static QMap<QString, QString> InfoOf(const QString& store) {
        const SRun r = Run({QStringLiteral("info"), store});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QMap<QString, QString> fields;
        for (const QString& line : r.Out().split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            if (colon > 0) fields.insert(line.left(colon).trimmed(), line.mid(colon + 2));
        }
        return fields;
    }

    // The store opened in this process; close it (reset the pointer) before running the tool.
    std::unique_ptr<CDiaryStore> Open(const QString& path, bool readOnly = false) {
        auto store = std::make_unique<CDiaryStore>(&ui);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(store->OpenStore(path, readOnly), CDiaryStore::kOpened);
        EXPECT_TRUE(store->ValidateStore());
        return store;
    }

    // A binary file with every byte value and a pattern that does not compress to nothing.
    static QByteArray BinaryBytes(int size, unsigned seed) {
        QByteArray bytes(size, '\0');
        std::uint32_t x = seed * 2654435761u + 1;
        for (int i = 0; i < size; ++i) {
            x = x * 1664525u + 1013904223u;
            bytes[i] = char(i < 256 ? i : int(x >> 24));
        }
        return bytes;
    }

    QTemporaryDir m_dir;
    CScriptedUiPort ui;
};
