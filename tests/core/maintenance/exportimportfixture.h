// A fixture for the export and import engines: a private temporary folder with a store and
// an export folder in it, a scripted UI port that also watches the progress window, and
// helpers to fill the store (entries, attachments, and records with names and keys only a
// damaged store holds) and to look at folders.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/scriptedui.h"

// The scripted port, also recording question texts and checking the progress window: it is
// opened before it is pumped, never opened twice, and no message or question comes while
// it is open.
class CWatchingUiPort : public CScriptedUiPort {
public:
    bool progressIsOpen = false;
    int messagesUnderProgress = 0;
    int badProgressCalls = 0;
    std::vector<QString> questionTexts;

    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override {
        if (progressIsOpen) ++messagesUnderProgress;
        CScriptedUiPort::ShowMessage(id, args, icon);
    }
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override {
        if (progressIsOpen) ++messagesUnderProgress;
        questionTexts.push_back(CStringTable::Format(id, args));
        return CScriptedUiPort::AskYesNo(id, args, defaultNo);
    }
    void ProgressOpen(int titleId) override {
        if (progressIsOpen) ++badProgressCalls;
        progressIsOpen = true;
        progressTitles.push_back(titleId);
        CScriptedUiPort::ProgressOpen(titleId);
    }
    bool ProgressPump(int percent) override {
        if (!progressIsOpen) ++badProgressCalls;
        return CScriptedUiPort::ProgressPump(percent);
    }
    void ProgressClose() override {
        if (!progressIsOpen) ++badProgressCalls;
        progressIsOpen = false;
        CScriptedUiPort::ProgressClose();
    }
    std::vector<int> progressTitles;
};

class ExportImportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        store = NewStore(QStringLiteral("LumVan42.dat"));
        exportDir = PathOf(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(exportDir));
    }
    void TearDown() override {
        if (store && store->IsOpen()) {
            EXPECT_TRUE(store->IndexMatchesFile());
        }
        EXPECT_EQ(ui.messagesUnderProgress, 0) << "a message came while the progress was open";
        EXPECT_EQ(ui.badProgressCalls, 0) << "progress pumped or closed while not open";
        EXPECT_FALSE(ui.progressIsOpen) << "the progress window was left open";
        EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    std::unique_ptr<CDiaryStore> NewStore(const QString& name) {
        auto s = std::make_unique<CDiaryStore>(&ui, &fs);
        s->SetStoreKey(CStoreKey::Application());
        EXPECT_TRUE(s->CreateStore(PathOf(name)));
        EXPECT_EQ(s->OpenStore(PathOf(name)), CDiaryStore::kOpened);
        return s;
    }

    static void PutEntry(CDiaryStore& s, const CDateKey& key, const QString& title,
                         const QString& weather, const QString& body) {
        SEntryContent c;
        c.entry.title = title;
        c.entry.weather = weather;
        c.plainText = body;
        c.richText = QByteArray("{\\rtf1 x}");
        ASSERT_TRUE(s.SaveEntry(key, c));
    }

    QString WriteFile(const QString& path, const QByteArray& bytes) {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    // Attaches `bytes` as a file named `name` under the next number of `key`.
    std::uint32_t Attach(CDiaryStore& s, const CDateKey& key, const QString& name,
                         const QByteArray& bytes) {
        std::uint32_t number = 1;
        for (const CAttachmentHeader& h : s.ListAttachments(key))
            number = std::max(number, h.number + 1);
        const QString source = WriteFile(
            PathOf(QStringLiteral("sources/%1-%2/").arg(key.ToText()).arg(number) + name), bytes);
        EXPECT_TRUE(s.AddAttachment(source, key, number));
        return number;
    }

    // An attachment record written as it stands: any name, any key, data stored
    // uncompressed, or a "compressed" stream that does not inflate.
    static void WriteRawAttachment(CDiaryStore& s, const CDateKey& key, std::uint32_t number,
                                   const QString& name, const QByteArray& data,
                                   bool brokenStream = false) {
        CAttachmentHeader h;
        h.kind = StoreFormat::kAttachment;
        h.key = key;
        h.number = number;
        h.name = name;
        h.size = std::uint64_t(data.size());
        if (brokenStream) {
            h.compressed = true;
            h.storedSize = std::uint64_t(data.size());
            h.size = std::uint64_t(data.size()) * 4;
        }
        h.recordLength = std::uint32_t(CAttachmentHeader::RecordBlocks(std::uint64_t(data.size())));
        QByteArray image = h.EncodeFixedPart();
        image.append(data);
        image.resize(qsizetype(h.recordLength) * 128, '\0');
        ASSERT_TRUE(s.WriteRecord(image));
    }

    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    // Every file under `root`, as paths relative to it, sorted.
    static QStringList FilesUnder(const QString& root) {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out.append(QDir(root).relativeFilePath(it.next()));
        out.sort();
        return out;
    }

    QTemporaryDir m_dir;
    CWatchingUiPort ui;
    CFaultyFileSystem fs;
    std::unique_ptr<CDiaryStore> store;
    QString exportDir;
};
