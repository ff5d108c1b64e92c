// A fixture for the maintenance tests: a private temporary folder, a scripted UI port that
// also records the questions' texts, the fault-injecting file system, and helpers that
// fill stores with every kind of record and take snapshots of what a store holds.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "core/resources/stringtable.h"
#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/maintenance/storemaintenance.h"
#include "core/store/storekey.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/powerlosssweep.h"
#include "tests/support/scriptedui.h"

// The scripted port, with the formatted text of every Yes/No question.
class CQuestionRecordingUiPort : public CScriptedUiPort {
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
};

// One live record of a store: kind, key, attachment number and its deciphered bytes.
struct SLiveRecord {
    std::uint8_t kind = 0;
    CDateKey key;
    std::uint32_t number = 0;
    QByteArray bytes;

    friend bool operator==(const SLiveRecord&, const SLiveRecord&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const SLiveRecord& r) {
    return os << "kind " << int(r.kind) << " key " << r.key.ToText().toStdString() << " number "
              << r.number << " (" << r.bytes.size() << " bytes)";
}

class MaintenanceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
    }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // A folder below the temporary folder, created when missing.
    QString Folder(const QString& name) const {
        const QString path = PathOf(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    static QString StoreIn(const QString& folder) {
        return QDir(folder).filePath(QStringLiteral("LumVan42.dat"));
    }

    // A new store at `path`, opened read-write through the faulty file system.
    std::unique_ptr<CDiaryStore> NewStore(const QString& path) {
        auto store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_TRUE(store->CreateStore(path));
        EXPECT_EQ(store->OpenStore(path), CDiaryStore::kOpened);
        return store;
    }
    std::unique_ptr<CDiaryStore> OpenStore(const QString& path, bool readOnly = false) {
        auto store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(store->OpenStore(path, readOnly), CDiaryStore::kOpened);
        return store;
    }

    static QByteArray FileBytes(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    static void PutFile(const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The power-loss sweep of an operation that replaces the closed store at `path` by a new
    // file (compaction, rebuild): at every cut the file is the old one or the whole new one,
    // and once the operation said done, the new one.
    void ExpectOldOrNewFileAfterAnyPowerCut(const QString& path,
                                            const std::function<EMaintenanceResult(CDiaryStore&)>& operation) {
        const QByteArray original = FileBytes(path);
        auto s = OpenStore(path);
        fs.FailAt(0, CFaultyFileSystem::EFault::None);
        ASSERT_EQ(operation(*s), EMaintenanceResult::Done);
        const int total = fs.Writes();
        s->CloseStore();
        const QByteArray replaced = FileBytes(path);
        ASSERT_NE(replaced, original);
        EMaintenanceResult r = EMaintenanceResult::Failed;
        RunPowerLossSweep(fs, total,
                          {.prepare = [&] {
                               PutFile(path, original);
                               ui = CQuestionRecordingUiPort();
                               s = OpenStore(path);
                           },
                           .run = [&] { r = operation(*s); },
                           .release = [&] { s.reset(); },
                           .check = [&](const SPowerCut& cut) {
                               const QByteArray now = FileBytes(path);
                               if (r == EMaintenanceResult::Done && cut.ResultCounts()) {
                                   EXPECT_EQ(now, replaced);
                               } else {
                                   EXPECT_TRUE(now == original || now == replaced);
                               }
                           }});
    }

    // ---- Filling stores ---------------------------------------------------------------

    static void SaveDay(CDiaryStore& s, const CDateKey& key, const QString& title,
                        const QString& body, const char* rtf = "{\\rtf1 body}",
                        const QString& weather = QStringLiteral("晴れ")) {
        SEntryContent c;
        c.entry.title = title;
        c.entry.weather = weather;
        c.plainText = body;
        if (rtf) c.richText = QByteArray(rtf);
        ASSERT_TRUE(s.SaveEntry(key, c));
    }
    static void SaveNote(CDiaryStore& s, const CDateKey& key, const QString& text) {
        CStickyNoteRecord note;
        note.text = text;
        ASSERT_TRUE(s.WriteStickyNote(key, note));
    }
    // Attaches a file named `name` holding `data` (compressed unless an archive).
    void Attach(CDiaryStore& s, const CDateKey& key, std::uint32_t number, const QString& name,
                const QByteArray& data) {
        const QString folder = Folder(QStringLiteral("files-%1").arg(++m_files));
        const QString path = QDir(folder).filePath(name);
        PutFile(path, data);
        ASSERT_TRUE(s.AddAttachment(path, key, number));
    }
    // Writes an attachment record whose data is stored as it is, as older versions did.
    static std::uint64_t AttachUncompressed(CDiaryStore& s, const CDateKey& key,
                                            std::uint32_t number, const QString& name,
                                            const QByteArray& data,
                                            std::uint8_t kind = StoreFormat::kAttachment) {
        CAttachmentHeader h;
        h.kind = kind;
        h.key = key;
        h.number = number;
        h.size = std::uint64_t(data.size());
        h.modified = 1700000000;
        h.attributes = 0x20;
        h.name = name;
        h.recordLength = std::uint32_t(CAttachmentHeader::RecordBlocks(h.size));
        QByteArray image = h.EncodeFixedPart();
        image.append(data);
        image.resize(qsizetype(h.recordLength) * 128, '\0');
        std::uint64_t pos = 0;
        EXPECT_TRUE(s.WriteRecord(image, &pos));
        return pos;
    }

    // ---- Snapshots --------------------------------------------------------------------

    // Every live record (kinds 1 to 7) in file order, deciphered.
    static std::vector<SLiveRecord> LiveRecords(const CDiaryStore& s) {
        std::vector<SLiveRecord> out;
        for (const auto& [pos, e] : s.Index().Records()) {
            if (pos == 0 || e.kind == StoreFormat::kFree || e.kind > StoreFormat::kThumbnail)
                continue;
            SLiveRecord r{e.kind, e.key, e.number, {}};
            EXPECT_TRUE(s.ReadBlocks(pos, e.length, r.bytes));
            out.push_back(r);
        }
        return out;
    }
    // The same, by kind, key and number (what a reader of the store sees first).
    using RecordMap = std::map<std::tuple<int, std::uint64_t, std::uint32_t>, QByteArray>;
    static RecordMap VisibleRecords(const CDiaryStore& s) {
        RecordMap out;
        for (const SLiveRecord& r : LiveRecords(s))
            out.emplace(std::make_tuple(int(r.kind), r.key.SortValue(), r.number), r.bytes);
        return out;
    }
    static std::uint64_t LiveBlocks(const CDiaryStore& s) {
        std::uint64_t n = 0;
        for (const auto& [pos, e] : s.Index().Records())
            if (pos != 0 && e.kind != StoreFormat::kFree) n += e.length;
        return n;
    }

    QTemporaryDir m_dir;
    CQuestionRecordingUiPort ui;
    CFaultyFileSystem fs;
    int m_files = 0;
};
