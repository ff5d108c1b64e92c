// lumivane-cli on attachments: attach and extract.
#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "tests/cli/clifixture.h"

#include <QImage>

#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/support/picturemaker.h"

namespace {

using cliAttachments = CliFixture;

const QString kAttach = QStringLiteral("attach");
const QString kExtract = QStringLiteral("extract");

}  // namespace

// Each case attaches one file to the same day, then extracts it by number into a fresh file and
// compares the bytes. The final check asserts that the store is still sound after all four cases.
TEST_F(cliAttachments, ExtractGivesBackTheFileByteForByte) {
    struct SCase {
        const char* name;
        QByteArray bytes;
    };
    const SCase cases[] = {
        {"data.bin", CliFixture::BinaryBytes(70000, 7)},   // compressed in the store
        {"bundle.zip", CliFixture::BinaryBytes(3000, 8)},  // archives are stored as they are
        {"one.txt", QByteArray("\0", 1)},
        {"日本語の名前.dat", CliFixture::BinaryBytes(129, 9)},
    };
    const QString store = NewStore();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString source = WriteFile(QStringLiteral("in/") + name, c.bytes);
        const SRun attach = Run({kAttach, store, QStringLiteral("2024-09-09"), source});
        ASSERT_EQ(attach.exitCode, 0) << attach.err.toStdString();
        // Attachment numbers follow case order: the pointer difference gives indexes 0 to 3, so
        // data.bin gets 1 and the fourth case gets 4, matching the "number, tab, name" line that
        // attach prints.
        const int number = int(&c - cases) + 1;
        EXPECT_EQ(attach.Out(), QStringLiteral("%1\t%2\n").arg(number).arg(name));

        const QString target = PathOf(QStringLiteral("out-%1").arg(number));
        const SRun extract =
            Run({kExtract, store, QStringLiteral("2024-09-09"), QString::number(number), target});
        ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
        // extract prints the path it wrote to, followed by a newline.
        EXPECT_EQ(extract.Out(), target + u'\n');
        EXPECT_EQ(ReadFile(target), c.bytes);
    }
    EXPECT_EQ(Run({QStringLiteral("check"), store}).exitCode, 0);
}

// Two files both named photo.bin go to the same day. Extracting both into one folder must not
// overwrite, so the second one gets "(2)" put before its extension.
TEST_F(cliAttachments, SameNamesExtractIntoAFolderUnderDistinctNames) {
    const QString store = NewStore();
    const QByteArray first = BinaryBytes(1000, 11);
    const QByteArray second = BinaryBytes(2000, 12);
    const QString a = WriteFile(QStringLiteral("a/photo.bin"), first);
    const QString b = WriteFile(QStringLiteral("b/photo.bin"), second);
    const SRun attach = Run({kAttach, store, QStringLiteral("2024-10-10"), a, b});
    ASSERT_EQ(attach.exitCode, 0) << attach.err.toStdString();
    // attach prints only each file's name, not its path, so both lines read photo.bin.
    EXPECT_EQ(attach.Out(), QStringLiteral("1\tphoto.bin\n2\tphoto.bin\n"));

    const QString folder = PathOf(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* number;
        QString file;
        QByteArray bytes;
    } expected[] = {{"1", QStringLiteral("photo.bin"), first},
                    {"2", QStringLiteral("photo(2).bin"), second}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.number);
        const SRun r = Run(
            {kExtract, store, QStringLiteral("2024-10-10"), QString::fromLatin1(e.number), folder});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString written = QDir(folder).filePath(e.file);
        EXPECT_EQ(r.Out(), written + u'\n');
        EXPECT_EQ(ReadFile(written), e.bytes);
    }
    // Exactly two files in the folder shows that neither extract replaced the other.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

// Attachments 1 to 3 are made and 2 is deleted. The next one gets 4, one past the largest present,
// so the gap at 2 is not reused.
TEST_F(cliAttachments, ANewAttachmentTakesTheNumberAfterTheLargest) {
    const QString store = NewStore();
    const QString file = WriteFile(QStringLiteral("f.txt"), "abc");
    const CDateKey key = CDateKey::Day(2024, 2, 2);
    ASSERT_EQ(Run({kAttach, store, QStringLiteral("2024-02-02"), file, file, file}).exitCode, 0);
    // The deletion goes through a store the test opens itself, not through the tool.
    ASSERT_TRUE(Open(store)->DeleteAttachment(key, 2));
    const SRun r = Run({kAttach, store, QStringLiteral("2024-02-02"), file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.Out(), QStringLiteral("4\tf.txt\n"));
    std::vector<std::uint32_t> numbers;
    for (const CAttachmentHeader& h : Open(store, true)->ListAttachments(key))
        numbers.push_back(h.number);
    // Sorted before comparing, because the listing order is not what this test checks.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 3, 4}));
}

// Fifty attachments in one run succeed. A fifty-first in a later run exits 1, shows the refusal
// text after its numbered prefix, and leaves the count at 50.
TEST_F(cliAttachments, TheFiftyFirstAttachmentIsRefused) {
    const QString store = NewStore();
    const QString file = WriteFile(QStringLiteral("f.txt"), "x");
    QStringList fifty = {kAttach, store, QStringLiteral("2024-03-03")};
    // The same path is passed fifty times, and each copy becomes its own attachment.
    for (int i = 0; i < 50; ++i) fifty << file;
    const SRun first = Run(fifty);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();

    const QString refused = QStringLiteral("[126] ") + CStringTable::Text(StrId::TooManyAttachments);
    const SRun more = Run({kAttach, store, QStringLiteral("2024-03-03"), file});
    EXPECT_EQ(more.exitCode, 1);
    EXPECT_TRUE(more.Err().contains(refused)) << more.err.toStdString();
    EXPECT_EQ(Open(store, true)->ListAttachments(CDateKey::Day(2024, 3, 3)).size(), 50u);
    // Another date still takes attachments.
    EXPECT_EQ(Run({kAttach, store, QStringLiteral("2024-03-04"), file}).exitCode, 0);
}

// Each bad input (an empty file, a folder, a missing path) sits between two good copies. The run
// exits 1, yet both good copies are stored as 1 and 2, so the failure neither stops the run nor
// uses up a number.
TEST_F(cliAttachments, FilesThatCannotBeAttachedFailTheRunButNotTheOthers) {
    const QString good = WriteFile(QStringLiteral("good.txt"), "good");
    const QString empty = WriteFile(QStringLiteral("empty.txt"), {});
    const QString folder = PathOf(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = PathOf(QStringLiteral("missing.txt"));
    for (const QString& bad : {empty, folder, missing}) {
        SCOPED_TRACE(bad.toStdString());
        // Each bad input gets its own store, named after it, so every round starts with no
        // attachments.
        const QString store = NewStore(QFileInfo(bad).fileName() + QStringLiteral(".dat"));
        const SRun r = Run({kAttach, store, QStringLiteral("2024-04-04"), good, bad, good});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.Err().contains(QStringLiteral("attaching %1 failed").arg(bad)))
            << r.err.toStdString();
        EXPECT_EQ(r.Out(), QStringLiteral("1\tgood.txt\n2\tgood.txt\n"));
        EXPECT_EQ(Open(store, true)->ListAttachments(CDateKey::Day(2024, 4, 4)).size(), 2u);
    }
}

TEST_F(cliAttachments, ExtractingAnAttachmentThatIsNotThereFails) {
    const QString store = NewStore();
    const QString file = WriteFile(QStringLiteral("f.txt"), "abc");
    ASSERT_EQ(Run({kAttach, store, QStringLiteral("2024-05-05"), file}).exitCode, 0);
    const QString target = PathOf(QStringLiteral("out.txt"));
    // Two misses: number 2 on a day that holds only attachment 1, and number 1 on a day that holds
    // none.
    const QStringList cases[] = {
        {kExtract, store, QStringLiteral("2024-05-05"), QStringLiteral("2"), target},
        {kExtract, store, QStringLiteral("2024-05-06"), QStringLiteral("1"), target},
    };
    for (const QStringList& args : cases) {
        const SRun r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        // On failure nothing goes to stdout and the target file is never created.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// The tool stores pictures as the program does: WebP converted, large pictures scaled by
// the store's setting, a thumbnail record for each picture, 499 for a picture that does
// not decode.
TEST_F(cliAttachments, PicturesGoThroughTheProgramsPictureWork) {
    // The store-wide picture settings are set first (shrinking on, longest side 500), then the
    // store is closed so that the tool can open it.
    const QString store = NewStore();
    {
        CDiaryStore s;
        s.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(s.OpenStore(store), CDiaryStore::kOpened);
        ASSERT_TRUE(s.SetShrinkPictures(true));
        ASSERT_TRUE(s.SetMaxPictureSide(500));
        s.CloseStore();
    }
    const QString webp = WriteFile(QStringLiteral("in/photo.webp"),
                                   PictureMaker::Encode(PictureMaker::Photo(800, 600), "webp", 90));
    const QString png = WriteFile(QStringLiteral("in/flat.png"),
                                  PictureMaker::Encode(PictureMaker::Bands(1000, 200, {Qt::red}), "png"));
    const QString bad = WriteFile(QStringLiteral("in/bad.jpg"), QByteArray("not a picture"));
    const SRun attach = Run({kAttach, store, QStringLiteral("2024-09-09"), webp, png, bad});
    // The undecodable third file makes the run fail, yet the first two are stored. The WebP file
    // is listed as photo.jpg because it was converted.
    EXPECT_NE(attach.exitCode, 0);
    EXPECT_EQ(attach.Out(), QStringLiteral("1\tphoto.jpg\n2\tflat.png\n"));
    EXPECT_TRUE(attach.Err().contains(CStringTable::Text(StrId::PictureReadFailed))) << attach.err.toStdString();

    CDiaryStore s;
    s.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(s.OpenStore(store, true), CDiaryStore::kOpened);
    const CDateKey key = CDateKey::Day(2024, 9, 9);
    // Expected sizes scale the longest side to 500 and keep the ratio: 800 by 600 becomes 500 by
    // 375, and 1000 by 200 becomes 500 by 100.
    const QSize sizes[] = {{500, 375}, {500, 100}};
    for (std::uint32_t n : {1u, 2u}) {
        SCOPED_TRACE(n);
        const auto bytes = s.ReadAttachmentData(s.FindAttachment(key, n));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(QImage::fromData(*bytes).size(), sizes[n - 1]);
        const std::uint64_t thumb = s.FindThumbnail(key, n);
        ASSERT_NE(thumb, 0u);
        // Each picture also has a thumbnail record; it decodes as BMP and is 30 by 21 for both
        // pictures here.
        EXPECT_EQ(QImage::fromData(s.ReadThumbnailData(thumb).value_or(QByteArray()), "BMP").size(), QSize(30, 21));
    }
    // The picture that failed took no number, so there is no attachment 3 (0 means not found).
    EXPECT_EQ(s.FindAttachment(key, 3), 0u);
}
