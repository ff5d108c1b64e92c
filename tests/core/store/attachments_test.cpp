// Attachments and thumbnails: limits, compression, layout, saving, renaming, renumbering,
// rotation, deletion and names from damaged stores.
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QTimeZone>
#include <random>

#include "core/resources/stringids.h"
#include "core/store/filesystemwrapper.h"
#include "core/store/picturesupport.h"
#include "tests/support/rawstore.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

// Same seed, same bytes: each char keeps the low eight bits of one 32-bit mt19937 draw, so the
// data hardly compresses yet repeats across runs.
QByteArray RandomBytes(qsizetype size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out) c = char(rng());
    return out;
}

// Pictures are files ending in .jpg; their thumbnail is "BM" and the picture's size.
class CFakePictures : public CPictureSupport {
public:
    // The check is case-sensitive: only names ending in lowercase ".jpg" count as pictures.
    bool IsPicture(const QString& name) const override { return name.endsWith(QLatin1String(".jpg")); }
    // Hands back the path unchanged and sets temporary to false, so no extra file exists for the
    // store to remove; with refuse set it reports failure instead.
    std::optional<QString> Prepare(const QString& path, bool, std::uint32_t, bool, bool& temporary) override {
        temporary = false;
        if (refuse) return std::nullopt;
        return path;
    }
    // The thumbnail is "BM" followed by the decimal byte count, so a 5000-byte picture gives
    // "BM5000".
    std::optional<QByteArray> MakeThumbnail(const QByteArray& bytes) override {
        return QByteArray("BM") + QByteArray::number(bytes.size());
    }
    bool refuse = false;
};

class StoreAttachments : public StoreFixture {
protected:
    // Each test gets a store from NewStore. TearDown checks that the index still matches the file
    // only while the store is open, so a test that hands the file to another store reopens it at
    // the end.
    void SetUp() override {
        StoreFixture::SetUp();
        store = NewStore();
    }
    void TearDown() override {
        if (store && store->IsOpen()) { EXPECT_TRUE(store->IndexMatchesFile()); }
    }
    std::unique_ptr<CDiaryStore> store;
    // Every attachment in these tests belongs to this day unless a test names another one.
    const CDateKey day = CDateKey::Day(2024, 4, 1);
};

TEST_F(StoreAttachments, SizeLimitsAndRefusals) {
    const struct {
        const char* what;
        qsizetype size;
        int message;  // 0 = attached
    } cases[] = {
        {"one byte", 1, 0},
        {"19,999,999 bytes", 19'999'999, 0},
        {"20,000,000 bytes", 20'000'000, StrId::FileTooLarge},
        {"empty", 0, StrId::EmptyFile},
    };
    // number advances only after a successful attach, so a refused case checks that its own number
    // finds nothing.
    std::uint32_t number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Clear();
        const QString path = WriteFile(QStringLiteral("file.zip"), QByteArray(c.size, 'z'));
        const bool ok = store->AddAttachment(path, day, number);
        EXPECT_EQ(ok, c.message == 0);
        EXPECT_EQ(ui.Shown(c.message), c.message != 0);
        if (ok) {
            const auto data = store->ReadAttachmentData(store->FindAttachment(day, number));
            ASSERT_TRUE(data.has_value());
            EXPECT_EQ(data->size(), c.size);
            ++number;
        } else {
            EXPECT_EQ(store->FindAttachment(day, number), 0u);
        }
    }
    ui.Clear();
    // A path that does not exist gives FileOpenFailed, with the file name in the message text; a
    // folder path gives NotAFile.
    EXPECT_FALSE(store->AddAttachment(PathOf(QStringLiteral("missing.txt")), day, 9));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::FileOpenFailed});
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("missing.txt")));
    ui.Clear();
    EXPECT_FALSE(store->AddAttachment(m_dir.path(), day, 9));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::NotAFile});
}

// A file system that answers for a name longer than any this file system can hold.
class CLongNameFileSystem : public CFileSystemWrapper {
public:
    // Only the one exact long path is redirected to the real file. Open and Status both map it, so
    // the store reads the content and status of the real file while recording the long name.
    CLongNameFileSystem(QString longPath, QString realPath)
        : CFileSystemWrapper(Native()), m_long(std::move(longPath)), m_real(std::move(realPath)) {}
    std::unique_ptr<CFileHandle> Open(const QString& p, EOpenMode m, EIoError* e) override {
        return Inner().Open(Map(p), m, e);
    }
    SFileStatus Status(const QString& p) override { return Inner().Status(Map(p)); }

private:
    QString Map(const QString& p) const { return p == m_long ? m_real : p; }
    QString m_long, m_real;
};

TEST_F(StoreAttachments, FileNameLengthLimit) {
    const QString real = WriteFile(QStringLiteral("real.txt"), "contents");
    for (int units : {256, 257}) {
        SCOPED_TRACE(units);
        // units - 4 copies of one character plus ".txt" make names of exactly 256 and 257 UTF-16
        // units: the first is stored, the second is refused with FileNameTooLong.
        const QString name = QString(units - 4, QChar(u'名')) + QStringLiteral(".txt");
        const QString longPath = PathOf(name);
        CLongNameFileSystem names(longPath, real);
        CDiaryStore s(&ui, &names);
        s.SetStoreKey(CStoreKey::Application());
        // The fixture store is closed while s uses the file and is reopened at the end of each
        // round, so TearDown finds an open store.
        store->CloseStore();
        ASSERT_EQ(s.OpenStore(StorePath()), CDiaryStore::kOpened);
        ui.Clear();
        const bool ok = s.AddAttachment(longPath, day, std::uint32_t(units));
        EXPECT_EQ(ok, units == 256);
        EXPECT_EQ(ui.Shown(StrId::FileNameTooLong), units == 257);
        if (ok) {
            CAttachmentHeader h;
            ASSERT_NE(s.FindAttachment(day, std::uint32_t(units), &h, true), 0u);
            EXPECT_EQ(h.name, name);
        }
        s.CloseStore();
        ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    }
}

// Only the last extension counts, in any case: .zip and .lzh names keep their bytes as they are,
// with storedSize 0, while a bare "zip" or a name ending in ".zip.txt" is compressed.
TEST_F(StoreAttachments, ArchivesAreStoredAsTheyAreEverythingElseCompressed) {
    const struct {
        const char* name;
        bool compressed;
    } cases[] = {{"archive.zip", false}, {"ARCHIVE.LZH", false}, {"Mixed.Zip", false},
                 {"notes.txt", true},    {"photo.jpg", true},    {"zip", true},
                 {"archive.zip.txt", true}};
    std::uint32_t number = 1;
    // 1800 bytes of repeated text, so compression visibly pays.
    const QByteArray bytes = QByteArray("compressible text ").repeated(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->AddAttachment(WriteFile(QString::fromLatin1(c.name), bytes), day, number));
        CAttachmentHeader h;
        const std::uint64_t pos = store->FindAttachment(day, number, &h, true);
        ASSERT_NE(pos, 0u);
        EXPECT_EQ(h.compressed, c.compressed);
        EXPECT_EQ(h.storedSize == 0, !c.compressed);
        EXPECT_EQ(h.size, std::uint64_t(bytes.size()));
        EXPECT_EQ(h.name, QString::fromLatin1(c.name));
        // The record is five blocks before the data plus as many 128-byte blocks as the stored
        // bytes need.
        EXPECT_EQ(store->Index().At(pos)->length, 5 + BlocksFor(h.DataBytes()));
        EXPECT_EQ(store->ReadAttachmentData(pos), bytes);
        ++number;
    }
}

TEST_F(StoreAttachments, RecordLengthIsFiveBlocksPlusTheData) {
    for (qsizetype size : {1, 127, 128, 129, 256, 257}) {
        SCOPED_TRACE(size);
        const std::uint32_t number = std::uint32_t(size);
        // A .zip name keeps the data uncompressed, so the data blocks follow the file size; the
        // size also serves as the attachment number, so each record has its own number.
        ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("b.zip"), RandomBytes(size, 1)), day, number));
        const std::uint64_t pos = store->FindAttachment(day, number);
        // (size + 127) / 128 rounds up: 1 and 127 bytes take one block and 257 takes three, so the
        // lengths are 6, 6, 6, 7, 7 and 8.
        EXPECT_EQ(store->Index().At(pos)->length, 5u + std::uint32_t((size + 127) / 128));
    }
    // The edge cases by name: 128 bytes take 6 blocks, 129 take 7.
    EXPECT_EQ(store->Index().At(store->FindAttachment(day, 128))->length, 6u);
    EXPECT_EQ(store->Index().At(store->FindAttachment(day, 129))->length, 7u);
}

TEST_F(StoreAttachments, FileStatusIsKept) {
    const QString path = WriteFile(QStringLiteral("dated.txt"), "x");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The modification time is set to a fixed count of seconds in UTC; the header must hold that
    // same count, a nonzero creation time and the bit 0x20 in its attributes.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(store->AddAttachment(path, day, 1));
    CAttachmentHeader h;
    ASSERT_NE(store->FindAttachment(day, 1, &h), 0u);
    EXPECT_EQ(h.modified, 1500000000);
    EXPECT_GT(h.created, 0);
    EXPECT_EQ(h.attributes & 0x20, 0x20);
}

// With false the destination is a folder and the name comes from the record. The second and third
// a.txt become a(2).txt and a(3).txt: the suffix follows the files already in the folder, not the
// attachment number, so number 5 gets a(3).
TEST_F(StoreAttachments, SavingIntoAFolderNumbersSameNames) {
    const QString out = PathOf(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "first"), day, 1));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("b.txt"), "other"), day, 2));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "second"), day, 3));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "third"), day, 5));
    const struct {
        std::uint32_t number;
        const char* file;
        const char* contents;
    } cases[] = {{1, "a.txt", "first"}, {2, "b.txt", "other"}, {3, "a(2).txt", "second"}, {5, "a(3).txt", "third"}};
    for (const auto& c : cases) {
        QString written;
        ASSERT_TRUE(store->SaveAttachmentToFile(day, c.number, out, false, &written));
        EXPECT_EQ(written, QDir(out).filePath(QString::fromLatin1(c.file)));
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(c.contents));
    }
    // Exactly four files: the saves leave nothing else behind in the folder.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);  // no temporary left behind
}

TEST_F(StoreAttachments, SavingFailuresLeaveNoFile) {
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "data"), day, 1));
    ui.Clear();
    // Number 7 was never attached, so the record is reported as broken; with true, the path given
    // is the target file itself.
    EXPECT_FALSE(store->SaveAttachmentToFile(day, 7, PathOf(QStringLiteral("x")), true));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::AttachmentBroken});

    ui.Clear();
    // A 260-character name gives PathTooLong, and the message opens with the entry's date and the
    // attachment's file name.
    const QString tooLong = PathOf(QString(260, QChar(u'p')));
    EXPECT_FALSE(store->SaveAttachmentToFile(day, 1, tooLong, true));
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{StrId::PathTooLong});
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("日付：2024-04-01\nファイル名：a.txt\n")));

    ui.Clear();
    const QString noFolder = PathOf(QStringLiteral("no/such/folder/a.txt"));
    EXPECT_FALSE(store->SaveAttachmentToFile(day, 1, noFolder, true));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::FileWriteFailed});
    EXPECT_FALSE(QFile::exists(noFolder));

    // A failing write removes its partial file and leaves an existing target as it was.
    const QString target = WriteFile(QStringLiteral("keep.txt"), "old contents");
    // Each fault is armed for one save and disarmed afterwards, so the checks run on normal I/O.
    // The target keeps its old contents, and keep.txt* matches only the target, so no partial or
    // temporary file remains. DiskFull has its own message; a short write gives FileWriteFailed.
    for (auto fault : {CFaultyFileSystem::EFault::DiskFull, CFaultyFileSystem::EFault::ShortWrite}) {
        ui.Clear();
        fs.FailAt(1, fault);
        EXPECT_FALSE(store->SaveAttachmentToFile(day, 1, target, true));
        fs.Disarm();
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{fault == CFaultyFileSystem::EFault::DiskFull ? StrId::DiskFull
                                                                                                 : StrId::FileWriteFailed});
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old contents"));
        EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("keep.txt*")}, QDir::Files).size(), 1);
    }
    // With the file system working again, the same save replaces the old contents.
    ASSERT_TRUE(store->SaveAttachmentToFile(day, 1, target, true));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("data"));
}

// Each record is written by hand, so its stored name can be anything. Saving into a folder keeps
// only the last path part under either separator, turns "." and ".." into "attachment" and
// replaces : * ? with '_'.
TEST_F(StoreAttachments, NamesFromAStoreNeverChooseTheFolder) {
    const QString out = PathOf(QStringLiteral("safe"));
    ASSERT_TRUE(QDir().mkpath(out));
    const struct {
        const char* stored;
        const char* saved;
    } cases[] = {
        {"../../escape.txt", "escape.txt"},
        {"..", "attachment"},
        {".", "attachment"},
        {"dir\\sub\\win.txt", "win.txt"},
        {"/etc/passwd", "passwd"},
        {"a:b*c?.txt", "a_b_c_.txt"},
        {"plain.txt", "plain.txt"},
    };
    std::uint32_t number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CAttachmentHeader h;
        h.kind = kAttachment;
        h.key = day;
        h.number = number;
        h.size = 4;
        h.name = QString::fromLatin1(c.stored);
        // recordLength 6 is five header blocks plus one 128-byte data block, which holds the four
        // data bytes padded with zeros.
        h.recordLength = 6;
        QByteArray image = h.EncodeFixedPart() + QByteArray("evil").leftJustified(128, '\0');
        ASSERT_TRUE(store->WriteRecord(image));
        QString written;
        ASSERT_TRUE(store->SaveAttachmentToFile(day, number, out, false, &written));
        EXPECT_EQ(written, QDir(out).filePath(QString::fromLatin1(c.saved)));
        ++number;
    }
    // Neither the test folder nor its parent received the file that the ../../ name pointed at.
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("escape.txt"))));
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("../escape.txt"))));
}

// Empty names, either separator, the characters : * ? " < > | and a tab are refused; ".." passes
// here even though saving turns it into "attachment".
TEST_F(StoreAttachments, ValidFileNames) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"photo.jpg", true},  {"日記 (1).txt", true}, {"", false},      {"a/b", false},
                 {"a\\b", false},      {"a:b", false},         {"a*b", false},   {"a?b", false},
                 {"a\"b", false},      {"a<b", false},         {"a>b", false},   {"a|b", false},
                 {"tab\there", false}, {"..", true},           {"～①.txt", true}};
    for (const auto& c : cases) EXPECT_EQ(CDiaryStore::IsValidFileName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

// A 200-unit name fills most of the name area, so a short new name shows whether the old tail is
// cleared.
TEST_F(StoreAttachments, RenameRewritesTheWholeNameArea) {
    const QString longName = QString(196, QChar(u'長')) + QStringLiteral(".txt");
    CLongNameFileSystem names(PathOf(longName), WriteFile(QStringLiteral("r.txt"), "x"));
    {
        CDiaryStore s(&ui, &names);
        s.SetStoreKey(CStoreKey::Application());
        store->CloseStore();
        ASSERT_EQ(s.OpenStore(StorePath()), CDiaryStore::kOpened);
        ASSERT_TRUE(s.AddAttachment(PathOf(longName), day, 1));
    }
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    ASSERT_TRUE(store->RenameAttachment(day, 1, QStringLiteral("x.txt")));
    CAttachmentHeader h;
    const std::uint64_t pos = store->FindAttachment(day, 1, &h, true);
    EXPECT_EQ(h.name, QStringLiteral("x.txt"));
    QByteArray area;
    // The four blocks after the first are the 512-byte name area; "x.txt" takes the first 10
    // bytes, two for each of its five units, and all the rest must be zero.
    ASSERT_TRUE(store->ReadBlocks(pos + 1, 4, area));
    EXPECT_EQ(area.mid(10), QByteArray(512 - 10, '\0'));  // nothing of the old name survives
    EXPECT_TRUE(store->FindAttachmentByName(day, QStringLiteral("x.txt")));
    EXPECT_FALSE(store->FindAttachmentByName(day, longName));
    // Lookup by name is exact, so the upper-case spelling finds nothing.
    EXPECT_FALSE(store->FindAttachmentByName(day, QStringLiteral("X.TXT")));
    // Empty names, names with a separator and a 257-unit name are refused, and so is renaming a
    // number that has no attachment.
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QString(257, QChar(u'n'))})
        EXPECT_FALSE(store->RenameAttachment(day, 1, bad));
    EXPECT_FALSE(store->RenameAttachment(day, 2, QStringLiteral("y.txt")));
}

TEST_F(StoreAttachments, RenameKeepsDataNumberAndRotationThroughTheKernelCopy) {
    // The renamed record is a copy of the old one: on the real file system its data moves
    // within the store file by the kernel's copy. Data larger than one clone unit, and a
    // second attachment after it, so the copy lands elsewhere in the file.
    store->CloseStore();
    // This store uses the real file system rather than the fixture's, and 3 << 20 is 3 MiB of
    // random data.
    CDiaryStore native(&ui);
    native.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(native.OpenStore(StorePath()), CDiaryStore::kOpened);
    const QByteArray big = RandomBytes(3 << 20, 5);
    ASSERT_TRUE(native.AddAttachment(WriteFile(QStringLiteral("big.bin"), big), day, 1));
    ASSERT_TRUE(native.AddAttachment(WriteFile(QStringLiteral("small.txt"), "small"), day, 2));
    ASSERT_TRUE(native.SetAttachmentRotation(day, 1, 3));
    ASSERT_TRUE(native.RenameAttachment(day, 1, QStringLiteral("大きい.bin")));
    // The same checks run on the store as renamed and again after closing and reopening it, so the
    // index in memory and the file both carry the new name, the rotation and the data.
    for (int reopened = 0; reopened < 2; ++reopened) {
        SCOPED_TRACE(reopened ? "reopened" : "as renamed");
        CAttachmentHeader h;
        const std::uint64_t pos = native.FindAttachment(day, 1, &h, true);
        ASSERT_NE(pos, 0u);
        EXPECT_EQ(h.name, QStringLiteral("大きい.bin"));
        EXPECT_EQ(h.rotation, 3);
        EXPECT_EQ(native.ReadAttachmentData(pos), big);
        EXPECT_EQ(native.ListAttachments(day).size(), 2u);
        EXPECT_TRUE(native.ValidateStore());
        EXPECT_TRUE(native.IndexMatchesFile());
        native.CloseStore();
        ASSERT_EQ(native.OpenStore(StorePath()), CDiaryStore::kOpened);
    }
    // The fixture store gets the file back for TearDown.
    native.CloseStore();
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
}

TEST_F(StoreAttachments, PicturesGetThumbnailsThatFollowTheirAttachment) {
    CFakePictures pictures;
    store->SetPictureSupport(&pictures);
    const QByteArray photo = RandomBytes(5000, 9);
    SAttachmentInfo info;
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("photo.jpg"), photo), day, 1, &info));
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("notes.txt"), "notes"), day, 2));
    EXPECT_TRUE(info.isPicture);
    EXPECT_EQ(info.pictureBytes, photo);
    EXPECT_EQ(info.number, 1u);

    CAttachmentHeader th;
    // The thumbnail is a record of its own, stored uncompressed and found by the attachment's day
    // and number; the text attachment has none.
    const std::uint64_t thumb = store->FindThumbnail(day, 1, &th);
    ASSERT_NE(thumb, 0u);
    EXPECT_EQ(th.kind, kThumbnail);
    EXPECT_FALSE(th.compressed);
    EXPECT_EQ(store->ReadThumbnailData(thumb), QByteArray("BM5000"));
    EXPECT_EQ(store->FindThumbnail(day, 2), 0u);

    // Rotation and renumbering.
    ASSERT_TRUE(store->SetAttachmentRotation(day, 1, 3));
    // Rotation 3 is accepted and 4 is refused, which leaves the stored rotation at 3.
    EXPECT_FALSE(store->SetAttachmentRotation(day, 1, 4));
    CAttachmentHeader h;
    ASSERT_NE(store->FindAttachment(day, 1, &h), 0u);
    EXPECT_EQ(h.rotation, 3);
    // The attachment and its thumbnail are renumbered by separate calls; afterwards number 1 finds
    // nothing, and number 7 finds both, with the picture data unchanged.
    ASSERT_TRUE(store->SetRecordNumber(store->FindAttachment(day, 1), 7));
    ASSERT_TRUE(store->SetThumbnailNumber(day, 1, 7));
    EXPECT_EQ(store->FindAttachment(day, 1), 0u);
    EXPECT_NE(store->FindAttachment(day, 7), 0u);
    EXPECT_NE(store->FindThumbnail(day, 7), 0u);
    EXPECT_EQ(store->ReadAttachmentData(store->FindAttachment(day, 7)), photo);

    // Deleting the picture frees both records; deleting the text frees one.
    std::array<std::uint64_t, 8> counts{};
    // CountRecords fills counts by record kind. Deleting the picture frees both its attachment and
    // its thumbnail, leaving one attachment and two free records. The second count shows zero
    // attachments, so each call gives fresh totals.
    ASSERT_TRUE(store->DeleteAttachment(day, 7));
    ASSERT_TRUE(store->CountRecords({}, {}, counts));
    EXPECT_EQ(counts[kAttachment], 1u);
    EXPECT_EQ(counts[kThumbnail], 0u);
    EXPECT_EQ(counts[kFree], 2u);
    ASSERT_TRUE(store->DeleteAttachment(day, 2));
    ASSERT_TRUE(store->CountRecords({}, {}, counts));
    EXPECT_EQ(counts[kAttachment], 0u);
    EXPECT_EQ(counts[kFree], 3u);
    // Deleting a number that is already gone fails.
    EXPECT_FALSE(store->DeleteAttachment(day, 2));

    // A picture the picture code refuses is not attached.
    pictures.refuse = true;
    // When Prepare refuses the picture, the attach stops and no record for number 9 is left.
    EXPECT_FALSE(store->AddAttachment(WriteFile(QStringLiteral("bad.jpg"), "x"), day, 9));
    EXPECT_EQ(store->FindAttachment(day, 9), 0u);
}

TEST_F(StoreAttachments, DamagedAttachmentDataGives122) {
    // 5000 bytes of repeated text, so the data is stored compressed and the damaged fields reach
    // the decompression.
    const QByteArray bytes = QByteArray("text ").repeated(1000);
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("t.txt"), bytes), day, 1));
    const std::uint64_t pos = store->FindAttachment(day, 1);
    QByteArray block;
    ASSERT_TRUE(store->ReadBlocks(pos, 1, block));
    const struct {
        const char* what;
        int offset;
        std::uint64_t value;
    } cases[] = {
        {"declared size smaller than the stream", 32, 10},
        {"declared size larger than the stream", 32, 20'000},
        {"stored size past the record", 80, 1'000'000},
        {"stored size cut", 80, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = block;
        // Each case patches one 64-bit field into a fresh copy of the original first block, so
        // only one value is wrong at a time: by the case names, byte 32 holds the declared size
        // and byte 80 the stored size.
        Put64(reinterpret_cast<std::uint8_t*>(bad.data()) + c.offset, c.value);
        ASSERT_TRUE(store->WriteBlocks(pos, bad));
        ui.Clear();
        EXPECT_FALSE(store->ReadAttachmentData(pos).has_value());
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::DecompressFailed});
    }
    // Writing the saved block back shows that the damage was confined to those fields.
    ASSERT_TRUE(store->WriteBlocks(pos, block));
    EXPECT_EQ(store->ReadAttachmentData(pos), bytes);
}

TEST_F(StoreAttachments, ReadAttachmentHeadGivesWhatTheWholeFixedPartDecodesTo) {
    // Names ending in every block of the name area, on a block's last unit, on the next
    // block's first, and filling the area with no NUL at all.
    const int lengths[] = {0, 1, 63, 64, 65, 127, 128, 129, 191, 192, 255, 256};
    std::vector<std::uint64_t> positions;
    for (const int length : lengths) {
        QString name;
        // The characters cycle through 80 consecutive code units, so each takes two bytes and none
        // is NUL.
        for (int i = 0; i < length; ++i) name.append(QChar(char16_t(0x3042 + i % 80)));
        // Thumbnail numbers are length + 1, so each name gets a record of its own and length 0
        // gets number 1.
        ASSERT_TRUE(store->AddThumbnailData(QByteArray("BM") + QByteArray(100 + length, 'x'), name,
                                            CDateKey::Day(2024, 6, 1), std::uint32_t(length + 1)));
        positions.push_back(store->FindThumbnail(CDateKey::Day(2024, 6, 1), std::uint32_t(length + 1)));
    }
    const QString path = WriteFile(QStringLiteral("memo.txt"), QByteArray(5000, 'm'));
    ASSERT_TRUE(store->AddAttachment(path, CDateKey::Day(2024, 6, 2), 1));
    positions.push_back(store->FindAttachment(CDateKey::Day(2024, 6, 2), 1));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(positions[i], 0u);
        QByteArray fixed;
        CAttachmentHeader whole, head;
        ASSERT_TRUE(store->ReadBlocks(positions[i], CAttachmentHeader::kFixedBlocks, fixed));
        ASSERT_TRUE(CAttachmentHeader::Decode(fixed, whole));
        // ReadAttachmentHead must agree with a full Decode of the fixed blocks on name, number,
        // size, kind and compression.
        ASSERT_TRUE(store->ReadAttachmentHead(positions[i], head));
        EXPECT_EQ(head.name, whole.name);
        if (i < std::size(lengths)) {
            EXPECT_EQ(head.name.size(), lengths[i]);
        }
        EXPECT_EQ(head.number, whole.number);
        EXPECT_EQ(head.size, whole.size);
        EXPECT_EQ(head.kind, whole.kind);
        EXPECT_EQ(head.compressed, whole.compressed);
    }
    EXPECT_EQ(store->FindAttachment(CDateKey::Day(2024, 6, 2), 1, nullptr, true), positions.back());
    // No record of those kinds, and blocks past the end: refused.
    SEntryContent content;
    content.entry.title = QStringLiteral("題");
    ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 6, 3), content));
    const std::uint64_t entry = store->Index().First(kEntry, CDateKey::Day(2024, 6, 3));
    ASSERT_NE(entry, 0u);
    CAttachmentHeader none;
    // An entry record is neither an attachment nor a thumbnail, and only two blocks remain before
    // the end of the file, so both reads are refused.
    EXPECT_FALSE(store->ReadAttachmentHead(entry, none));
    EXPECT_FALSE(store->ReadAttachmentHead(store->BlockCount() - 2, none));
}

}  // namespace
