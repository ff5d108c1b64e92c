// A test fixture with a private temporary folder, a scripted UI port and a helper that
// creates and opens a fresh store there with the application key.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/scriptedui.h"

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
    }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString StorePath() const { return PathOf(QStringLiteral("LumVan42.dat")); }

    // A new store at StorePath(), opened read-write through the faulty file system.
    std::unique_ptr<CDiaryStore> NewStore() {
        auto store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_TRUE(store->CreateStore(StorePath()));
        EXPECT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        return store;
    }
    std::unique_ptr<CDiaryStore> Reopen(std::unique_ptr<CDiaryStore> store) {
        store->CloseStore();
        EXPECT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        return store;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = PathOf(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    CScriptedUiPort ui;
    CFaultyFileSystem fs;
};
