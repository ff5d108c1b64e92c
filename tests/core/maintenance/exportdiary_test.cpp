// Export: the files and folders it writes, the range and targets, attachment names that
// stay inside the folder, progress and cancel, failures, and the export command's messages.
#include "core/maintenance/exportdiary.h"

#include <QSet>

#include "core/resources/stringids.h"
#include "core/maintenance/exportrange.h"
#include "tests/core/maintenance/exportimportfixture.h"
#include "tests/support/rawstore.h"

namespace {

using EEncoding = CTextEntryFile::EEncoding;
using EResult = EExportImportResult;
using ECommand = EExportImportCommand;

// Copies a string literal into a QByteArray with its embedded NUL bytes, dropping only the
// terminator. For example, Bytes("a\0b") has N = 4 and yields 3 bytes. Building from a plain const
// char* would stop at the first NUL, which the UTF-16 expectations below contain.
template <std::size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

// Adds two helpers to the shared fixture: export options aimed at the fixture's export folder, and
// a reader for files in that folder by relative path.
class ExportDiary : public ExportImportFixture {
protected:
    // Only the folder and encoding are set here. Tests that leave the other fields alone rely on
    // the defaults exporting both bodies and attachments over the whole store, as the first two
    // tests' file lists show.
    SExportOptions Options(EEncoding encoding = EEncoding::Utf16) const {
        SExportOptions o;
        o.folder = exportDir;
        o.encoding = encoding;
        return o;
    }
    // ReadFile returns an empty array when the file cannot be opened, so a missing file fails any
    // comparison with non-empty expected bytes.
    QByteArray Exported(const char* relative) const {
        return ReadFile(QDir(exportDir).filePath(QString::fromUtf8(relative)));
    }
};

}  // namespace

// The day entry has a title and weather and gets header lines before its body. The month note has
// both empty and is expected to hold only its body bytes. Both files are checked byte for byte in
// each encoding.
TEST_F(ExportDiary, DayEntryAndMonthNoteByteForByte) {
    PutEntry(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("T"), QStringLiteral("W"),
             QStringLiteral("日記"));
    PutEntry(*store, CDateKey::Month(2024, 1), QString(), QString(), QStringLiteral("月"));
    // Each case holds the exact bytes expected in the day file and in the month file for one
    // encoding.
    const struct {
        EEncoding encoding;
        QByteArray day;
        QByteArray month;
    } cases[] = {
        {EEncoding::Utf16,
         Bytes("T\0I\0T\0L\0E\0:\0T\0\r\0\n\0W\0E\0A\0T\0H\0E\0R\0:\0W\0\r\0\n\0\r\0\n\0"
               "\xe5\x65\x18\x8a\0\0"),
         Bytes("\x08\x67\0\0")},
        {EEncoding::MultiByte, Bytes("TITLE:T\r\nWEATHER:W\r\n\r\n\x93\xfa\x8b\x4c"),
         Bytes("\x8c\x8e")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.encoding));
        SExportStats stats;
        // The stats count one text file per stored entry or note, so two here.
        ASSERT_EQ(CExportDiary::ExportDiary(*store, Options(c.encoding), &stats), EResult::Done);
        // FilesUnder sorts its result, and "2024-01-15.txt" comes before "2024-01.txt" because '-'
        // sorts before '.'. Days are named YYYY-MM-DD and months YYYY-MM.
        EXPECT_EQ(FilesUnder(exportDir),
                  QStringList({QStringLiteral("2024-01-15.txt"), QStringLiteral("2024-01.txt")}));
        EXPECT_EQ(Exported("2024-01-15.txt"), c.day);
        EXPECT_EQ(Exported("2024-01.txt"), c.month);
        EXPECT_EQ(stats.texts, 2u);
        // A successful ExportDiary shows no message of its own. The done message comes only from
        // RunExport, as FolderCheck shows.
        EXPECT_TRUE(ui.messages.empty());
    }
}

// The range "2024" to "2024-3" becomes the keys 20240000 to 20240399. The 2024 year note and
// everything in January to March fall inside it. Items from 2023, April and 2025 fall outside, and
// so does the attachment of April 1.
TEST_F(ExportDiary, RangeFromAYearToAMonth) {
    const CDateKey keys[] = {
        CDateKey::Year(2023),      CDateKey::Day(2023, 12, 31), CDateKey::Year(2024),
        CDateKey::Month(2024, 1),  CDateKey::Day(2024, 1, 1),   CDateKey::Day(2024, 2, 29),
        CDateKey::Month(2024, 3),  CDateKey::Day(2024, 3, 31),  CDateKey::Month(2024, 4),
        CDateKey::Day(2024, 4, 1), CDateKey::Year(2025),
    };
    // Each body is its own key's text, so every exported file has different content.
    for (const CDateKey& k : keys) PutEntry(*store, k, QStringLiteral("t"), QString(), k.ToText());
    Attach(*store, CDateKey::Day(2024, 3, 31), QStringLiteral("in.txt"), "in range");
    Attach(*store, CDateKey::Day(2024, 4, 1), QStringLiteral("out.txt"), "out of range");

    const CExportRange::SResult range = CExportRange::Check(
        {QStringLiteral("2024"), {}, {}}, {QStringLiteral("2024"), QStringLiteral("3"), {}});
    ASSERT_TRUE(range.Ok());
    SExportOptions o = Options();
    o.fromKey = range.fromKey;
    o.toKey = range.toKey;
    ASSERT_EQ(CExportDiary::ExportDiary(*store, o), EResult::Done);
    // The expected order follows the sort. "2024-03-31.txt" precedes "2024-03-31/in.txt" since '.'
    // sorts before '/'. "2024.txt" comes last since '.' sorts after '-'.
    EXPECT_EQ(FilesUnder(exportDir),
              QStringList({"2024-01-01.txt", "2024-01.txt", "2024-02-29.txt", "2024-03-31.txt",
                           "2024-03-31/in.txt", "2024-03.txt", "2024.txt"}));
    EXPECT_EQ(Exported("2024-03-31/in.txt"), QByteArray("in range"));
}

// Bodies and attachments are switched on and off independently. Each combination writes into its
// own folder so that files from earlier cases are not counted. Turning both off still returns
// Done, with nothing written.
TEST_F(ExportDiary, Targets) {
    PutEntry(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("t"), QString(),
             QStringLiteral("b"));
    Attach(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("a.bin"), "attached");
    const struct {
        bool bodies;
        bool attachments;
        QStringList files;
    } cases[] = {
        {true, true, {"2024-05-05.txt", "2024-05-05/a.bin"}},
        {true, false, {"2024-05-05.txt"}},
        {false, true, {"2024-05-05/a.bin"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bodies << c.attachments);
        const QString folder =
            PathOf(QStringLiteral("targets-%1%2").arg(c.bodies).arg(c.attachments));
        ASSERT_TRUE(QDir().mkpath(folder));
        SExportOptions o = Options();
        o.folder = folder;
        o.withBodies = c.bodies;
        o.withAttachments = c.attachments;
        ASSERT_EQ(CExportDiary::ExportDiary(*store, o), EResult::Done);
        EXPECT_EQ(FilesUnder(folder), c.files);
    }
}

// The first attachment keeps its name. Later ones with the same name get "(2)", "(3)" before the
// extension, in order of their attachment numbers, and b.txt is untouched. "a(2).txt" sorts first
// because '(' sorts before '.'.
TEST_F(ExportDiary, SameNamedAttachmentsAreNumberedByTheirOrder) {
    const CDateKey day = CDateKey::Day(2024, 5, 5);
    Attach(*store, day, QStringLiteral("a.txt"), "first a");
    Attach(*store, day, QStringLiteral("b.txt"), "b");
    Attach(*store, day, QStringLiteral("a.txt"), "second a");
    Attach(*store, day, QStringLiteral("a.txt"), "third a");
    ASSERT_EQ(CExportDiary::ExportDiary(*store, Options()), EResult::Done);
    EXPECT_EQ(FilesUnder(exportDir), QStringList({"2024-05-05/a(2).txt", "2024-05-05/a(3).txt",
                                                  "2024-05-05/a.txt", "2024-05-05/b.txt"}));
    EXPECT_EQ(Exported("2024-05-05/a.txt"), QByteArray("first a"));
    EXPECT_EQ(Exported("2024-05-05/a(2).txt"), QByteArray("second a"));
    EXPECT_EQ(Exported("2024-05-05/a(3).txt"), QByteArray("third a"));
}

// Raw names from the store are tried as written. They include parent references, both kinds of
// separator, characters a Windows file name cannot hold, an empty name, names differing only in
// case, one equal to a generated "(2)" name, and an overlong name. Each must land as its own file
// directly inside the day folder.
TEST_F(ExportDiary, NamesFromTheStoreNeverLeaveTheFolderNorOverwriteEachOther) {
    const CDateKey day = CDateKey::Day(2024, 6, 6);
    const char* names[] = {
        "../../escape.txt", "..",       ".",     "x/inner.txt", "inner.txt",
        "x\\back.txt",      "back.txt", "A.txt", "a.txt",       "a(2).txt",
        "c:d*e?.txt",       "",         "/",     "long",
    };
    // The 300 repeated characters plus ".txt" are cut to kNameUnits below, so the stored name may
    // lose its extension.
    QString longName(300, QChar(u'長'));
    longName += QStringLiteral(".txt");
    QSet<QByteArray> contents;
    // Numbers run from 1 to 14. Each is both the attachment number and part of its content, so the
    // set holds 14 distinct contents.
    std::uint32_t number = 1;
    for (const char* n : names) {
        const QByteArray data = "content " + QByteArray::number(number);
        const QString name =
            QString::fromUtf8(n) == QLatin1String("long") ? longName : QString::fromUtf8(n);
        WriteRawAttachment(*store, day, number++, name.left(CAttachmentHeader::kNameUnits), data);
        contents.insert(data);
    }
    // The export folder lies one level down, so that "../" would land in a folder we watch.
    const QString folder = PathOf(QStringLiteral("deep/out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SExportOptions o = Options();
    o.folder = folder;
    SExportStats stats;
    ASSERT_EQ(CExportDiary::ExportDiary(*store, o, &stats), EResult::Done);
    EXPECT_EQ(stats.attachments, contents.size());

    // Counting under the parent "deep" as well as under "out" shows that no file escaped into the
    // parent, where a name like "../escape.txt" would otherwise land.
    EXPECT_EQ(FilesUnder(PathOf(QStringLiteral("deep"))).size(), contents.size());
    const QStringList files = FilesUnder(folder);
    ASSERT_EQ(files.size(), contents.size());
    QSet<QByteArray> found;
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(f.startsWith(QLatin1String("2024-06-06/")));
        // mid(11) strips "2024-06-06/": ten characters of date plus the slash.
        const QString name = f.mid(11);
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_NE(name, QLatin1String("."));
        EXPECT_NE(name, QLatin1String(".."));
        found.insert(ReadFile(QDir(folder).filePath(f)));
    }
    EXPECT_EQ(found, contents);  // every attachment once: none overwrote another
}

// Three records carry keys that are no real dates: month 13 with day 40, month 0 with day 5, and
// February 30 in 2024, which has only 29 days. All three are skipped and counted, and only the
// valid entry is written.
TEST_F(ExportDiary, RecordsWithKeysThatAreNoDatesAreSkipped) {
    PutEntry(*store, CDateKey::Day(2024, 1, 1), QStringLiteral("ok"), QString(),
             QStringLiteral("b"));
    PutEntry(*store, CDateKey::Day(2024, 13, 40), QStringLiteral("bad"), QString(),
             QStringLiteral("b"));
    // Month 0 with a day: its stem would be that of the year note, "2024".
    PutEntry(*store, CDateKey::Day(2024, 0, 5), QStringLiteral("bad"), QString(),
             QStringLiteral("b"));
    WriteRawAttachment(*store, CDateKey::Day(2024, 2, 30), 1, QStringLiteral("x.txt"), "x");
    SExportStats stats;
    ASSERT_EQ(CExportDiary::ExportDiary(*store, Options(), &stats), EResult::Done);
    EXPECT_EQ(FilesUnder(exportDir), QStringList({"2024-01-01.txt"}));
    EXPECT_EQ(stats.skippedBadKeys, 3u);
    ASSERT_FALSE(ui.progress.empty());
    // Progress still reaches 100 when items are skipped.
    EXPECT_EQ(ui.progress.back(), 100);
}

// There are three entries and two attachments, so five items, and each pumps its share: 1/5 of 100
// gives 20, up to 100 after the fifth. One progress window is opened, with the exporting title.
TEST_F(ExportDiary, ProgressPerItemAndCancel) {
    for (int d = 1; d <= 3; ++d)
        PutEntry(*store, CDateKey::Day(2024, 7, d), QStringLiteral("t"), QString(),
                 QStringLiteral("b"));
    Attach(*store, CDateKey::Day(2024, 7, 1), QStringLiteral("a.bin"), "a");
    Attach(*store, CDateKey::Day(2024, 7, 2), QStringLiteral("b.bin"), "b");

    ASSERT_EQ(CExportDiary::ExportDiary(*store, Options()), EResult::Done);
    EXPECT_EQ(ui.progress, std::vector<int>({20, 40, 60, 80, 100}));
    EXPECT_EQ(ui.progressTitles, std::vector<int>({StrId::Exporting}));

    // In each case the file count and the pump count both equal cancelAt + 1. So every item is on
    // disk before the pump that reports it, the export stops at the pump that cancels, and files
    // already written stay.
    for (int cancelAt : {0, 2, 4}) {
        SCOPED_TRACE(cancelAt);
        const QString folder = PathOf(QStringLiteral("cancel-%1").arg(cancelAt));
        ASSERT_TRUE(QDir().mkpath(folder));
        ui.Clear();
        ui.progress.clear();
        ui.cancelAtPump = cancelAt;
        SExportOptions o = Options();
        o.folder = folder;
        EXPECT_EQ(CExportDiary::ExportDiary(*store, o), EResult::Cancelled);
        // A cancelled ExportDiary shows the cancelled message itself, and only that.
        EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::Cancelled}));
        EXPECT_EQ(FilesUnder(folder).size(), qsizetype(cancelAt + 1));
        EXPECT_EQ(ui.progress.size(), std::size_t(cancelAt + 1));
    }
}

// Each failure must return Failed and show one message: DiskFull for a full disk, FileWriteFailed
// for anything else. The earlier file at the target must be left as it was, with no leftover file
// beside it, whether the data write or the rename into place fails.
TEST_F(ExportDiary, TextFileWriteFailures) {
    PutEntry(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("new"), QString(),
             QStringLiteral("b"));
    const QString target = QDir(exportDir).filePath(QStringLiteral("2024-01-15.txt"));
    const struct {
        const char* what;
        int failAt;  // 1: writing the data, 2: renaming it into place
        CFaultyFileSystem::EFault fault;
        int message;
    } cases[] = {
        {"disk full", 1, CFaultyFileSystem::EFault::DiskFull, StrId::DiskFull},
        {"I/O error", 1, CFaultyFileSystem::EFault::IoError, StrId::FileWriteFailed},
        {"torn write", 1, CFaultyFileSystem::EFault::ShortWrite, StrId::FileWriteFailed},
        {"rename fails", 2, CFaultyFileSystem::EFault::IoError, StrId::FileWriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier export is rewritten before every case, so each case's check does not depend
        // on the one before it.
        WriteFile(target, "an earlier export");
        ui.Clear();
        fs.FailAt(c.failAt, c.fault);
        EXPECT_EQ(CExportDiary::ExportDiary(*store, Options()), EResult::Failed);
        // The fault is disarmed before the checks and before the next case arms its own.
        fs.Disarm();
        EXPECT_EQ(ui.MessageIds(), std::vector<int>({c.message}));
        EXPECT_EQ(ReadFile(target), QByteArray("an earlier export"));
        EXPECT_EQ(FilesUnder(exportDir), QStringList({"2024-01-15.txt"}));  // no partial file
    }
}

// The first attachment's write fails and ends the export at once. No skip question is asked,
// unlike for broken stored data, and the second day's attachment is never written.
TEST_F(ExportDiary, AttachmentWriteFailureEndsTheExportWithoutAskingToSkip) {
    Attach(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("a.bin"), "a");
    Attach(*store, CDateKey::Day(2024, 1, 16), QStringLiteral("b.bin"), "b");
    SExportOptions o = Options();
    o.withBodies = false;
    for (auto fault : {CFaultyFileSystem::EFault::DiskFull, CFaultyFileSystem::EFault::IoError}) {
        SCOPED_TRACE(int(fault));
        ui.Clear();
        fs.FailAt(1, fault);
        EXPECT_EQ(CExportDiary::ExportDiary(*store, o), EResult::Failed);
        fs.Disarm();
        EXPECT_EQ(ui.MessageIds(),
                  std::vector<int>({fault == CFaultyFileSystem::EFault::DiskFull ? StrId::DiskFull : StrId::FileWriteFailed}));
        EXPECT_TRUE(ui.questions.empty());
        EXPECT_FALSE(
            QFileInfo::exists(QDir(exportDir).filePath(QStringLiteral("2024-01-16/b.bin"))));
    }
}

// The broken record is number 1, so it comes before good.bin. The store shows its own
// decompression message, and then the export asks about skipping. Yes skips it, continues, and
// counts it as skipped. No ends the export as Failed before good.bin is written.
TEST_F(ExportDiary, BrokenAttachmentAsksWhetherToSkipIt) {
    const CDateKey day = CDateKey::Day(2024, 5, 7);
    // 300 bytes are marked compressed while the header claims four times that size, and the stream
    // does not inflate.
    WriteRawAttachment(*store, day, 1, QStringLiteral("broken.bin"), QByteArray(300, 'x'), true);
    Attach(*store, day, QStringLiteral("good.bin"), "good");
    const struct {
        CUiPort::EAnswer answer;
        EResult result;
        bool goodExported;
    } cases[] = {
        {CUiPort::EAnswer::Yes, EResult::Done, true},
        {CUiPort::EAnswer::No, EResult::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        const QString folder = PathOf(QStringLiteral("broken-%1").arg(int(c.answer)));
        ASSERT_TRUE(QDir().mkpath(folder));
        ui.Clear();
        ui.questionTexts.clear();
        ui.answers = {c.answer};
        SExportOptions o = Options();
        o.folder = folder;
        SExportStats stats;
        EXPECT_EQ(CExportDiary::ExportDiary(*store, o, &stats), c.result);
        EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::DecompressFailed}));  // the store's own message
        EXPECT_EQ(ui.questions, std::vector<int>({StrId::AskSkipBrokenFile}));
        ASSERT_EQ(ui.questionTexts.size(), 1u);
        // The question text names the broken attachment's day in the form shown.
        EXPECT_TRUE(ui.questionTexts[0].contains(QStringLiteral("(2024年5月7日)")));
        EXPECT_EQ(FilesUnder(folder).contains(QStringLiteral("2024-05-07/good.bin")),
                  c.goodExported);
        // The broken attachment never leaves a file, not even a partial one.
        EXPECT_FALSE(FilesUnder(folder).contains(QStringLiteral("2024-05-07/broken.bin")));
        EXPECT_EQ(stats.skippedBroken, c.answer == CUiPort::EAnswer::Yes ? 1u : 0u);
    }
}

// A plain file already holds the day folder's name, so the attachment folder cannot be made. The
// export fails with the write message and asks nothing.
TEST_F(ExportDiary, AnAttachmentFolderThatCannotBeMadeFailsTheExport) {
    Attach(*store, CDateKey::Day(2024, 5, 5), QStringLiteral("a.bin"), "a");
    WriteFile(QDir(exportDir).filePath(QStringLiteral("2024-05-05")), "a file, not a folder");
    SExportOptions o = Options();
    o.withBodies = false;
    EXPECT_EQ(CExportDiary::ExportDiary(*store, o), EResult::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::FileWriteFailed}));
    EXPECT_TRUE(ui.questions.empty());
}

// CheckFolder returns 0 for a usable folder, and otherwise the message id. A blank or all-space
// name needs a folder name; a missing path or a plain file is invalid; a trailing slash is
// accepted. RunExport shows that message and fails, or shows the done message on success.
// ExportDiary refuses the same folders with the same message, but is silent on success.
TEST_F(ExportDiary, FolderCheck) {
    const QString file = WriteFile(PathOf(QStringLiteral("plain.txt")), "x");
    const struct {
        QString folder;
        int message;
    } cases[] = {
        {QString(), StrId::FolderNameRequired},
        {QStringLiteral("   "), StrId::FolderNameRequired},
        {PathOf(QStringLiteral("missing")), StrId::FolderNameInvalid},
        {file, StrId::FolderNameInvalid},
        {exportDir, 0},
        {exportDir + u'/', 0},
    };
    PutEntry(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("t"), QString(),
             QStringLiteral("b"));
    // The working folder is saved so it can be restored after the loop.
    const QString cwd = QDir::currentPath();
    const QString current = PathOf(QStringLiteral("current"));
    ASSERT_TRUE(QDir().mkpath(current));
    ASSERT_TRUE(QDir::setCurrent(current));  // an empty folder must not mean this one
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(CExportDiary::CheckFolder(c.folder), c.message);
        SExportOptions o = Options();
        o.folder = c.folder;
        ui.Clear();
        // Yes answers RunExport's confirmation question for the valid folders.
        ui.answers = {CUiPort::EAnswer::Yes};
        const ECommand command = CExportDiary::RunExport(*store, o);
        EXPECT_EQ(command, c.message == 0 ? ECommand::Done : ECommand::Failed);
        EXPECT_EQ(ui.MessageIds(), std::vector<int>({c.message == 0 ? StrId::ExportDone : c.message}));
        ui.Clear();
        EXPECT_EQ(CExportDiary::ExportDiary(*store, o) == EResult::Done, c.message == 0);
        EXPECT_EQ(ui.MessageIds(),
                  c.message == 0 ? std::vector<int>() : std::vector<int>({c.message}));
    }
    ASSERT_TRUE(QDir::setCurrent(cwd));
    // Nothing was written to the working folder, so an empty folder name never resolved to it.
    EXPECT_TRUE(FilesUnder(current).isEmpty());
    // Both valid cases name the same folder, and each exports twice, yet one file results because
    // each export rewrites the same name.
    EXPECT_EQ(FilesUnder(exportDir), QStringList({"2024-01-15.txt"}));
}

// RunExport first counts what the range holds and asks for confirmation, with a line for each
// target that is switched on. The count covers entry days, where the day entry and month note make
// 2, and attachments, here 1. No gives Declined and writes nothing. An empty range or no target
// gives NothingToDo with its message, and no question.
TEST_F(ExportDiary, CommandMessages) {
    PutEntry(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("t"), QString(),
             QStringLiteral("b"));
    PutEntry(*store, CDateKey::Month(2024, 1), QString(), QString(), QStringLiteral("m"));
    Attach(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("a.bin"), "a");
    // The common tail of every question text. Each whole text is compared exactly.
    const QString ask =
        QStringLiteral("\nがエクスポートされます。\n\nエクスポートを開始してよろしいですか？");
    const struct {
        const char* what;
        bool bodies;
        bool attachments;
        const char* from;
        std::optional<CUiPort::EAnswer> answer;
        ECommand result;
        std::vector<int> messages;
        QString question;
        int files;
    } cases[] = {
        {"both targets, Yes",
         true,
         true,
         "",
         CUiPort::EAnswer::Yes,
         ECommand::Done,
         {StrId::ExportDone},
         QStringLiteral("日記：2 日分\n添付ファイル：1 個") + ask,
         3},
        {"both targets, No",
         true,
         true,
         "",
         CUiPort::EAnswer::No,
         ECommand::Declined,
         {},
         QStringLiteral("日記：2 日分\n添付ファイル：1 個") + ask,
         0},
        {"bodies only",
         true,
         false,
         "",
         CUiPort::EAnswer::Yes,
         ECommand::Done,
         {StrId::ExportDone},
         QStringLiteral("日記：2 日分\n") + ask,
         2},
        {"attachments only",
         false,
         true,
         "",
         CUiPort::EAnswer::Yes,
         ECommand::Done,
         {StrId::ExportDone},
         QStringLiteral("添付ファイル：1 個") + ask,
         1},
        {"nothing in the range",
         true,
         true,
         "20250000",
         std::nullopt,
         ECommand::NothingToDo,
         {StrId::ExportNothing},
         QString(),
         0},
        {"no target", false, false, "", std::nullopt, ECommand::NothingToDo, {StrId::ExportNothing}, QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's position in the array, taken by pointer difference, names its own folder.
        const QString folder = PathOf(QStringLiteral("command-%1").arg(int(&c - cases)));
        ASSERT_TRUE(QDir().mkpath(folder));
        ui.Clear();
        ui.questionTexts.clear();
        if (c.answer) ui.answers = {*c.answer};
        SExportOptions o = Options();
        o.folder = folder;
        o.withBodies = c.bodies;
        o.withAttachments = c.attachments;
        // An empty fromKey sets no lower bound, as the cases exporting everything show. "20250000"
        // lies after every stored 2024 key, so nothing falls in the range.
        o.fromKey = QString::fromUtf8(c.from);
        EXPECT_EQ(CExportDiary::RunExport(*store, o), c.result);
        EXPECT_EQ(ui.MessageIds(), c.messages);
        if (c.question.isEmpty()) {
            EXPECT_TRUE(ui.questions.empty());
        } else {
            EXPECT_EQ(ui.questions, std::vector<int>({StrId::AskExport}));
            ASSERT_EQ(ui.questionTexts.size(), 1u);
            EXPECT_EQ(ui.questionTexts[0], c.question);
        }
        EXPECT_EQ(FilesUnder(folder).size(), c.files);
    }
}

// A failure shows the store's disk-full message followed by the export-failed message. A cancel at
// the first pump shows only the cancelled message, with no failure message after it.
TEST_F(ExportDiary, CommandReportsFailures) {
    PutEntry(*store, CDateKey::Day(2024, 1, 15), QStringLiteral("t"), QString(),
             QStringLiteral("b"));
    ui.answers = {CUiPort::EAnswer::Yes};
    fs.FailAt(1, CFaultyFileSystem::EFault::DiskFull);
    EXPECT_EQ(CExportDiary::RunExport(*store, Options()), ECommand::Failed);
    fs.Disarm();
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::DiskFull, StrId::ExportFailed}));

    ui.Clear();
    ui.answers = {CUiPort::EAnswer::Yes};
    ui.cancelAtPump = 0;
    EXPECT_EQ(CExportDiary::RunExport(*store, Options()), ECommand::Cancelled);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::Cancelled}));
}

TEST_F(ExportDiary, CommandOnAStoreThatCannotBeCounted) {
    // A store whose header promises more blocks than its records cover: it opens, but a
    // walk cannot follow it.
    CRawStore raw;
    raw.Add(StoreFormat::kEntry, CDateKey::Day(2024, 1, 1), 2);
    raw.SealCount();
    // After SealCount, the header's block count is overwritten with 9, more than the records
    // cover.
    StoreFormat::Put32(raw.Bytes() + StoreFormat::Header::kBlockCount, 9);
    const QString path = PathOf(QStringLiteral("broken.dat"));
    ASSERT_TRUE(raw.Save(path));
    CDiaryStore broken(&ui, &fs);
    broken.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(broken.OpenStore(path, true), CDiaryStore::kOpened);
    // The count before the question cannot walk the store, so RunExport fails with the cannot-open
    // message and asks nothing.
    EXPECT_EQ(CExportDiary::RunExport(broken, Options()), ECommand::Failed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>({StrId::ExportCannotOpen}));
    EXPECT_TRUE(ui.questions.empty());
}
