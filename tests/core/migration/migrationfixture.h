// A fixture for migrations: the current store (with a day the old data overlaps and a
// day it does not touch) in a private folder, a folder for old files, a program folder
// for the converter's output, a picture support that makes recognisable thumbnails, a
// rebuild that records its calls before it runs the real one, and a UI port that also
// records the text of every question.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "testpaths.h"
#include "core/migration/oldversionmigration.h"
#include "core/store/picturesupport.h"
#include "tests/core/migration/oldstorebuilder.h"
#include "tests/support/storefixture.h"

// Pictures are files ending in .jpg; a thumbnail is "THUMB:" and the first 8 bytes.
class CFakePictures : public CPictureSupport {
public:
    bool IsPicture(const QString& fileName) const override {
        return fileName.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    }
    std::optional<QString> Prepare(const QString& path, bool, std::uint32_t, bool,
                                   bool& temporary) override {
        temporary = false;
        return path;
    }
    std::optional<QByteArray> MakeThumbnail(const QByteArray& pictureBytes) override {
        return QByteArray("THUMB:") + pictureBytes.left(8);
    }
    static QByteArray ThumbnailOf(const QByteArray& bytes) {
        return QByteArray("THUMB:") + bytes.left(8);
    }
};

class CQuestionRecordingUi : public CScriptedUiPort {
public:
    std::vector<QString> questionTexts;
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override {
        questionTexts.push_back(CStringTable::Format(id, args));
        return CScriptedUiPort::AskYesNo(id, args, defaultNo);
    }
    int Count(int id) const {
        int n = 0;
        for (const auto& m : messages) n += m.id == id ? 1 : 0;
        return n;
    }
    const SRecord* Find(int id) const {
        for (const auto& m : messages)
            if (m.id == id) return &m;
        return nullptr;
    }
};

class MigrationFixture : public ::testing::Test {
protected:
    // Dates of the current store and of the old data.
    static constexpr CDateKey kDayA = CDateKey::Day(2001, 2, 3);  // in both
    static constexpr CDateKey kDayB = CDateKey::Day(2001, 2, 4);  // only in the current store
    static constexpr CDateKey kDayC = CDateKey::Day(2001, 2, 5);  // only in the old store
    static constexpr CDateKey kMonth = CDateKey::Month(2001, 2);
    static constexpr CDateKey kFreedDay = CDateKey::Day(2001, 2, 9);

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(OldFolder()));
        ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
        MakeCurrentStore();
    }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString StorePath() const { return PathOf(QStringLiteral("LumVan42.dat")); }
    QString SafetyCopyPath() const { return PathOf(QStringLiteral("LumVan42.mtemp")); }
    QString OldFolder() const { return PathOf(QStringLiteral("old folder")); }
    QString ProgramFolder() const { return PathOf(QStringLiteral("program")); }
    QString OldPath(int index) const {
        return QDir(OldFolder())
            .filePath(QString::fromLatin1(COldVersionMigration::kOldFileNames[std::size_t(index)]));
    }
    static QString ConverterPath() {
        return COldVersionMigration::ConverterIn(QStringLiteral(LUMIVANE_TEST_CONVERTER_DIR));
    }

    static QByteArray FileBytes(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    static bool WriteBytes(const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // The current store: day A (entry, body, RTF, attachments 1 and 2 with a thumbnail of
    // 1, a sticky note) and day B; its bytes are kept in `original`.
    void MakeCurrentStore() {
        store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        ASSERT_TRUE(store->CreateStore(StorePath()));
        ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        ASSERT_TRUE(store->WriteWeatherList({QStringLiteral("快晴"), QStringLiteral("霧")}));
        for (const CDateKey& key : {kDayA, kDayB}) {
            SEntryContent c;
            c.entry.title = QStringLiteral("今の題 %1").arg(key.ToText());
            c.entry.weather = QStringLiteral("雨");
            c.plainText = QStringLiteral("今の本文 %1").arg(key.ToText());
            c.richText = QByteArray("{\\rtf1 now ") + key.ToText().toLatin1() + '}';
            ASSERT_TRUE(store->SaveEntry(key, c));
        }
        const QString file1 = PathOf(QStringLiteral("now1.txt"));
        const QString file2 = PathOf(QStringLiteral("now2.txt"));
        ASSERT_TRUE(WriteBytes(file1, "current attachment one"));
        ASSERT_TRUE(WriteBytes(file2, "current attachment two"));
        ASSERT_TRUE(store->AddAttachment(file1, kDayA, 1));
        ASSERT_TRUE(store->AddThumbnailData("OLD THUMBNAIL", QStringLiteral("now1.txt"), kDayA, 1));
        ASSERT_TRUE(store->AddAttachment(file2, kDayA, 2));
        CStickyNoteRecord note;
        note.text = QStringLiteral("今の付箋");
        ASSERT_TRUE(store->WriteStickyNote(kDayA, note));
        store->CloseStore();
        original = FileBytes(StorePath());
        ASSERT_FALSE(original.isEmpty());
        ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        ui.Clear();
    }

    // Puts the store file back as it was before and opens it.
    void RestoreStore() {
        store->CloseStore();
        ASSERT_TRUE(WriteBytes(StorePath(), original));
        ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    }

    COldVersionMigration::SSetup MigrationSetup() {
        COldVersionMigration::SSetup setup;
        setup.converterPath = ConverterPath();
        setup.programFolder = ProgramFolder();
        setup.mainWindowHeight = 800;
        setup.pictures = &pictures;
        setup.rebuild = [this](const QString& path, const QByteArray& key, CUiPort& port,
                               CFileSystem& files) {
            rebuilds.push_back(path);
            if (rebuildResult) return *rebuildResult;
            return COldVersionMigration::DefaultRebuild()(path, key, port, files);
        };
        setup.converterLimits.pollMs = 5;
        setup.converterLimits.runTimeoutMs = 60000;
        setup.converterLimits.cancelGraceMs = 20000;
        return setup;
    }

    bool MigrateFolder(const COldVersionMigration::SSetup& setup) {
        COldVersionMigration migration(*store, setup);
        return migration.MigrateFolder(OldFolder());
    }
    bool MigrateFolder() { return MigrateFolder(MigrationSetup()); }

    // No file of a migration is left behind.
    void ExpectNoLeftovers() {
        EXPECT_FALSE(QFile::exists(SafetyCopyPath()));
        EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("lumvan.tmp"))));
        EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("conv21.tmp"))));
    }

    QTemporaryDir m_dir;
    CQuestionRecordingUi ui;
    CFaultyFileSystem fs;
    CFakePictures pictures;
    std::unique_ptr<CDiaryStore> store;
    QByteArray original;
    std::vector<QString> rebuilds;
    std::optional<int> rebuildResult;
};
