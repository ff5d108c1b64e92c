// Failures at every write of the operations that change the store: a full disk, an I/O
// error, a write cut short, or a crash after which nothing more reaches the disk; and a
// power cut at every write and after the last, with the losses the file system allows
// (everything not synced, nothing, random sectors). After each, the store must validate
// and still hold everything saved before; a failed save must leave the previous version
// of its entry readable.
#include <QFile>
#include <cstdio>
#include <functional>
#include <iterator>

#include "tests/support/powerlosssweep.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

using EFault = CFaultyFileSystem::EFault;
struct SDay {
    CDateKey key;
    QString title;
    QString body;
};

class StoreFaults : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        auto store = NewStore();
        for (int d = 1; d <= 6; ++d) {
            SDay day{CDateKey::Day(2024, 6, d), QStringLiteral("旧%1").arg(d),
                     QString(300 * d, QChar(u'あ' + d))};
            SEntryContent c;
            c.entry.title = day.title;
            c.plainText = day.body;
            c.richText = QByteArray("{\\rtf1 old}");
            ASSERT_TRUE(store->SaveEntry(day.key, c));
            days.push_back(day);
        }
        ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("keep.txt"), "kept attachment"), days[1].key, 1));
        CStickyNoteRecord note;
        note.text = QStringLiteral("付箋");
        ASSERT_TRUE(store->WriteStickyNote(days[2].key, note));
        // Free space in the middle, so that some writes reuse it and others grow the file.
        ASSERT_TRUE(store->DeleteDay(days[3].key, false, false));
        days.erase(days.begin() + 3);
        store->CloseStore();
        pristine = PathOf(QStringLiteral("pristine.dat"));
        ASSERT_TRUE(QFile::copy(StorePath(), pristine));
    }

    std::unique_ptr<CDiaryStore> Restore() {
        QFile::remove(StorePath());
        EXPECT_TRUE(QFile::copy(pristine, StorePath()));
        auto store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        return store;
    }

    // Reopens the file as a new run would and checks it validates and holds every day
    // except `skip`, exactly as saved.
    std::unique_ptr<CDiaryStore> CheckSurvivors(const CDateKey* skip) {
        auto store = std::make_unique<CDiaryStore>(&ui);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        EXPECT_TRUE(store->ValidateStore());
        for (const SDay& d : days) {
            if (skip && d.key == *skip) continue;
            CEntryRecord e;
            EXPECT_NE(store->ReadEntry(d.key, &e), 0u) << d.key.ToText().toStdString();
            EXPECT_EQ(e.title, d.title);
            EXPECT_EQ(store->ReadPlainText(d.key), d.body);
        }
        if (!skip || !(*skip == days[1].key)) {
            const std::uint64_t pos = store->FindAttachment(days[1].key, 1);
            EXPECT_NE(pos, 0u);
            if (pos) { EXPECT_EQ(store->ReadAttachmentData(pos), QByteArray("kept attachment")); }
        }
        EXPECT_NE(store->ReadStickyNote(days[2].key), 0u);
        return store;
    }

    // Runs `op` with a fault at every write it makes, for every kind of fault.
    void ForEveryWrite(const std::function<bool(CDiaryStore&)>& op,
                       const std::function<void(CDiaryStore& reopened, bool succeeded, EFault)>& check) {
        {
            auto store = Restore();
            fs.FailAt(0, EFault::None);
            ASSERT_TRUE(op(*store));
            total = fs.Writes();
            ASSERT_GT(total, 0);
        }
        for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
            for (int n = 1; n <= total; ++n) {
                SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at write " << n << " of " << total);
                auto store = Restore();
                fs.FailAt(n, fault);
                const bool ok = op(*store);
                const bool fired = fs.Writes() >= n;
                fs.Disarm();
                if (fired && fault != EFault::Crash) { EXPECT_FALSE(ok); }
                // Without a crash the in-memory index must still describe the file.
                if (fault != EFault::Crash) { EXPECT_TRUE(store->IndexMatchesFile()); }
                store->CloseStore();
                auto reopened = CheckSurvivors(&target);
                check(*reopened, ok, fault);
            }
        }
        // A power cut at every write and after the last one. What the operation returned
        // counts only when it finished: a finished operation must have made its result
        // durable. Each outcome is checked like a crash, whose partial frees it includes.
        std::unique_ptr<CDiaryStore> store;
        bool ok = false;
        RunPowerLossSweep(fs, total,
                          {.prepare = [&] { store = Restore(); },
                           .run = [&] { ok = op(*store); },
                           .release = [&] { store.reset(); },
                           .check = [&](const SPowerCut& cut) {
                               auto reopened = CheckSurvivors(&target);
                               check(*reopened, ok && cut.Finished(), EFault::Crash);
                           }});
    }

    std::vector<SDay> days;
    QString pristine;
    CDateKey target;
    int total = 0;
};

TEST_F(StoreFaults, SaveNeverLosesThePreviousVersion) {
    for (bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "new records grow the file" : "new records fit in free space");
        // A small body fits the freed day's space; a large one needs the file to grow.
        target = days[0].key;
        SEntryContent c;
        c.entry.title = QStringLiteral("新しい題");
        c.entry.weather = QStringLiteral("晴れ");
        // Text that does not compress, so the records span many sectors.
        QString large;
        for (std::uint32_t i = 0, x = 7; i < 20000; ++i, x = x * 1103515245u + 12345u)
            large.append(QChar(char16_t(0x4E00 + (x >> 16) % 0x5000)));
        c.plainText = growing ? large : QStringLiteral("短い新しい本文");
        c.richText = QByteArray("{\\rtf1 new}");
        ForEveryWrite([&](CDiaryStore& s) { return s.SaveEntry(target, c); },
                      [&](CDiaryStore& s, bool ok, EFault fault) {
                          CEntryRecord e;
                          ASSERT_NE(s.ReadEntry(target, &e), 0u);
                          const auto body = s.ReadPlainText(target);
                          const bool isNew = e.title == c.entry.title;
                          if (!ok && fault != EFault::Crash) { EXPECT_FALSE(isNew); }
                          if (fault != EFault::Crash) {
                              // Whole versions only: title, body and RTF belong together.
                              EXPECT_EQ(body, isNew ? c.plainText : days[0].body);
                              EXPECT_EQ(s.ReadRichText(target), isNew ? *c.richText : QByteArray("{\\rtf1 old}"));
                          } else {
                              // A crash while the old records are being freed leaves both
                              // versions on disk: each part reads as one of them, never as
                              // anything else, and the next save of the day removes the rest.
                              EXPECT_TRUE(body == c.plainText || body == days[0].body);
                              const auto rtf = s.ReadRichText(target);
                              EXPECT_TRUE(rtf == *c.richText || rtf == QByteArray("{\\rtf1 old}"));
                          }
                          if (isNew) { EXPECT_EQ(e.weather, QStringLiteral("晴れ")); }
                      });
    }
}

TEST_F(StoreFaults, NextSaveClearsWhatACrashLeftTwice) {
    auto store = Restore();
    SEntryContent c;
    c.entry.title = QStringLiteral("新");
    c.plainText = QStringLiteral("新しい本文");
    fs.FailAt(0, EFault::None);
    ASSERT_TRUE(store->SaveEntry(days[0].key, c));
    const int writes = fs.Writes();
    store = Restore();
    fs.FailAt(writes, EFault::Crash);  // the last free never reaches the disk
    EXPECT_FALSE(store->SaveEntry(days[0].key, c));
    fs.Disarm();
    store->CloseStore();
    store = CheckSurvivors(&days[0].key);
    c.plainText = QStringLiteral("三度目");
    ASSERT_TRUE(store->SaveEntry(days[0].key, c));
    for (std::uint8_t kind : {kEntry, kPlainText}) EXPECT_EQ(store->Index().Find(kind, days[0].key)->size(), 1u);
    EXPECT_EQ(store->Index().Find(kRichText, days[0].key), nullptr);
    EXPECT_EQ(store->ReadPlainText(days[0].key), QStringLiteral("三度目"));
}

TEST_F(StoreFaults, AttachingLeavesTheStoreWholeWithOrWithoutTheFile) {
    target = days[4].key;
    const QByteArray bytes = QByteArray("attachment body ").repeated(5000);
    const QString path = WriteFile(QStringLiteral("new.txt"), bytes);
    ForEveryWrite([&](CDiaryStore& s) { return s.AddAttachment(path, target, 1); },
                  [&](CDiaryStore& s, bool ok, EFault fault) {
                      const std::uint64_t pos = s.FindAttachment(target, 1);
                      if (ok) { EXPECT_NE(pos, 0u); }
                      if (!ok && fault != EFault::Crash) { EXPECT_EQ(pos, 0u); }
                      if (pos) { EXPECT_EQ(s.ReadAttachmentData(pos), bytes); }
                  });
}

TEST_F(StoreFaults, DeletingADayLeavesEveryOtherDayWhole) {
    target = days[1].key;
    ForEveryWrite([&](CDiaryStore& s) { return s.DeleteDay(target, true, false); },
                  [&](CDiaryStore& s, bool ok, EFault) {
                      if (ok) {
                          EXPECT_EQ(s.ReadEntry(target), 0u);
                          EXPECT_EQ(s.FindAttachment(target, 1), 0u);
                      }
                  });
}

TEST_F(StoreFaults, GrowingLeavesAValidStoreOfTheOldOrNewSize) {
    target = CDateKey::Day(1999, 1, 1);  // no day is touched
    std::uint64_t before = 0;
    ForEveryWrite(
        [&](CDiaryStore& s) {
            before = s.BlockCount();
            return s.GrowStore(s.BlockCount() + 100) != 0;
        },
        [&](CDiaryStore& s, bool ok, EFault fault) {
            // A grow is made durable by the write it serves, not by itself.
            if (ok && fault != EFault::Crash) { EXPECT_EQ(s.BlockCount(), before + 100); }
            if (!ok && fault != EFault::Crash) {
                EXPECT_EQ(s.BlockCount(), before);
                EXPECT_EQ(QFileInfo(StorePath()).size(), qint64(before * 128));
            }
        });
}

TEST_F(StoreFaults, RenamingAnAttachmentLeavesAWholeName) {
    target = CDateKey::Day(1999, 1, 1);  // no day is touched
    const CDateKey day = days[1].key;
    // Small attachments until one's name area (blocks 1 to 4 of its record) starts in the
    // second half of a disk sector: it spans two sectors, and a write of it torn at its
    // middle keeps the first (as a disk tears it); that store is the start.
    std::uint32_t number = 0;
    {
        auto store = Restore();
        for (std::uint32_t k = 2; k < 10 && number == 0; ++k) {
            ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("more%1.txt").arg(k), "more"), day, k));
            const std::uint64_t pos = store->FindAttachment(day, k);
            if ((pos + 1) * kBlockSize % 512 >= 256) number = k;
        }
        ASSERT_NE(number, 0u);
        store->CloseStore();
        QFile::remove(pristine);
        ASSERT_TRUE(QFile::copy(StorePath(), pristine));
    }
    const QString oldName = QStringLiteral("more%1.txt").arg(number);
    // Long enough to fill the name area past its sector boundary.
    const QString newName = QString(200, QChar(u'新')) + QStringLiteral(".txt");
    ForEveryWrite([&](CDiaryStore& s) { return s.RenameAttachment(day, number, newName); },
                  [&](CDiaryStore& reopened, bool ok, EFault fault) {
                      // A cut between writing the renamed record and freeing the old one
                      // leaves both; the next opening for writing keeps one of them. That
                      // writes, so it works on a copy: the next loss pattern starts from the
                      // files the cut left.
                      reopened.CloseStore();
                      const QString copy = PathOf(QStringLiteral("settled.dat"));
                      QFile::remove(copy);
                      ASSERT_TRUE(QFile::copy(StorePath(), copy));
                      CDiaryStore s(&ui);
                      s.SetStoreKey(CStoreKey::Application());
                      ASSERT_EQ(s.OpenStore(copy), CDiaryStore::kOpened);
                      (void)s.ClearInterruptedWork();
                      EXPECT_TRUE(s.IndexMatchesFile());
                      std::vector<QString> names;
                      for (const CAttachmentHeader& h : s.ListAttachments(day))
                          if (h.number == number) names.push_back(h.name);
                      ASSERT_EQ(names.size(), 1u);
                      EXPECT_TRUE(names[0] == oldName || names[0] == newName) << names[0].toStdString();
                      if (ok) { EXPECT_EQ(names[0], newName); }
                      if (!ok && fault != EFault::Crash) { EXPECT_EQ(names[0], oldName); }
                      const std::uint64_t pos = s.FindAttachment(day, number);
                      EXPECT_EQ(s.ReadAttachmentData(pos), QByteArray("more"));
                      // Deleted, it stays deleted: no second record comes back in its place.
                      ASSERT_TRUE(s.DeleteAttachment(day, number));
                      EXPECT_EQ(s.FindAttachment(day, number), 0u);
                  });
}

TEST_F(StoreFaults, OnlyARenamesLeftoverIsClearedAtOpen) {
    const CDateKey day = days[1].key;
    const QString renamed = QStringLiteral("renamed.txt");
    // What a crash before the old record's free leaves: two records of number 1.
    int renameWrites = 0;
    {
        auto store = Restore();
        fs.FailAt(0, EFault::None);
        ASSERT_TRUE(store->RenameAttachment(day, 1, renamed));
        renameWrites = fs.Writes();
    }
    // Records of one day and number that differ in more than their names are not a rename's
    // leftover (an old version's store, or damage): both stay.
    struct SCase {
        const char* what;
        QByteArray secondData;  // empty: the rename cut short
        std::vector<QString> namesAfter;
    };
    const QString kept = QStringLiteral("keep.txt");
    const QString other = QStringLiteral("other.txt");
    for (const SCase& c : {SCase{"a rename cut short", {}, {}},
                           SCase{"other bytes of the same size", "kept attachmenT", {kept, other}},
                           SCase{"other size", "kept attachment, longer", {kept, other}}}) {
        SCOPED_TRACE(c.what);
        {
            auto store = Restore();
            if (c.secondData.isEmpty()) {
                fs.FailAt(renameWrites, EFault::Crash);
                EXPECT_FALSE(store->RenameAttachment(day, 1, renamed));
                fs.Disarm();
            } else {
                ASSERT_TRUE(store->AddAttachment(WriteFile(other, c.secondData), day, 2));
                ASSERT_TRUE(store->SetRecordNumber(store->FindAttachment(day, 2), 1));
            }
            store->CloseStore();
        }
        auto store = CheckSurvivors(nullptr);
        ASSERT_EQ(store->ListAttachments(day).size(), 2u);
        EXPECT_EQ(store->ClearInterruptedWork(), c.namesAfter.empty() ? 1 : 0);
        EXPECT_TRUE(store->IndexMatchesFile());
        std::vector<QString> names;
        for (const CAttachmentHeader& h : store->ListAttachments(day)) names.push_back(h.name);
        if (c.namesAfter.empty()) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(names[0] == kept || names[0] == renamed) << names[0].toStdString();
        } else {
            EXPECT_EQ(names, c.namesAfter);
        }
        store->CloseStore();
        CheckSurvivors(nullptr);
    }
}

TEST_F(StoreFaults, StickyNoteReplacementKeepsTheOldNoteOnFailure) {
    target = CDateKey::Day(1999, 1, 1);
    CStickyNoteRecord note;
    note.text = QStringLiteral("新しい付箋");
    ForEveryWrite([&](CDiaryStore& s) { return s.WriteStickyNote(days[2].key, note); },
                  [&](CDiaryStore& s, bool ok, EFault fault) {
                      CStickyNoteRecord back;
                      ASSERT_NE(s.ReadStickyNote(days[2].key, &back), 0u);
                      if (ok) { EXPECT_EQ(back.text, note.text); }
                      if (!ok && fault != EFault::Crash) { EXPECT_EQ(back.text, QStringLiteral("付箋")); }
                  });
}

}  // namespace
