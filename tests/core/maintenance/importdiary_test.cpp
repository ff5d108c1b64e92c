// Import: which files it takes, how it reads them, what it writes into the store, the
// attachments it adds or skips, limits, progress and cancel, failures, the command's
// messages, and export followed by import.
#include "core/maintenance/importdiary.h"

#include <QSet>

#include "core/resources/stringids.h"
#include "core/maintenance/exportdiary.h"
#include "tests/core/maintenance/exportimportfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/powerlosssweep.h"

namespace {

using EEncoding = CTextEntryFile::EEncoding;
using EResult = EExportImportResult;
using ECommand = EExportImportCommand;

// Copies a string literal with its embedded NULs but without the terminating one: N counts that
// terminator, so Bytes("\0\0") has N = 3 and yields two zero bytes, where a plain const char*
// constructor would stop at the first NUL.
template <std::size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

// Encodes text as little-endian UTF-16 without a byte-order mark, low byte first for each code
// unit, so 'A' (0x0041) becomes 0x41 0x00; characters outside the BMP come out as their two
// surrogate units.
QByteArray Utf16(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Each test imports from an "in" folder below the fixture's temporary folder; SetUp creates it,
// and files are placed there with In before an import runs.
class ImportDiary : public ExportImportFixture {
protected:
    void SetUp() override {
        ExportImportFixture::SetUp();
        importDir = PathOf(QStringLiteral("in"));
        ASSERT_TRUE(QDir().mkpath(importDir));
    }
    // Options without an argument reads text files as MultiByte; the UTF-16 cases pass the
    // encoding explicitly.
    SImportOptions Options(EEncoding encoding = EEncoding::MultiByte) const {
        SImportOptions o;
        o.folder = importDir;
        o.encoding = encoding;
        return o;
    }
    // Writes bytes to a path relative to the import folder, creating a date subfolder such as
    // "2024-01-15/new.bin" as needed, and returns the full path so a caller can reopen the file.
    QString In(const QString& relative, const QByteArray& bytes) {
        return WriteFile(QDir(importDir).filePath(relative), bytes);
    }
    // What a reader sees of one date: body stays an empty optional when ReadPlainText finds no
    // plain text, which is how a removed entry is told apart from one with an empty body.
    struct SEntry {
        bool exists = false;
        QString title;
        QString weather;
        std::optional<QString> body;
    };
    // exists follows the position returned by ReadEntry being non-zero; title and weather are
    // copied from rec whatever ReadEntry returned, and body is read independently.
    static SEntry EntryOf(const CDiaryStore& s, const CDateKey& key) {
        SEntry e;
        CEntryRecord rec;
        e.exists = s.ReadEntry(key, &rec) != 0;
        e.title = rec.title;
        e.weather = rec.weather;
        e.body = s.ReadPlainText(key);
        return e;
    }
    static QStringList AttachmentNames(const CDiaryStore& s, const CDateKey& key) {
        QStringList names;
        for (const CAttachmentHeader& h : s.ListAttachments(key)) names.append(h.name);
        return names;
    }
    QString importDir;
};

}  // namespace

// Only the file name picks the date: each row gives a name and the key it must land on, or nullopt
// when the file must be ignored (year-only names, out-of-range or impossible dates, other
// extensions, extra suffixes). The upper-case .TXT row and the "x" separator row are taken.
TEST_F(ImportDiary, WhichTextFilesAreTaken) {
    const struct {
        const char* name;
        std::optional<CDateKey> key;
    } files[] = {
        {"2024-01x15.txt", CDateKey::Day(2024, 1, 15)},
        {"2024-03.txt", CDateKey::Month(2024, 3)},
        {"2024-01-17.TXT", CDateKey::Day(2024, 1, 17)},
        {"2024.txt", std::nullopt},
        {"1899-12-31.txt", std::nullopt},
        {"2024-02-30.txt", std::nullopt},
        {"notes.txt", std::nullopt},
        {"2024-01-16.md", std::nullopt},
        {"2024-01-18.txt.bak", std::nullopt},
    };
    // Counts the rows with a key, three here, which both the counter and the import must reach.
    std::uint64_t valid = 0;
    for (const auto& f : files) {
        In(QString::fromUtf8(f.name), QByteArray("body of ") + f.name);
        if (f.key) ++valid;
    }
    // A folder whose name looks like a valid text file must be neither counted nor read.
    ASSERT_TRUE(
        QDir().mkpath(QDir(importDir).filePath(QStringLiteral("2024-01-19.txt"))));  // a folder
    // The pre-import count agrees with what the import then takes, so a confirmation question can
    // show the true number.
    EXPECT_EQ(CImportDiary::CountImportTexts(importDir), valid);
    SImportStats stats;
    ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(), &stats), EResult::Done);
    EXPECT_EQ(stats.entries, valid);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        if (!f.key) continue;
        EXPECT_EQ(EntryOf(*store, *f.key).body,
                  QStringLiteral("body of ") + QString::fromUtf8(f.name));
    }
    // Nothing else was written: one entry and one plain text per imported file.
    std::array<std::uint64_t, 8> counts{};
    // counts is indexed by record kind, so each kind is checked separately below.
    ASSERT_TRUE(store->CountRecords({}, {}, counts));
    EXPECT_EQ(counts[StoreFormat::kEntry], valid);
    EXPECT_EQ(counts[StoreFormat::kPlainText], valid);
    // Imported text files produce no rich text record.
    EXPECT_EQ(counts[StoreFormat::kRichText], 0u);
}

// Each case is one file whose bytes exercise the header rules: the TITLE and WEATHER lines plus a
// blank line make a header, a title line alone leaves the whole text as body, a leading byte-order
// mark hides the TITLE line but not the WEATHER one, a trailing UTF-16 NUL or a dangling odd byte
// is dropped.
TEST_F(ImportDiary, ReadsHeaderLinesInBothEncodings) {
    const QString bom = QString(QChar(0xFEFF));
    const struct {
        const char* what;
        QByteArray bytes;
        EEncoding encoding;
        const char16_t* title;
        const char16_t* weather;
        QString body;
    } cases[] = {
        {"UTF-16 as exported",
         Utf16(QStringLiteral("TITLE:題\r\nWEATHER:晴れ\r\n\r\n本文\r\n")) + Bytes("\0\0"),
         EEncoding::Utf16, u"題", u"晴れ", QStringLiteral("本文\r\n")},
        {"Shift-JIS with a full-width colon",
         Bytes("TITLE:T\r\nWEATHER\x81\x46W\r\n\r\n\x96\x7b\x95\xb6"), EEncoding::MultiByte, u"T",
         u"W", QStringLiteral("本文")},
        {"no header", Bytes("just text\r\nmore"), EEncoding::MultiByte, u"", u"",
         QStringLiteral("just text\r\nmore")},
        {"title line only", Bytes("TITLE:T\r\nbody"), EEncoding::MultiByte, u"T", u"",
         QStringLiteral("TITLE:T\r\nbody")},
        {"UTF-16 with a byte-order mark",
         Bytes("\xff\xfe") + Utf16(QStringLiteral("TITLE:T\r\nWEATHER:W\r\n\r\nB")),
         EEncoding::Utf16, u"", u"W", bom + QStringLiteral("TITLE:T\r\nWEATHER:W\r\n\r\nB")},
        {"Shift-JIS with bytes that are no CP932: what decodes is kept",
         Bytes("TITLE:T\r\nWEATHER:W\r\n\r\nok\xff\x81"), EEncoding::MultiByte, u"T", u"W",
         QString()},
        {"UTF-16 of odd length", Utf16(QStringLiteral("abc")) + Bytes("\x41"), EEncoding::Utf16,
         u"", u"", QStringLiteral("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index in the array picks its day, so case i lands on January i+1 and no two
        // cases share an entry.
        const CDateKey key = CDateKey::Day(2024, 1, int(&c - cases) + 1);
        In(key.Stem() + QStringLiteral(".txt"), c.bytes);
        ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(c.encoding)), EResult::Done);
        // Removing the file after its import leaves the folder holding only the next case's file,
        // so each import reads exactly one file.
        QFile::remove(QDir(importDir).filePath(key.Stem() + QStringLiteral(".txt")));
        const SEntry e = EntryOf(*store, key);
        EXPECT_EQ(e.title, QString::fromUtf16(c.title));
        EXPECT_EQ(e.weather, QString::fromUtf16(c.weather));
        ASSERT_TRUE(e.body.has_value());
        // A null expected body marks the case with undecodable bytes: only the decoded prefix "ok"
        // is fixed, not what follows it.
        if (c.body.isNull()) {
            EXPECT_TRUE(e.body->startsWith(QLatin1String("ok"))) << e.body->toStdString();
        } else {
            EXPECT_EQ(*e.body, c.body);
        }
    }
}

// ImportEntry overwrites title, weather and plain text, drops the rich text and resets the title
// colours, but keeps the date's attachments and sticky note.
TEST_F(ImportDiary, ImportEntryReplacesAllButAttachmentsAndStickyNote) {
    const CDateKey day = CDateKey::Day(2024, 8, 1);
    PutEntry(*store, day, QStringLiteral("old"), QStringLiteral("雨"), QStringLiteral("old body"));
    ASSERT_NE(store->FindRichText(day), 0u);
    Attach(*store, day, QStringLiteral("keep.bin"), "kept");
    CStickyNoteRecord note;
    ASSERT_TRUE(store->WriteStickyNote(day, note));

    const QString longTitle(70, QChar(u'題'));
    const QString longWeather = QStringLiteral("あいうえおかきくけこさしすせそたちつてと");  // 20
    // The weather given is 21 characters and the title 70; the stored values are cut to the first
    // 10 and 64 characters.
    ASSERT_TRUE(CImportDiary::ImportEntry(*store, day, longTitle, longWeather + u'な',
                                          QStringLiteral("new body")));
    const SEntry e = EntryOf(*store, day);
    EXPECT_EQ(e.title, longTitle.left(64));
    EXPECT_EQ(e.weather, longWeather.left(10));
    EXPECT_EQ(e.body, QStringLiteral("new body"));
    EXPECT_EQ(store->FindRichText(day), 0u);
    CEntryRecord rec;
    ASSERT_NE(store->ReadEntry(day, &rec), 0u);
    EXPECT_EQ(rec.colours, STitleColours{});
    EXPECT_EQ(AttachmentNames(*store, day), QStringList({"keep.bin"}));
    EXPECT_NE(store->ReadStickyNote(day), 0u);

    // All three empty: the entry goes, attachments and sticky note stay.
    ASSERT_TRUE(CImportDiary::ImportEntry(*store, day, QString(), QString(), QString()));
    EXPECT_FALSE(EntryOf(*store, day).exists);
    EXPECT_FALSE(EntryOf(*store, day).body.has_value());
    EXPECT_EQ(AttachmentNames(*store, day), QStringList({"keep.bin"}));
    EXPECT_NE(store->ReadStickyNote(day), 0u);
    EXPECT_TRUE(ui.messages.empty());
}

// A failed write during ImportEntry must return false, report the matching messages and leave the
// old entry readable with the index still matching the file.
TEST_F(ImportDiary, ImportEntryThatCannotBeWrittenKeepsTheOldEntry) {
    const CDateKey day = CDateKey::Day(2024, 8, 2);
    PutEntry(*store, day, QStringLiteral("old"), QStringLiteral("雨"), QStringLiteral("old body"));
    const struct {
        CFaultyFileSystem::EFault fault;
        std::vector<int> messages;
    } cases[] = {
        {CFaultyFileSystem::EFault::DiskFull, {StrId::DiskFull, StrId::DiskWriteFailed}},
        {CFaultyFileSystem::EFault::IoError, {StrId::DiskWriteFailed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        ui.Clear();
        fs.FailAt(1, c.fault);
        EXPECT_FALSE(CImportDiary::ImportEntry(*store, day, QStringLiteral("new"), QString(),
                                               QString(5000, QChar(u'x'))));
        // Disarmed before the checks so the reads that follow are not faulted.
        fs.Disarm();
        EXPECT_EQ(ui.MessageIds(), c.messages);
        const SEntry e = EntryOf(*store, day);
        EXPECT_EQ(e.title, QStringLiteral("old"));
        EXPECT_EQ(e.weather, QStringLiteral("雨"));
        EXPECT_EQ(e.body, QStringLiteral("old body"));
        EXPECT_TRUE(store->IndexMatchesFile());
    }
}

// An incoming file is skipped when the date already holds an attachment of that name, even with
// different contents; new files get the number after the highest one present, so with numbers 1
// and 3 taken new.bin gets 4 and the gap at 2 stays.
TEST_F(ImportDiary, AttachmentsAlreadyThereAreSkippedNewOnesGetTheNextNumber) {
    const CDateKey day = CDateKey::Day(2024, 1, 15);
    Attach(*store, day, QStringLiteral("photo.bin"), "stored photo");
    WriteRawAttachment(*store, day, 3, QStringLiteral("other.bin"), "number three");
    In(QStringLiteral("2024-01-15/photo.bin"), "another photo of the same name");
    In(QStringLiteral("2024-01-15/new.bin"), "new");
    In(QStringLiteral("2024-02/month.bin"), "for the month note");
    In(QStringLiteral("2024/year.bin"), "year folders are not imported");
    In(QStringLiteral("notes/2024-01-15.bin"), "not a date folder");
    // Only day and month folders count: the year folder and the folder not named as a date are
    // left out, leaving three files.
    EXPECT_EQ(CImportDiary::CountImportFiles(importDir), 3u);

    SImportStats stats;
    ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(), &stats), EResult::Done);
    EXPECT_EQ(stats.alreadyAttached, 1u);
    EXPECT_EQ(stats.attachments, 2u);
    CAttachmentHeader h;
    const std::uint64_t pos = store->FindAttachment(day, 4, &h, true);
    ASSERT_NE(pos, 0u);
    EXPECT_EQ(h.name, QStringLiteral("new.bin"));
    EXPECT_EQ(store->ReadAttachmentData(pos), QByteArray("new"));
    EXPECT_EQ(store->ReadAttachmentData(store->FindAttachment(day, 1)), QByteArray("stored photo"));
    EXPECT_EQ(store->ListAttachments(day).size(), 3u);
    EXPECT_EQ(AttachmentNames(*store, CDateKey::Month(2024, 2)), QStringList({"month.bin"}));
    EXPECT_TRUE(store->ListAttachments(CDateKey::Year(2024)).empty());
    EXPECT_TRUE(ui.messages.empty());
}

// The store refuses an empty file and one of 20,000,000 bytes while 19,999,999 bytes still fits;
// each refusal gives one message and the import carries on to the next file.
TEST_F(ImportDiary, FilesTheStoreRefusesAreReportedAndTheImportGoesOn) {
    In(QStringLiteral("2024-02-01/a-empty.bin"), QByteArray());
    {
        // resize gives the file its size without writing the contents; the block closes the QFile
        // before the import opens it.
        QFile big(In(QStringLiteral("2024-02-01/b-big.bin"), "x"));
        ASSERT_TRUE(big.resize(20'000'000));
    }
    {
        QFile fine(In(QStringLiteral("2024-02-01/c-just-fits.bin"), "x"));
        ASSERT_TRUE(fine.resize(19'999'999));
    }
    In(QStringLiteral("2024-02-01/d-small.bin"), "small");
    SImportStats stats;
    ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(), &stats), EResult::Done);
    // The messages come in the order of the files a-empty then b-big.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::EmptyFile, StrId::FileTooLarge}));
    EXPECT_EQ(AttachmentNames(*store, CDateKey::Day(2024, 2, 1)),
              QStringList({"c-just-fits.bin", "d-small.bin"}));
    EXPECT_EQ(stats.refusedFiles, 2u);
    // Refused files still advance the progress, which ends at 100.
    EXPECT_EQ(ui.progress.back(), 100);
}

// With 49 attachments stored, only one of the three new files fits under the limit of 50; the
// other two are refused with a single message for the folder, and another date's folder is
// unaffected.
TEST_F(ImportDiary, ADateTakesAtMostFiftyAttachments) {
    const CDateKey day = CDateKey::Day(2024, 3, 3);
    for (std::uint32_t n = 1; n <= 49; ++n)
        WriteRawAttachment(*store, day, n, QStringLiteral("old%1.bin").arg(n), "x");
    for (const char* name : {"new1.bin", "new2.bin", "new3.bin"})
        In(QStringLiteral("2024-03-03/") + name, name);
    In(QStringLiteral("2024-03-04/other.bin"), "other date");
    SImportStats stats;
    ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(), &stats), EResult::Done);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::TooManyAttachments}));  // once for the folder
    EXPECT_EQ(store->ListAttachments(day).size(), 50u);
    EXPECT_EQ(store->ListAttachments(CDateKey::Day(2024, 3, 4)).size(), 1u);
    EXPECT_EQ(stats.attachments, 2u);
    EXPECT_EQ(stats.refusedFiles, 2u);
}

// A text file above maxTextFileBytes ends the whole import with Failed: the 5-byte file before it
// is stored, the 21-byte file and the one after it are not, showing files are taken in name order.
TEST_F(ImportDiary, TextFileTooLargeToHoldEndsTheImport) {
    In(QStringLiteral("2024-01-01.txt"), "small");
    In(QStringLiteral("2024-01-02.txt"), "larger than the limit");
    In(QStringLiteral("2024-01-03.txt"), "never reached");
    SImportOptions o = Options();
    o.maxTextFileBytes = 10;
    EXPECT_EQ(CImportDiary::ImportDiary(*store, o), EResult::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::OutOfMemory}));
    EXPECT_TRUE(EntryOf(*store, CDateKey::Day(2024, 1, 1)).exists);
    EXPECT_FALSE(EntryOf(*store, CDateKey::Day(2024, 1, 2)).exists);
    EXPECT_FALSE(EntryOf(*store, CDateKey::Day(2024, 1, 3)).exists);
}

// Once every write from FailFrom on fails, the import stops at the first entry it cannot write and
// reports the disk messages once, so stats show one failed entry and nothing stored.
TEST_F(ImportDiary, AStoreThatCannotGrowEndsTheImportAtOnce) {
    for (int d = 1; d <= 4; ++d) In(QStringLiteral("2024-01-0%1.txt").arg(d), "text");
    In(QStringLiteral("2024-01-01/a.bin"), "a");
    fs.FailFrom(1, CFaultyFileSystem::EFault::DiskFull);
    SImportStats stats;
    EXPECT_EQ(CImportDiary::ImportDiary(*store, Options(), &stats), EResult::Failed);
    fs.Disarm();
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::DiskFull, StrId::DiskWriteFailed}));  // once, not once per file
    EXPECT_EQ(stats.failedEntries, 1u);
    EXPECT_EQ(stats.entries + stats.attachments, 0u);
}

TEST_F(ImportDiary, ReadOnlyStoreIsRefused) {
    In(QStringLiteral("2024-01-01.txt"), "text");
    store->CloseStore();
    // The second argument reopens the same store read-only; the import must refuse before writing
    // anything.
    ASSERT_EQ(store->OpenStore(PathOf(QStringLiteral("LumVan42.dat")), true), CDiaryStore::kOpened);
    EXPECT_EQ(CImportDiary::ImportDiary(*store, Options()), EResult::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::DiskWriteFailed}));
    EXPECT_FALSE(EntryOf(*store, CDateKey::Day(2024, 1, 1)).exists);
}

// Four files give progress steps of 25; with cancelAtPump at 2 the progress stops at 75, after
// both texts and a.bin, so b.bin is never stored and the result is Cancelled.
TEST_F(ImportDiary, ProgressPerFileAndCancel) {
    In(QStringLiteral("2024-01-01.txt"), "one");
    In(QStringLiteral("2024-01-02.txt"), "two");
    In(QStringLiteral("2024-01-01/a.bin"), "a");
    In(QStringLiteral("2024-01-01/b.bin"), "b");
    ui.cancelAtPump = 2;
    SImportStats stats;
    EXPECT_EQ(CImportDiary::ImportDiary(*store, Options(), &stats), EResult::Cancelled);
    EXPECT_EQ(ui.progress, std::vector<int>({25, 50, 75}));
    EXPECT_EQ(ui.progressTitles, std::vector<int>({StrId::Importing}));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::Cancelled}));
    EXPECT_EQ(stats.entries, 2u);
    EXPECT_EQ(AttachmentNames(*store, CDateKey::Day(2024, 1, 1)), QStringList({"a.bin"}));
}

TEST_F(ImportDiary, CommandMessages) {
    // An empty import folder ends with ImportNothing and asks no question.
    EXPECT_EQ(CImportDiary::RunImport(*store, Options()), ECommand::NothingToDo);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::ImportNothing}));
    EXPECT_TRUE(ui.questions.empty());

    In(QStringLiteral("2024-01-01.txt"), "one");
    In(QStringLiteral("2024-01.txt"), "month");
    In(QStringLiteral("2024-01-01/a.bin"), "a");
    // The question counts the day and month text files together as 2 entries and the one
    // attachment.
    const QString question = QStringLiteral(
        "日記：2 日分\n添付ファイル：1 "
        "個\nがインポートされます。\n\nインポートを開始してよろしいですか？");
    // No runs first, so the Yes run still starts from a store without the entry and the existence
    // check tells the two answers apart.
    for (auto answer : {CUiPort::EAnswer::No, CUiPort::EAnswer::Yes}) {
        SCOPED_TRACE(int(answer));
        ui.Clear();
        ui.questionTexts.clear();
        ui.answers = {answer};
        SImportOptions o = Options();
        // Surrounding spaces and a tab in the folder must be trimmed, or nothing would be found.
        o.folder = QStringLiteral("  ") + importDir + QStringLiteral(" \t");  // trimmed
        const bool yes = answer == CUiPort::EAnswer::Yes;
        EXPECT_EQ(CImportDiary::RunImport(*store, o), yes ? ECommand::Done : ECommand::Declined);
        EXPECT_EQ(ui.questions, std::vector<int>({StrId::AskImport}));
        EXPECT_EQ(ui.questionTexts, std::vector<QString>({question}));
        EXPECT_EQ(ui.MessageIds(), yes ? std::vector<int>({StrId::ImportDone}) : std::vector<int>());
        EXPECT_EQ(EntryOf(*store, CDateKey::Day(2024, 1, 1)).exists, yes);
    }
}

// Export followed by import into a fresh store must bring back each day's and month's title,
// weather and body in both encodings, including a body that starts like a header line, a title
// with no body and a month note.
TEST_F(ImportDiary, WhatExportWritesImportReadsBack) {
    struct SDay {
        CDateKey key;
        QString title;
        QString weather;
        QString body;
    };
    const std::vector<SDay> days = {
        {CDateKey::Day(2024, 1, 15), QStringLiteral("T"), QStringLiteral("W"),
         QStringLiteral("本文\r\n二行目")},
        {CDateKey::Day(2024, 1, 16), QStringLiteral("題名～"), QStringLiteral("晴れ"),
         QStringLiteral("TITLE:inside the body\r\n\r\n")},
        {CDateKey::Day(2024, 2, 29), QStringLiteral("title only"), QString(), QString()},
        {CDateKey::Month(2024, 1), QString(), QString(), QStringLiteral("月のノート")},
    };
    for (const SDay& d : days) PutEntry(*store, d.key, d.title, d.weather, d.body);
    // The year note and its attachment-free date are exported but never imported back.
    PutEntry(*store, CDateKey::Year(2024), QString(), QString(), QStringLiteral("year note"));
    Attach(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("a.txt"), "first");
    // Two attachments share the name a.txt; both must come back, so they are compared by contents
    // as a set.
    Attach(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("a.txt"), "second");
    Attach(*store, CDateKey::Month(2024, 1), QStringLiteral("m.bin"), "month");

    for (EEncoding encoding : {EEncoding::Utf16, EEncoding::MultiByte}) {
        SCOPED_TRACE(int(encoding));
        const QString folder = PathOf(QStringLiteral("round-%1").arg(int(encoding)));
        ASSERT_TRUE(QDir().mkpath(folder));
        SExportOptions out;
        out.folder = folder;
        out.encoding = encoding;
        ASSERT_EQ(CExportDiary::ExportDiary(*store, out), EResult::Done);

        auto target = NewStore(QStringLiteral("target-%1.dat").arg(int(encoding)));
        SImportOptions in;
        in.folder = folder;
        in.encoding = encoding;
        ASSERT_EQ(CImportDiary::ImportDiary(*target, in), EResult::Done);
        for (const SDay& d : days) {
            SCOPED_TRACE(d.key.Stem().toStdString());
            const SEntry e = EntryOf(*target, d.key);
            EXPECT_EQ(e.title, d.title);
            EXPECT_EQ(e.weather, d.weather);
            EXPECT_EQ(e.body, d.body);
        }
        EXPECT_FALSE(EntryOf(*target, CDateKey::Year(2024)).exists);  // year notes stay out
        QSet<QByteArray> attached;
        for (const CAttachmentHeader& h : target->ListAttachments(CDateKey::Day(2024, 1, 15)))
            attached.insert(*target->ReadAttachmentData(target->FindAttachment(h.key, h.number)));
        EXPECT_EQ(attached, QSet<QByteArray>({"first", "second"}));
        EXPECT_EQ(AttachmentNames(*target, CDateKey::Month(2024, 1)), QStringList({"m.bin"}));

        // A second import of the same folder adds no attachment again.
        SImportStats again;
        // Importing the same folder again skips all three attachments as already present and adds
        // none.
        ASSERT_EQ(CImportDiary::ImportDiary(*target, in, &again), EResult::Done);
        EXPECT_EQ(again.attachments, 0u);
        EXPECT_EQ(again.alreadyAttached, 3u);
        EXPECT_TRUE(target->IndexMatchesFile());
    }
    EXPECT_TRUE(ui.messages.empty());
}

namespace {

// An import grows the store ahead of its records and gives back what it did not use: the
// file ends on its last record, as if every record had grown it.
TEST_F(ImportDiary, AnImportGrowsAheadAndLeavesNoFreeTail) {
    // Twenty-eight UTF-16 text files, named with zero-padded days such as 2024-02-03.txt, plus one
    // 5000-byte attachment, give the import many records to place.
    for (int d = 1; d <= 28; ++d) {
        In(QStringLiteral("2024-02-%1.txt").arg(d, 2, 10, QLatin1Char('0')),
           Utf16(QStringLiteral("TITLE:題%1\r\nWEATHER:晴れ\r\n\r\n本文%1").arg(d)));
    }
    In(QStringLiteral("2024-02-03/a.bin"), QByteArray(5000, 'a'));
    SImportStats stats;
    ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(EEncoding::Utf16), &stats), EResult::Done);
    EXPECT_EQ(stats.entries, 28u);
    EXPECT_EQ(stats.attachments, 1u);
    EXPECT_TRUE(store->IndexMatchesFile());
    EXPECT_TRUE(store->ValidateStore());
    const auto& records = store->Index().Records();
    ASSERT_FALSE(records.empty());
    // The index's last record must not be free space.
    EXPECT_NE(std::prev(records.end())->second.kind, StoreFormat::kFree);
    // The file size equals the block count times the block size, so no tail lies past the last
    // block.
    EXPECT_EQ(QFileInfo(PathOf(QStringLiteral("LumVan42.dat"))).size(),
              qint64(store->BlockCount() * StoreFormat::kBlockSize));
    for (int d = 1; d <= 28; ++d) {
        const SEntry e = EntryOf(*store, CDateKey::Day(2024, 2, d));
        EXPECT_EQ(e.title, QStringLiteral("題%1").arg(d));
        EXPECT_EQ(e.body, QStringLiteral("本文%1").arg(d));
    }
}

// A power cut at any write of an import, with any of the losses a file system may show:
// the store opens valid, and each part of each date's entry (title, body) is its old one or
// the imported one, whole; an import that finished holds every imported entry.
TEST_F(ImportDiary, APowerCutDuringAnImportLeavesEachEntryOldOrNew) {
    const QString path = PathOf(QStringLiteral("LumVan42.dat"));
    PutEntry(*store, CDateKey::Day(2024, 3, 1), QStringLiteral("旧1"), {}, QStringLiteral("旧本文1"));
    PutEntry(*store, CDateKey::Day(2024, 3, 2), QStringLiteral("旧2"), {}, QStringLiteral("旧本文2"));
    store->CloseStore();
    // Read after CloseStore so the saved bytes hold both old entries; restore writes them back
    // before each run.
    const QByteArray pristine = TestFiles::ReadBytes(path);
    // Days 1 and 2 have old entries to replace, days 3 and 4 have none, so their old title is
    // empty and their old body absent.
    for (int d = 1; d <= 4; ++d)
        In(QStringLiteral("2024-03-0%1.txt").arg(d), Utf16(QStringLiteral("TITLE:新%1\r\nWEATHER:晴れ\r\n\r\n新本文%1").arg(d)));
    In(QStringLiteral("2024-03-04/a.bin"), QByteArray(3000, 'x'));

    auto restore = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(pristine), pristine.size());
    };
    auto open = [&] {
        auto s = std::make_unique<CDiaryStore>(&ui, &fs);
        s->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(s->OpenStore(path), CDiaryStore::kOpened);
        return s;
    };
    restore();
    store = open();
    // FailAt with no fault arms nothing and lets the file system count the writes of a complete
    // import, which sets how many cut points the sweep tries.
    fs.FailAt(0, CFaultyFileSystem::EFault::None);
    ASSERT_EQ(CImportDiary::ImportDiary(*store, Options(EEncoding::Utf16)), EResult::Done);
    const int total = fs.Writes();
    store.reset();
    ASSERT_GT(total, 4);

    std::unique_ptr<CDiaryStore> after;
    bool done = false;
    // For each cut point the sweep restores the file, reopens it, runs the import and releases the
    // store before check inspects the result.
    RunPowerLossSweep(fs, total, {
        .prepare = [&] {
            restore();
            store = open();
        },
        .run = [&] { done = CImportDiary::ImportDiary(*store, Options(EEncoding::Utf16)) == EResult::Done; },
        .release = [&] { store.reset(); },
        .check = [&](const SPowerCut& cut) {
            ui.Clear();
            // The check reopens read-only on the native file system, so its own reads take no
            // injected fault.
            after = std::make_unique<CDiaryStore>(&ui, &CFileSystem::Native());
            after->SetStoreKey(CStoreKey::Application());
            ASSERT_EQ(after->OpenStore(path, true), CDiaryStore::kOpened);
            EXPECT_TRUE(after->ValidateStore());
            for (int d = 1; d <= 4; ++d) {
                const SEntry e = EntryOf(*after, CDateKey::Day(2024, 3, d));
                const QString newTitle = QStringLiteral("新%1").arg(d);
                const QString newBody = QStringLiteral("新本文%1").arg(d);
                const QString oldTitle = d <= 2 ? QStringLiteral("旧%1").arg(d) : QString();
                const std::optional<QString> oldBody =
                    d <= 2 ? std::optional<QString>(QStringLiteral("旧本文%1").arg(d)) : std::nullopt;
                EXPECT_TRUE(e.title == newTitle || e.title == oldTitle) << "day " << d << ": " << e.title.toStdString();
                EXPECT_TRUE(e.body == newBody || e.body == oldBody) << "day " << d;
                // Only when the cut came after the import finished and the import reported Done
                // must every date show its new title and body.
                if (cut.Finished() && done) {
                    EXPECT_EQ(e.title, newTitle);
                    EXPECT_EQ(e.body, newBody);
                }
            }
            after.reset();
        },
    });
}

}  // namespace
