// lumivane-cli on damaged stores, run as a separate process: damage is found and said
// (exit 1) by every command alike and never written over; what cannot be read whole is a
// failure, not an empty text; leftovers of killed operations go; readers share the store.
#include <QDir>
#include <functional>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/blowfishcipher.h"
#include "core/store/filesystem.h"
#include "tests/cli/clifixture.h"

using namespace StoreFormat;

namespace {

const QString kPut = QStringLiteral("put");

// Deciphers the 24-byte record header at `block` of the store file, lets `change` edit
// it and writes it back enciphered.
void EditRecordHeader(const QString& path, std::uint64_t block,
                      const std::function<void(std::uint8_t*)>& change) {
    // Positions count 128-byte blocks, so block 3 starts at byte 384. Only the first 24 bytes are
    // read, deciphered, changed and written back in place, so the rest of the block stays as it
    // was.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(block * 128)));
    QByteArray head = f.read(24);
    ASSERT_EQ(head.size(), 24);
    CBlowfishCipher c;
    c.SetKey(CStoreKey::Application());
    auto* b = reinterpret_cast<std::uint8_t*>(head.data());
    c.Decipher(b, 24);
    change(b);
    c.Encipher(b, 24);
    ASSERT_TRUE(f.seek(qint64(block * 128)));
    ASSERT_EQ(f.write(head), 24);
}

class cliDamageFixture : public CliFixture {
protected:
    // A store with three days, bodies of some length, and an attachment.
    QString Diary(const QString& name = QStringLiteral("LumVan42.dat")) {
        const QString store = NewStore(name);
        // Each day's body is 300 numbered lines, long enough to span many blocks. The attachment
        // on day 2 adds further records after the entries.
        for (int d = 1; d <= 3; ++d) {
            QByteArray body;
            for (int i = 0; i < 300; ++i) body += QStringLiteral("%1日目の%2行目。").arg(d).arg(i).toUtf8();
            const QString file = WriteFile(QStringLiteral("body%1.txt").arg(d), body);
            EXPECT_EQ(Run({kPut, store, Date(d), QStringLiteral("--title"),
                           QStringLiteral("題%1").arg(d), QStringLiteral("--body-file"), file})
                          .exitCode,
                      0);
        }
        const QString file = WriteFile(QStringLiteral("a.bin"), BinaryBytes(5000, 4));
        EXPECT_EQ(Run({QStringLiteral("attach"), store, Date(2), file}).exitCode, 0);
        return store;
    }
    // The day is padded to two digits with zeros, so Date(3) ends in "03".
    static QString Date(int d) { return QStringLiteral("2024-04-%1").arg(d, 2, 10, QLatin1Char('0')); }
    // Looks the record up through the store's own index. Callers assert a non-zero result before
    // using it.
    std::uint64_t PositionOf(const QString& store, std::uint8_t kind, int day) {
        auto direct = Open(store, true);
        return direct->FindRecord(kind, CDateKey::Day(2024, 4, day));
    }

    // `check` calls the store invalid (142); a put, a compaction, a list and a search fail,
    // and none of them writes to it.
    void ExpectRefusedUntouched(const QString& store) {
        // A snapshot taken before any command runs; it is compared byte for byte at the end.
        const QByteArray damaged = ReadFile(store);
        const SRun check = Run({QStringLiteral("check"), store});
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_TRUE(check.Err().contains(invalidText)) << check.err.toStdString();
        // These three commands need only to exit 1. check and search must also show the invalid
        // text.
        for (const QStringList& args :
             {QStringList{kPut, store, QStringLiteral("2024-05-01"), QStringLiteral("--title"), QStringLiteral("x")},
              QStringList{QStringLiteral("--yes"), QStringLiteral("compact"), store},
              QStringList{QStringLiteral("list"), store}}) {
            const SRun r = Run(args);
            EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        }
        // The search begins while the open walks the store: nothing of it is printed.
        const SRun search = Run({QStringLiteral("search"), store, QStringLiteral("日目")});
        EXPECT_EQ(search.exitCode, 1);
        EXPECT_TRUE(search.Err().contains(invalidText)) << search.err.toStdString();
        EXPECT_TRUE(search.out.isEmpty()) << search.out.toStdString();
        EXPECT_EQ(ReadFile(store), damaged) << "the damaged store was written to";
    }

    const QString invalidText = QStringLiteral("[142] ") + CStringTable::Text(StrId::StoreInvalid);
};

// The header's block count is set to 1, then to each record's starting block, so it always claims
// the file ends at a record boundary short of the real end. The store must be refused rather than
// cut down to that count.
TEST_F(cliDamageFixture, ABlockCountBelowTheFileIsRefusedAndNothingIsCutOff) {
    const QString pristine = Diary(QStringLiteral("pristine.dat"));
    // The list starts at 1 (just the header block) and adds every record start past it: records at
    // 1, 4 and 9 give counts 1, 4 and 9.
    std::vector<std::uint64_t> boundaries = {1};
    std::uint64_t blocks = 0;
    {
        auto direct = Open(pristine, true);
        for (const auto& [pos, e] : direct->Index().Records())
            if (pos > 1) boundaries.push_back(pos);
        blocks = direct->BlockCount();
    }
    for (std::uint64_t count : boundaries) {
        SCOPED_TRACE(testing::Message() << "count " << count << " of " << blocks);
        const QString store = PathOf(QStringLiteral("LumVan42.dat"));
        QFile::remove(store);
        ASSERT_TRUE(QFile::copy(pristine, store));
        {
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The whole of block 0 is deciphered here, not just 24 bytes, so that its block count
            // field can be rewritten.
            QByteArray block0 = f.read(128);
            CBlowfishCipher c;
            c.SetKey(CStoreKey::Application());
            auto* b = reinterpret_cast<std::uint8_t*>(block0.data());
            c.Decipher(b, 128);
            Put32(b + Header::kBlockCount, std::uint32_t(count));
            c.Encipher(b, 128);
            ASSERT_TRUE(f.seek(0));
            ASSERT_EQ(f.write(block0), 128);
        }
        ExpectRefusedUntouched(store);
    }
}

TEST_F(cliDamageFixture, ABodyThatDoesNotInflateIsAFailureEverywhere) {
    const QString store = Diary();
    // One flipped byte in the middle of day 2's compressed plain text.
    const std::uint64_t text = PositionOf(store, kPlainText, 2);
    ASSERT_NE(text, 0u);
    {
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The offset is the record's position times 128, plus one block, plus 40 bytes: for
        // position 10 that is byte 1448, well inside the compressed body.
        const qint64 at = qint64(text * 128 + 128 + 40);
        ASSERT_TRUE(f.seek(at));
        char c = 0;
        ASSERT_TRUE(f.getChar(&c));
        ASSERT_TRUE(f.seek(at));
        // XOR with 0x10 flips one bit, so the byte always differs from what was there.
        ASSERT_TRUE(f.putChar(char(c ^ 0x10)));
    }
    // The structure is sound: a plain check passes, a deep one inflates and finds it.
    const SRun check = Run({QStringLiteral("check"), store});
    EXPECT_EQ(check.exitCode, 0);
    const SRun deep = Run({QStringLiteral("check"), store, QStringLiteral("--deep")});
    EXPECT_EQ(deep.exitCode, 1);
    // A deep check names the damaged record by date key and kind, and the word "valid" never
    // appears in its output.
    EXPECT_TRUE(deep.Out().contains(QStringLiteral("damaged\t20240402\tplain-text"))) << deep.out.toStdString();
    EXPECT_FALSE(deep.Out().contains(QLatin1String("valid")));

    const SRun cat = Run({QStringLiteral("cat"), store, Date(2)});
    EXPECT_EQ(cat.exitCode, 1);
    // cat must fail without printing the entry's title part.
    EXPECT_FALSE(cat.Out().contains(QLatin1String("TITLE:"))) << "an entry without its body was printed";
    EXPECT_EQ(Run({QStringLiteral("cat"), store, Date(3)}).exitCode, 0);

    const QString folder = PathOf(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Export goes on past the damaged day. It exits 1 and names that day on stdout and in the
    // message. It still writes the other days' text and even the damaged day's attachment.
    const SRun exported = Run({QStringLiteral("--yes"), QStringLiteral("export"), store, folder});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_TRUE(exported.Out().contains(QLatin1String("not exported: 2024-04-02"))) << exported.out.toStdString();
    EXPECT_TRUE(exported.Err().contains(CStringTable::Format(StrId::ExportEntriesUnreadable,
                                                             {QStringLiteral("2024-04-02")})))
        << exported.err.toStdString();
    // The export finished: every other date is there, the damaged one is not.
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("2024-04-01.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("2024-04-03.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("2024-04-02.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("2024-04-02/a.bin"))));
}

// Day 2's entry record is given the store header's kind. check, export and compact each exit 1
// with the invalid text, and the file stays byte for byte the same.
TEST_F(cliDamageFixture, LengthsAndKindsOutOfPlaceAreDamageToEveryCommand) {
    struct SCase {
        const char* what;
        std::uint8_t kind;
        int day;
        std::function<void(std::uint8_t*, std::uint64_t position, std::uint64_t blocks)> change;
    };
    const SCase cases[] = {
        {"a store header in the middle", kEntry, 2,
         [](std::uint8_t* h, std::uint64_t, std::uint64_t) { h[0] = kStoreHeader; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString store = Diary(QString::fromLatin1(c.what) + QStringLiteral(".dat"));
        const std::uint64_t pos = PositionOf(store, c.kind, c.day);
        std::uint64_t blocks = 0;
        {
            auto direct = Open(store, true);
            blocks = direct->BlockCount();
        }
        ASSERT_NE(pos, 0u);
        EditRecordHeader(store, pos, [&](std::uint8_t* h) { c.change(h, pos, blocks); });
        const QByteArray damaged = ReadFile(store);
        // The case index goes into the folder name so that each case exports into its own folder.
        const QString folder = PathOf(QStringLiteral("export-%1").arg(&c - cases));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QStringList& args :
             {QStringList{QStringLiteral("check"), store},
              QStringList{QStringLiteral("--yes"), QStringLiteral("export"), store, folder},
              QStringList{QStringLiteral("--yes"), QStringLiteral("compact"), store}}) {
            const SRun r = Run(args);
            EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
            EXPECT_TRUE(r.Err().contains(invalidText)) << r.err.toStdString();
        }
        EXPECT_EQ(ReadFile(store), damaged);
    }
}

TEST_F(cliDamageFixture, ALongNameExtractsIntoAFolder) {
    const QString store = NewStore();
    // 253 bytes in UTF-8, near the longest name the file system takes, yet few code units,
    // so the path stays inside the 260 units a saved attachment's path may have.
    const QString name = QString(83, QChar(u'あ')) + QStringLiteral(".txt");
    ASSERT_EQ(QFile::encodeName(name).size(), 253);
    const QString file = WriteFile(QStringLiteral("src/") + name, "long name");
    ASSERT_EQ(Run({QStringLiteral("attach"), store, QStringLiteral("2024-06-06"), file}).exitCode, 0);
    const QString folder = PathOf(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const SRun r = Run({QStringLiteral("extract"), store, QStringLiteral("2024-06-06"), QStringLiteral("1"), folder});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadFile(QDir(folder).filePath(name)), QByteArray("long name"));
    // Hidden files are listed too, so any extra file, even a hidden one, would fail the
    // comparison.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

TEST_F(cliDamageFixture, LeftoversOfKilledOperationsGoWithTheNextWrite) {
    const QString store = Diary();
    const QStringList leftovers = {PathOf(QStringLiteral("lumvan.tmp")),
                                   PathOf(QStringLiteral("LumVan42.mtemp")),
                                   PathOf(QStringLiteral("LumVan42.dat.lvpart"))};
    // Each leftover is a full copy of the store, written under the leftover's name in the fixture
    // folder.
    for (const QString& path : leftovers) WriteFile(QFileInfo(path).fileName(), ReadFile(store));
    // Reading changes nothing beside the store.
    EXPECT_EQ(Run({QStringLiteral("cat"), store, Date(1)}).exitCode, 0);
    for (const QString& path : leftovers) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // The next write, with the store's lock held, removes them.
    EXPECT_EQ(Run({kPut, store, Date(1), QStringLiteral("--title"), QStringLiteral("新")}).exitCode, 0);
    for (const QString& path : leftovers) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // Beside a damaged store they may be the last good copy: they stay.
    for (const QString& path : leftovers) WriteFile(QFileInfo(path).fileName(), ReadFile(store));
    // Writing kind 9 into day 3's entry header makes the store invalid. The next put then exits 1,
    // and the leftovers are left in place.
    EditRecordHeader(store, PositionOf(store, kEntry, 3), [](std::uint8_t* h) { h[0] = 9; });
    EXPECT_EQ(Run({kPut, store, Date(1), QStringLiteral("--title"), QStringLiteral("再")}).exitCode, 1);
    for (const QString& path : leftovers) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// The test itself holds the store open read-only. Every reading command still exits 0, while put
// exits 3 and says the store is in use.
TEST_F(cliDamageFixture, ReadersShareTheStoreAndKeepWritersOut) {
    const QString store = Diary();
    const QString out = PathOf(QStringLiteral("out.bin"));
    EIoError error = EIoError::Ok;
    auto reader = CFileSystem::Native().OpenExclusive(store, CFileSystem::EOpenMode::ReadOnly, &error);
    ASSERT_TRUE(reader);
    for (const QStringList& args :
         {QStringList{QStringLiteral("info"), store}, QStringList{QStringLiteral("check"), store},
          QStringList{QStringLiteral("list"), store}, QStringList{QStringLiteral("cat"), store, Date(1)},
          QStringList{QStringLiteral("extract"), store, Date(2), QStringLiteral("1"), out}}) {
        const SRun r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << r.err.toStdString();
    }
    // The extract wrote its file even though the test held the store open.
    EXPECT_TRUE(QFileInfo::exists(out));
    const SRun put = Run({kPut, store, Date(1), QStringLiteral("--title"), QStringLiteral("t")});
    EXPECT_EQ(put.exitCode, 3);
    EXPECT_TRUE(put.Err().contains(QLatin1String("in use"))) << put.err.toStdString();
}

TEST_F(cliDamageFixture, RecordsLongerThanTheirKindAllowsMakeTheStoreInvalid) {
    const QString pristine = Diary(QStringLiteral("pristine.dat"));
    std::uint64_t blocks = 0;
    {
        auto direct = Open(pristine, true);
        blocks = direct->BlockCount();
    }
    const QString store = PathOf(QStringLiteral("LumVan42.dat"));
    struct SCase {
        const char* what;
        std::uint8_t kind;  // the entry record of day 2 becomes this kind...
        bool swallow;       // ...and, when set, its length runs to the end of the file
    };
    // Day 2's entry is either turned into a store header one block long, or kept as an entry whose
    // length reaches the end of the file: an entry at block 20 in a 60-block file gets length 40.
    const SCase cases[] = {
        {"a store header in the middle", kStoreHeader, false},
        {"an entry record that swallows every record after it", kEntry, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(store);
        ASSERT_TRUE(QFile::copy(pristine, store));
        const std::uint64_t entry = PositionOf(store, kEntry, 2);
        ASSERT_NE(entry, 0u);
        EditRecordHeader(store, entry, [&](std::uint8_t* h) {
            h[0] = c.kind;
            // The length is written at offset 8 of the header and counts blocks.
            if (c.swallow) Put32(h + 8, std::uint32_t(blocks - entry));
            if (c.kind == kStoreHeader) Put32(h + 8, 1);
        });
        ExpectRefusedUntouched(store);
    }
}

// Two kinds of damage together: day 3's body no longer inflates, and day 1's entry length covers
// every later record. repair must write what still reads into a new file and leave the damaged
// file unchanged.
TEST_F(cliDamageFixture, RepairWritesWhatStillReadsIntoANewStoreAndNamesTheLostDates) {
    const QString store = Diary();
    // Day 3's body no longer inflates; day 1's entry record swallows everything after it.
    const std::uint64_t text = PositionOf(store, kPlainText, 3);
    {
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(text * 128 + 128 + 40)));
        // Four bytes are overwritten at the same offset used by the bit-flip test, inside day 3's
        // compressed body.
        ASSERT_EQ(f.write("\xff\x00\xff\x00", 4), 4);
    }
    std::uint64_t blocks = 0;
    {
        auto direct = Open(store, true);
        blocks = direct->BlockCount();
    }
    const std::uint64_t entry = PositionOf(store, kEntry, 1);
    EditRecordHeader(store, entry, [&](std::uint8_t* h) { Put32(h + 8, std::uint32_t(blocks - entry)); });
    const QByteArray damaged = ReadFile(store);
    const QString out = PathOf(QStringLiteral("rescued.dat"));

    const SRun r = Run({QStringLiteral("repair"), store, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Despite the oversized length, no date is wholly lost, and only day 3 is partly lost. Days 1
    // and 2 keep their text down to the last line, 299, and the attachment reads back byte for
    // byte.
    EXPECT_TRUE(r.Out().contains(QLatin1String("lost: none"))) << r.out.toStdString();
    EXPECT_TRUE(r.Out().contains(QLatin1String("partly lost: 2024-04-03"))) << r.out.toStdString();
    EXPECT_EQ(ReadFile(store), damaged) << "repair changed the damaged store";
    EXPECT_EQ(Run({QStringLiteral("check"), out, QStringLiteral("--deep")}).exitCode, 0);
    for (int d = 1; d <= 2; ++d) {
        const SRun cat = Run({QStringLiteral("cat"), out, Date(d)});
        EXPECT_EQ(cat.exitCode, 0);
        EXPECT_TRUE(cat.Out().contains(QStringLiteral("%1日目の299行目。").arg(d))) << cat.out.toStdString();
    }
    const QString extracted = PathOf(QStringLiteral("a.out"));
    EXPECT_EQ(Run({QStringLiteral("extract"), out, Date(2), QStringLiteral("1"), extracted}).exitCode, 0);
    EXPECT_EQ(ReadFile(extracted), BinaryBytes(5000, 4));

    // OUT is never written over; a store no record can be made out of is said so.
    const SRun again = Run({QStringLiteral("repair"), store, out});
    EXPECT_EQ(again.exitCode, 2);
    const QString noise = WriteFile(QStringLiteral("noise.dat"), QByteArray(2048, '\x11'));
    const SRun nothing = Run({QStringLiteral("repair"), noise, PathOf(QStringLiteral("n.dat"))});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.Err().contains(CStringTable::Text(StrId::RepairNothingFound))) << nothing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("n.dat"))));
}

}  // namespace
