// lumivane-cli export and import, run as a separate process: flags onto the engines'
// parameters, the messages by number on standard error, exit codes.
#include <QDirIterator>

#include "tests/cli/clifixture.h"

namespace {

using cliExportImport = CliFixture;

const QString kExport = QStringLiteral("export");
const QString kImport = QStringLiteral("import");
// The tests place --yes both before the command and after its arguments, and both positions are
// accepted.
const QString kYes = QStringLiteral("--yes");

// Before each test: a store with entries at year, month and day keys, one attachment on
// 2024-01-15, and an empty output folder.
class cliExportImportData : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        store = NewStore();
        // The date list mixes a year ("2024"), a month ("2024-03") and days.
        for (const char* date : {"2023-12-31", "2024", "2024-01-15", "2024-03", "2024-04-01"}) {
            // body.txt is rewritten for each date, so each body is "本文 " followed by its date
            // string.
            const SRun r = Run({QStringLiteral("put"), store, QString::fromUtf8(date),
                                QStringLiteral("--title"), QStringLiteral("題 %1").arg(date),
                                QStringLiteral("--weather"), QStringLiteral("晴れ"),
                                QStringLiteral("--body-file"),
                                WriteFile(QStringLiteral("body.txt"), QByteArray("本文 ") + date)});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        const SRun a = Run({QStringLiteral("attach"), store, QStringLiteral("2024-01-15"),
                            WriteFile(QStringLiteral("src/photo.bin"), BinaryBytes(5000, 3))});
        ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
        // The export folder starts empty, so Files() shows only what one command wrote.
        folder = PathOf(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // Lists the files below `folder` as sorted relative paths, with attachments as "DATE/name".
    // Comparisons then do not depend on directory iteration order.
    QStringList Files() const {
        QStringList out;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) out.append(QDir(folder).relativeFilePath(it.next()));
        out.sort();
        return out;
    }
    QString store;
    QString folder;
};

}  // namespace

TEST_F(cliExportImportData, ExportAndImportBack) {
    const SRun ex = Run({kYes, kExport, store, folder, QStringLiteral("--utf16")});
    ASSERT_EQ(ex.exitCode, 0) << ex.err.toStdString();
    EXPECT_TRUE(ex.Err().contains(QStringLiteral("[148]"))) << ex.err.toStdString();
    EXPECT_TRUE(ex.Err().contains(QStringLiteral("[141]")));
    // The order is plain string order: "2024-01-15.txt" comes before "2024-01-15/photo.bin"
    // because '.' sorts before '/'. "2024.txt" comes last because '-' sorts before '.'.
    EXPECT_EQ(Files(), QStringList({"2023-12-31.txt", "2024-01-15.txt", "2024-01-15/photo.bin",
                                    "2024-03.txt", "2024-04-01.txt", "2024.txt"}));
    EXPECT_EQ(ReadFile(QDir(folder).filePath(QStringLiteral("2024-01-15/photo.bin"))),
              BinaryBytes(5000, 3));
    // With --utf16 a text file ends in two zero bytes.
    EXPECT_TRUE(ReadFile(QDir(folder).filePath(QStringLiteral("2024-01-15.txt")))
                    .endsWith(QByteArray(2, '\0')));

    const QString target = NewStore(QStringLiteral("target.dat"));
    // The folder is imported into a fresh store with the same encoding it was exported with.
    const SRun im = Run({kImport, target, folder, QStringLiteral("--utf16"), kYes});
    ASSERT_EQ(im.exitCode, 0) << im.err.toStdString();
    EXPECT_TRUE(im.Err().contains(QStringLiteral("[302]")));
    const SRun cat = Run({QStringLiteral("cat"), target, QStringLiteral("2024-01-15")});
    ASSERT_EQ(cat.exitCode, 0);
    EXPECT_EQ(cat.Out(), QStringLiteral("TITLE:題 2024-01-15\nWEATHER:晴れ\n\n本文 2024-01-15"));
    // Attachment number 1 of the imported day is written out to check that its bytes survived the
    // round trip.
    const SRun extract = Run({QStringLiteral("extract"), target, QStringLiteral("2024-01-15"),
                              QStringLiteral("1"), PathOf(QStringLiteral("back.bin"))});
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("back.bin"))), BinaryBytes(5000, 3));
    EXPECT_EQ(Run({QStringLiteral("check"), target}).exitCode, 0);
}

TEST_F(cliExportImportData, ExportFlags) {
    const struct {
        const char* what;
        QStringList flags;
        QStringList files;
    } cases[] = {
        {"range from a year to a month",
         {"--from", "2024", "--to", "2024-03"},
         {"2024-01-15.txt", "2024-01-15/photo.bin", "2024-03.txt", "2024.txt"}},
        {"eight-digit keys",
         {"--from", "20240101", "--to", "20240331"},
         {"2024-01-15.txt", "2024-01-15/photo.bin", "2024-03.txt"}},
        {"one day",
         {"--from", "2024-01-15", "--to", "2024-01-15", "--no-attachments"},
         {"2024-01-15.txt"}},
        {"attachments only", {"--no-bodies"}, {"2024-01-15/photo.bin"}},
    };
    // The folder is emptied before each case, so Files() holds only that run's output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const SRun r = Run(QStringList({kYes, kExport, store, folder}) + c.flags);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Files(), c.files);
    }
    // Shift-JIS is the default: no NUL at the end, CP932 bytes.
    EXPECT_EQ(ReadFile(QDir(folder).filePath(QStringLiteral("2024-01-15/photo.bin"))).size(), 5000);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(Run({kYes, kExport, store, folder, QStringLiteral("--no-attachments")}).exitCode, 0);
    // The month's body file in the default encoding has no terminator, unlike the --utf16 files
    // above.
    EXPECT_EQ(ReadFile(QDir(folder).filePath(QStringLiteral("2024-03.txt"))),
              QByteArray("\x96\x7b\x95\xb6 2024-03"));
}

TEST_F(cliExportImportData, ExportRefusals) {
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        const char* shown;  // in standard error
    } cases[] = {
        {"without --yes the question is answered No", {kExport, store, folder}, 1, "[148]"},
        {"year before 1900", {kExport, store, folder, "--from", "1899"}, 2, "[58114]"},
        {"month 13", {kExport, store, folder, "--to", "2024-13"}, 2, "[205]"},
        {"February 30", {kExport, store, folder, "--from", "2024-02-30"}, 2, "[207]"},
        {"start after end",
         {kExport, store, folder, "--from", "2024-03", "--to", "2024-01"},
         2,
         "[110]"},
        {"eight digits after a date",
         {kExport, store, folder, "--from", "2024-03", "--to", "20240101"},
         2,
         "[110]"},
        {"not a date", {kExport, store, folder, "--from", "2024/03"}, 2, "not a date"},
        {"two encodings", {kExport, store, folder, "--utf16", "--sjis"}, 2, "exclude each other"},
        {"missing folder", {kYes, kExport, store, PathOf("missing")}, 2, "[194]"},
        {"nothing in the range", {kYes, kExport, store, folder, "--from", "2030"}, 0, "[147]"},
        {"missing store", {kYes, kExport, PathOf("none.dat"), folder}, 2, "cannot open"},
    };
    // No refusal leaves a file in the folder. "Nothing in the range" exits 0 and still writes
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.Err().contains(QString::fromUtf8(c.shown))) << r.err.toStdString();
        EXPECT_TRUE(Files().isEmpty());
    }
}

TEST_F(cliExportImport, ImportRefusals) {
    const QString store = NewStore();
    const QString empty = PathOf(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    // The texts folder holds one body file, so only the missing --yes stops its import.
    WriteFile(QStringLiteral("texts/2024-01-01.txt"), "text");
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        const char* shown;
    } cases[] = {
        {"empty folder", {kYes, kImport, store, empty}, 0, "[297]"},
        {"without --yes", {kImport, store, PathOf("texts")}, 1, "[299]"},
        {"two encodings", {kImport, store, empty, "--utf16", "--sjis"}, 2, "exclude each other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.Err().contains(QString::fromUtf8(c.shown))) << r.err.toStdString();
    }
    // The refused import wrote nothing, so the store still has no entry at 2024-01-01.
    EXPECT_EQ(Run({QStringLiteral("cat"), store, QStringLiteral("2024-01-01")}).exitCode, 1);
}
