// lumivane-cli on whole stores: new, info, check, passwd, stores in use and usage errors.
#include <functional>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/filesystem.h"
#include "tests/cli/clifixture.h"

namespace {

// The suites start with "cli" so that `ctest -R cli` selects this program's cases.
using cliStore = CliFixture;

// The info command name, reused by the tests that read a store's report.
const QString kInfo = QStringLiteral("info");

}  // namespace

TEST_F(cliStore, NewCreatesAValidStoreWithTheDefaultSettings) {
    const QString store = NewStore();
    const auto info = InfoOf(store);
    EXPECT_EQ(info.value("password"), "none");
    EXPECT_EQ(info.value("plain-text mode"), "never chosen");
    EXPECT_EQ(info.value("password entry without Enter"), "on");
    EXPECT_EQ(info.value("shrink pictures"), "on");
    EXPECT_EQ(info.value("largest picture side"), "1280");
    // A new store holds one weather-list record, while every other record kind and the free space
    // count zero.
    EXPECT_EQ(info.value("weather-list"), "1");
    for (const char* kind :
         {"free", "entry", "plain-text", "sticky-note", "attachment", "rich-text", "thumbnail"})
        EXPECT_EQ(info.value(kind), "0") << kind;
    EXPECT_EQ(info.value("free blocks"), "0");
    const qint64 size = QFileInfo(store).size();
    EXPECT_EQ(info.value("file size"), QStringLiteral("%1 bytes").arg(size));
    // The block count times 128 equals the file size, so the file consists of whole 128-byte
    // blocks.
    EXPECT_EQ(info.value("blocks").toLongLong() * 128, size);

    // Reading the weather list directly from the store shows that new wrote the default list.
    auto direct = Open(store, true);
    EXPECT_EQ(direct->ReadWeatherList(), CDiaryStore::DefaultWeatherList());
}

TEST_F(cliStore, NewMakesTheMissingFoldersOfTheStore) {
    // Both folders a and b are missing before the call.
    const QString store = PathOf(QStringLiteral("a/b/LumVan42.dat"));
    EXPECT_EQ(Run({QStringLiteral("new"), store}).exitCode, 0);
    const SRun check = Run({QStringLiteral("check"), store});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.Out(), "valid\n");
}

TEST_F(cliStore, NewNeverReplacesWhatIsThere) {
    const QString diary = NewStore(QStringLiteral("diary.dat"));
    ASSERT_EQ(Run({QStringLiteral("put"), diary, QStringLiteral("2024-01-02"),
                   QStringLiteral("--title"), QStringLiteral("残す")})
                  .exitCode,
              0);
    const QString text = WriteFile(QStringLiteral("notes.txt"), "not a store\n");
    const QString folder = PathOf(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The three paths are an existing store with an entry, a plain text file and a folder. new
    // refuses each with exit 2 and leaves its bytes as they were.
    for (const QString& path : {diary, text, folder}) {
        const QByteArray before = ReadFile(path);
        const SRun r = Run({QStringLiteral("new"), path});
        EXPECT_EQ(r.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(r.Err().contains(QLatin1String("exists already"))) << r.err.toStdString();
        EXPECT_EQ(ReadFile(path), before) << path.toStdString();
    }
    // The folder is still a folder afterwards.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(cliStore, InfoCountsRecordsAndFreeBlocksAsTheIndexHoldsThem) {
    const QString store = NewStore();
    // One 5000-byte file, attached twice at 382, gives two attachment records.
    const QString file = WriteFile(QStringLiteral("a.bin"), BinaryBytes(5000, 1));
    for (const char* date : {"2024-01-01", "2024-01-02", "2024-01"})
        ASSERT_EQ(Run({QStringLiteral("put"), store, date, QStringLiteral("--title"),
                       QStringLiteral("題")})
                      .exitCode,
                  0);
    ASSERT_EQ(
        Run({QStringLiteral("attach"), store, QStringLiteral("2024-01-02"), file, file}).exitCode,
        0);
    ASSERT_EQ(Run({QStringLiteral("rm"), store, QStringLiteral("2024-01-01")}).exitCode, 0);
    ASSERT_EQ(Run({QStringLiteral("put"), store, QStringLiteral("2024-01"),
                   QStringLiteral("--weather"), QStringLiteral("雨")})
                  .exitCode,
              0);

    // counts is indexed by record kind 0 to 7, in the same order as names at 405. Kinds above 7
    // are skipped so the index cannot run past the array.
    std::array<int, 8> counts{};
    std::uint64_t freeBlocks = 0;
    std::uint64_t blocks = 0;
    {
        // The inner block ends the direct handle before the CLI runs on the same store.
        auto direct = Open(store, true);
        blocks = direct->BlockCount();
        for (const auto& [block, e] : direct->Index().Records()) {
            if (e.kind > 7) continue;
            ++counts[e.kind];
            // Kind 0 records are free space. The sum of their lengths is what info must report as
            // "free blocks".
            if (e.kind == 0) freeBlocks += e.length;
        }
    }
    ASSERT_GT(freeBlocks, 0u) << "the rm and the second put should have left free records";
    const auto info = InfoOf(store);
    const char* names[] = {"free",       "entry",     "plain-text",   "sticky-note",
                           "attachment", "rich-text", "weather-list", "thumbnail"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(info.value(names[k]).toInt(), counts[k]) << names[k];
    // After rm of 2024-01-01, two entries remain: 2024-01-02 and the month 2024-01. The same file
    // attached twice counts as two attachments.
    EXPECT_EQ(info.value("entry"), "2");
    EXPECT_EQ(info.value("attachment"), "2");
    EXPECT_EQ(info.value("free blocks").toULongLong(), freeBlocks);
    EXPECT_EQ(info.value("blocks").toULongLong(), blocks);
}

TEST_F(cliStore, InfoShowsTheStoreWideSettings) {
    struct SCase {
        const char* name;
        std::function<bool(CDiaryStore&)> change;
        const char* field;
        const char* shown;
    };
    // Each case changes one store-wide setting on a fresh store through a direct handle, then
    // reads the one field of info that shows it.
    const SCase cases[] = {
        {"plain text on", [](CDiaryStore& s) { return s.SetPlainTextMode(true); },
         "plain-text mode", "on"},
        {"plain text off", [](CDiaryStore& s) { return s.SetPlainTextMode(false); },
         "plain-text mode", "off"},
        {"no Enter off", [](CDiaryStore& s) { return s.SetPasswordWithoutEnter(false); },
         "password entry without Enter", "off"},
        {"shrink off", [](CDiaryStore& s) { return s.SetShrinkPictures(false); }, "shrink pictures",
         "off"},
        {"side 800", [](CDiaryStore& s) { return s.SetMaxPictureSide(800); },
         "largest picture side", "800"},
        {"side unset", [](CDiaryStore& s) { return s.SetMaxPictureSide(0); },
         "largest picture side", "1280 (not set)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString store = NewStore(QString::fromLatin1(c.name) + QStringLiteral(".dat"));
        // The handle from Open is a temporary, so it is destroyed at the end of this statement,
        // before info runs.
        ASSERT_TRUE(c.change(*Open(store)));
        EXPECT_EQ(InfoOf(store).value(c.field), c.shown);
    }
}

TEST_F(cliStore, CheckSaysValidForAGoodStore) {
    const QString store = NewStore();
    ASSERT_EQ(Run({QStringLiteral("put"), store, QStringLiteral("2024-03-04"),
                   QStringLiteral("--title"), QStringLiteral("x")})
                  .exitCode,
              0);
    const SRun r = Run({QStringLiteral("check"), store});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Out(), "valid\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(cliStore, DamagedStoresAreReportedByCheckAndRefusedByTheOtherCommands) {
    // Damage is done to the enciphered file; the block to hit is found through the index.
    struct SCase {
        const char* name;
        // Each damage function gets the open file and the block numbers of the third and the last
        // record, as found in the index.
        std::function<void(QFile&, std::uint64_t middleRecord, std::uint64_t lastRecord)> damage;
    };
    const SCase cases[] = {
        {"record header overwritten",
         [](QFile& f, std::uint64_t middle, std::uint64_t) {
             // Index keys are block numbers, so block × 128 is a record's byte offset. For
             // example, a record at block 5 starts at byte 640. 24 bytes of 0xA5 overwrite its
             // start.
             f.seek(qint64(middle * 128));
             f.write(QByteArray(24, '\xA5'));
         }},
        {"magic overwritten",
         [](QFile& f, std::uint64_t, std::uint64_t) {
             f.seek(40);
             f.write(QByteArray(8, '\x5A'));
         }},
        {"cut before the last record",
         [](QFile& f, std::uint64_t, std::uint64_t last) { f.resize(qint64(last * 128 + 10)); }},
        {"cut inside block 0", [](QFile& f, std::uint64_t, std::uint64_t) { f.resize(100); }},
        {"not a store at all",
         [](QFile& f, std::uint64_t, std::uint64_t) {
             f.resize(0);
             f.write(QByteArray(2048, 'x'));
         }},
    };
    // The expected error is "[142] " followed by the string table's own StoreInvalid text, so the
    // check follows whatever the table says.
    const QString invalidText = QStringLiteral("[142] ") + CStringTable::Text(StrId::StoreInvalid);
    const QString file = WriteFile(QStringLiteral("a.bin"), BinaryBytes(700, 2));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString store = NewStore(QString::fromLatin1(c.name) + QStringLiteral(".dat"));
        ASSERT_EQ(Run({QStringLiteral("put"), store, QStringLiteral("2024-05-05"),
                       QStringLiteral("--title"), QStringLiteral("題")})
                      .exitCode,
                  0);
        ASSERT_EQ(
            Run({QStringLiteral("attach"), store, QStringLiteral("2024-05-05"), file}).exitCode, 0);
        std::uint64_t middle = 0;
        std::uint64_t last = 0;
        {
            auto direct = Open(store, true);
            const auto& records = direct->Index().Records();
            // Records is ordered by block, and at least four records ensure that the third exists
            // and that the last is a different record.
            ASSERT_GE(records.size(), 4u);
            middle = std::next(records.begin(), 2)->first;  // after the header and the weather list
            last = records.rbegin()->first;
        }
        {
            // The QFile is closed when its block ends, so ReadFile afterwards sees the damaged
            // bytes.
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.damage(f, middle, last);
        }
        // The damaged bytes are kept so that, after all the commands, the test can show that none
        // of them wrote to the store.
        const QByteArray damaged = ReadFile(store);

        const SRun check = Run({QStringLiteral("check"), store});
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_TRUE(check.Err().contains(invalidText)) << check.err.toStdString();
        // "valid" is also part of "invalid", so standard output must hold neither word.
        EXPECT_FALSE(check.Out().contains(QLatin1String("valid")));

        const QStringList refused[] = {
            {kInfo, store},
            {QStringLiteral("list"), store},
            {QStringLiteral("cat"), store, QStringLiteral("2024-05-05")},
            {QStringLiteral("put"), store, QStringLiteral("2024-05-06"), QStringLiteral("--title"),
             QStringLiteral("y")},
            {QStringLiteral("rm"), store, QStringLiteral("2024-05-05"),
             QStringLiteral("--attachments")},
        };
        for (const QStringList& args : refused) {
            // Standard input is empty so that put cannot wait for input, and refusing the damaged
            // store is the only way it can fail.
            const SRun r = Run(args, "");
            EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
            EXPECT_TRUE(r.Err().contains(invalidText)) << r.err.toStdString();
        }
        EXPECT_EQ(ReadFile(store), damaged) << "a damaged store must not be written to";
    }
}

TEST_F(cliStore, AStoreHeldByAnotherOpenerIsInUse) {
    const QString store = NewStore();
    const QString file = WriteFile(QStringLiteral("a.txt"), "text");
    const QString out = PathOf(QStringLiteral("out.txt"));
    ASSERT_EQ(Run({QStringLiteral("attach"), store, QStringLiteral("2024-01-01"), file}).exitCode,
              0);
    const QStringList commands[] = {
        {kInfo, store},
        {QStringLiteral("check"), store},
        {QStringLiteral("list"), store},
        {QStringLiteral("cat"), store, QStringLiteral("2024-01-01")},
        {QStringLiteral("put"), store, QStringLiteral("2024-01-01"), QStringLiteral("--title"),
         QStringLiteral("t")},
        {QStringLiteral("rm"), store, QStringLiteral("2024-01-01")},
        {QStringLiteral("attach"), store, QStringLiteral("2024-01-01"), file},
        {QStringLiteral("extract"), store, QStringLiteral("2024-01-01"), QStringLiteral("1"), out},
        {QStringLiteral("passwd"), store},
    };
    {
        EIoError error = EIoError::Ok;
        // Held by a writer: readers share the lock with each other, never with a writer.
        auto held =
            CFileSystem::Native().OpenExclusive(store, CFileSystem::EOpenMode::ReadWrite, &error);
        ASSERT_TRUE(held);
        for (const QStringList& args : commands) {
            // "pw\n" gives passwd a line to read. With no line it would exit 2, as the passwd test
            // shows, instead of reporting the store as in use.
            const SRun r = Run(args, "pw\n");
            // Exit code 3 means the store is in use, and that holds for the reading commands as
            // well as the writing ones.
            EXPECT_EQ(r.exitCode, 3) << args.join(u' ').toStdString();
            EXPECT_TRUE(r.Err().contains(QLatin1String("in use"))) << r.err.toStdString();
        }
        // extract fails before it creates its output file.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // Released, the same store opens again.
    EXPECT_EQ(Run({kInfo, store}).exitCode, 0);
    // The attachment count is still 1, so nothing was written to the store while it was held.
    EXPECT_EQ(InfoOf(store).value("attachment"), "1");
}

TEST_F(cliStore, AMissingStoreCannotBeOpened) {
    const QString missing = PathOf(QStringLiteral("missing.dat"));
    // Each command exits 2 with "cannot open" and does not create the missing file.
    for (const char* command : {"info", "check", "list"}) {
        const SRun r = Run({QString::fromLatin1(command), missing});
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_TRUE(r.Err().contains(QLatin1String("cannot open"))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(cliStore, PasswdSetsRemovesOrRefusesAndNeverShowsThePassword) {
    struct SCase {
        QByteArray input;
        int exitCode;
        QString stored;  // the store's password afterwards; the old one stays on failure
    };
    // Every case starts with the password "old", so a failure can be seen to keep it.
    const QString old = QStringLiteral("old");
    const SCase cases[] = {
        {"himitsu\n", 0, QStringLiteral("himitsu")},
        {"0123456789\n", 0, QStringLiteral("0123456789")},
        {"abc\r\n", 0, QStringLiteral("abc")},
        {"パスワード\n", 0,
         QStringLiteral("パスワード")},  // five double-byte characters: ten bytes
        {"\n", 0, QString()},
        {"01234567890\n", 1, old},
        {"パスワード1\n", 0, QStringLiteral("パスワード1")},  // eleven bytes: the header's size
        {"パスワード12\n", 1, old},                           // twelve bytes do not fit
        {"pass\xF0\x9F\x98\x80\n", 1, old},  // an emoji has no Shift-JIS form
        {"naïve\n", 1, old},                 // nor has ï
        {"", 2, old},                        // no line at all is not an empty password
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        // &c - cases is the case's index, giving p0.dat, p1.dat and so on, one store per case.
        const QString store = NewStore(QStringLiteral("p%1.dat").arg(&c - cases));
        ASSERT_TRUE(Open(store)->SetPassword(old));

        const SRun r = Run({QStringLiteral("passwd"), store}, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(Open(store, true)->GetPassword(), c.stored);

        const SRun info = Run({kInfo, store});
        // info only says whether a password is set, never what it is.
        EXPECT_TRUE(info.Out().contains(c.stored.isEmpty() ? QLatin1String("password: none")
                                                           : QLatin1String("password: set")));
        // The typed text is trimmed, so "abc\r\n" becomes "abc". The "\n" and "" inputs trim to
        // empty and are skipped, since an empty string is contained in any output.
        const QString typed = QString::fromUtf8(c.input).trimmed();
        if (!typed.isEmpty()) {
            for (const SRun* run : {&r, &info}) {
                EXPECT_FALSE(run->Out().contains(typed)) << run->out.toStdString();
                EXPECT_FALSE(run->Err().contains(typed)) << run->err.toStdString();
            }
        }
        // On failure the stored password is "old", so this also checks that the unchanged old
        // password does not leak through info.
        if (!c.stored.isEmpty()) {
            EXPECT_FALSE(info.Out().contains(c.stored));
        }
    }
}

TEST_F(cliStore, UsageErrorsExitWithTwoAndShowTheUsage) {
    const QString store = NewStore();
    // The temporary folder gives extract an existing destination, so only the bad index can cause
    // the usage error.
    const QString folder = m_dir.path();
    // Each case has a missing or unknown command, a wrong argument count, an unknown option, an
    // impossible date (a day 30 in February, a day 29 in a non-leap year, month 13 or 0, "99",
    // "May 5") or an index of 0 or a non-number.
    const QStringList cases[] = {
        {},
        {QStringLiteral("frobnicate"), store},
        {kInfo},
        {kInfo, store, QStringLiteral("extra")},
        {QStringLiteral("cat"), store},
        {QStringLiteral("cat"), store, QStringLiteral("2024-02-30")},
        {QStringLiteral("cat"), store, QStringLiteral("2023-02-29")},
        {QStringLiteral("cat"), store, QStringLiteral("2024-13")},
        {QStringLiteral("cat"), store, QStringLiteral("2024-00-05")},
        {QStringLiteral("cat"), store, QStringLiteral("99")},
        {QStringLiteral("cat"), store, QStringLiteral("May 5")},
        {QStringLiteral("put"), store, QStringLiteral("2024-01-01"), QStringLiteral("--title")},
        {QStringLiteral("put"), store, QStringLiteral("2024-01-01"), QStringLiteral("--colour"),
         QStringLiteral("1")},
        {QStringLiteral("rm"), store, QStringLiteral("2024-01-01"), QStringLiteral("--everything")},
        {QStringLiteral("list"), store, QStringLiteral("--from"), QStringLiteral("2024-1-32")},
        {QStringLiteral("attach"), store, QStringLiteral("2024-01-01")},
        {QStringLiteral("extract"), store, QStringLiteral("2024-01-01"), QStringLiteral("0"),
         folder},
        {QStringLiteral("extract"), store, QStringLiteral("2024-01-01"), QStringLiteral("one"),
         folder},
    };
    // The store's bytes are compared after all cases, so no rejected command may have written to
    // it.
    const QByteArray before = ReadFile(store);
    for (const QStringList& args : cases) {
        const SRun r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.Err().contains(QLatin1String("usage: lumivane-cli"))) << r.err.toStdString();
    }
    EXPECT_EQ(ReadFile(store), before);

    // --help is not an error: it exits 0 and prints the usage on standard output, not standard
    // error.
    const SRun help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.Out().startsWith(QLatin1String("usage: lumivane-cli")));
}
