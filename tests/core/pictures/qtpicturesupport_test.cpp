// The picture interface the program installs, on a real store in a temporary folder:
// what is stored for each kind of picture, the thumbnail records, refusals, and the
// thumbnail rebuilt after a rotation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "core/pictures/picturefiles.h"
#include "core/pictures/qtpicturesupport.h"
#include "core/resources/stringids.h"
#include "tests/support/picturemaker.h"
#include "tests/support/storefixture.h"

namespace {

// Picture support is made with a temporary folder inside the test folder and installed into a new
// store. Every add below therefore goes through the scaling and thumbnail code.
class PictureSupport : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        QDir().mkpath(PathOf(QStringLiteral("tmp")));
        // The support object is handed the fixture's ui, whose recorded message ids the tests
        // check.
        pictures = std::make_unique<CQtPictureSupport>(&ui, PathOf(QStringLiteral("tmp")));
        store = NewStore();
        store->SetPictureSupport(pictures.get());
    }
    // Each test ends by checking that the index in memory still matches the file, unless the store
    // was never opened or was closed.
    void TearDown() override {
        if (store && store->IsOpen()) { EXPECT_TRUE(store->IndexMatchesFile()); }
    }
    QByteArray Stored(std::uint32_t number, CAttachmentHeader* header = nullptr) {
        // A position of 0 means no attachment was found. That fails the test and yields empty
        // bytes.
        const std::uint64_t pos = store->FindAttachment(day, number, header, true);
        EXPECT_NE(pos, 0u);
        return store->ReadAttachmentData(pos).value_or(QByteArray());
    }
    QImage Thumbnail(std::uint32_t number) {
        const std::uint64_t pos = store->FindThumbnail(day, number);
        // No thumbnail record gives a null image, which is how tests show that no thumbnail was
        // made.
        if (pos == 0) return QImage();
        return QImage::fromData(store->ReadThumbnailData(pos).value_or(QByteArray()), "BMP");
    }
    std::size_t CountThumbnails() {
        // The count is the number of thumbnail records the index holds for the day, or 0 when the
        // day has none.
        const auto* set = store->Index().Find(StoreFormat::kThumbnail, day);
        return set ? set->size() : 0;
    }
    QByteArray ReadFileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Files the picture work left in its temporary folder.
    QStringList Leftovers() {
        // Looks one folder level deep, so files in the per-job subfolders are counted as well as
        // loose ones.
        QStringList files;
        QDir tmp(PathOf(QStringLiteral("tmp")));
        for (const QString& sub : tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files += QDir(tmp.filePath(sub)).entryList(QDir::Files);
        return files + tmp.entryList(QDir::Files);
    }

    std::unique_ptr<CQtPictureSupport> pictures;
    std::unique_ptr<CDiaryStore> store;
    const CDateKey day = CDateKey::Day(2024, 4, 1);
};

}  // namespace

// Each case gets the next attachment number with the settings set fresh. big2 with shrinking off
// and square at exactly 1280 keep their bytes. tall becomes 256 x 1280 (600 * 1280 / 3000). The
// WebP photo becomes a scaled JPEG, and the flat WebP becomes a PNG of its own size.
TEST_F(PictureSupport, WhatIsStoredForEachPicture) {
    const struct {
        const char* file;
        QImage image;
        const char* format;
        bool shrink;
        const char* storedName;
        QSize storedSize;
        bool sameBytes;
    } cases[] = {
        {"big.jpg", PictureMaker::Photo(4000, 3000), "jpeg", true, "big.jpg", {1280, 960}, false},
        {"big2.jpg", PictureMaker::Photo(4000, 3000), "jpeg", false, "big2.jpg", {4000, 3000}, true},
        {"square.png", PictureMaker::Bands(1280, 1280, {Qt::red}), "png", true, "square.png", {1280, 1280}, true},
        {"tall.png", PictureMaker::Bands(600, 3000, {Qt::red}), "png", true, "tall.png", {256, 1280}, false},
        {"photo.webp", PictureMaker::Photo(1600, 1200), "webp", true, "photo.jpg", {1280, 960}, false},
        {"small.webp", PictureMaker::Bands(200, 100, {Qt::black, Qt::white}), "webp", true, "small.png", {200, 100}, false},
    };
    std::uint32_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(store->SetShrinkPictures(c.shrink));
        ASSERT_TRUE(store->SetMaxPictureSide(1280));
        const QByteArray bytes = PictureMaker::Encode(c.image, c.format, 90);
        const QString path = WriteFile(QString::fromUtf8(c.file), bytes);
        SAttachmentInfo info;
        ASSERT_TRUE(store->AddAttachment(path, day, ++number, &info));
        EXPECT_EQ(info.name, QString::fromUtf8(c.storedName));
        EXPECT_TRUE(info.isPicture);
        CAttachmentHeader header;
        const QByteArray stored = Stored(number, &header);
        EXPECT_EQ(header.name, QString::fromUtf8(c.storedName));
        EXPECT_EQ(PictureFiles::PictureSize(stored), std::optional<QSize>(c.storedSize));
        // sameBytes tells whether the store kept the file untouched or wrote new bytes.
        EXPECT_EQ(stored == bytes, c.sameBytes);
        // The info returned from the add carries exactly the bytes that were stored.
        EXPECT_EQ(info.pictureBytes, stored);
        EXPECT_EQ(Thumbnail(number).size(), PictureFiles::kSidebarBox);
        EXPECT_EQ(ReadFileBytes(path), bytes);  // the user's file is never changed
        // Work files must be cleared after each add, not only at the end of the test.
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u',').toStdString();
    }
    // No picture in this table gives any user message.
    EXPECT_TRUE(ui.MessageIds().empty());
}

// The cases are a file with only a JPEG start, a broken WebP, and a PNG cut to 300 bytes. Each add
// fails with exactly one PictureReadFailed message and leaves no work files.
TEST_F(PictureSupport, UndecodablePictureIsRefusedWith499) {
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"noise.jpg", QByteArray("\xff\xd8\xff\xe0 not really a jpeg")},
        {"noise.webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 junk", 20)},
        {"cut.png", PictureMaker::Encode(PictureMaker::Photo(200, 200), "png").left(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Messages are cleared for each case, so every refusal must produce its own single
        // message.
        ui.Clear();
        const QString path = WriteFile(QString::fromUtf8(c.file), c.bytes);
        EXPECT_FALSE(store->AddAttachment(path, day, 1));
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::PictureReadFailed});
        EXPECT_EQ(store->FindAttachment(day, 0), 0u);
        EXPECT_TRUE(Leftovers().isEmpty());
    }
    // Other files are stored as they are, without a thumbnail.
    ui.Clear();
    // A text file is stored under number 1. The refusals above left nothing in its way.
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("notes.txt"), "hello"), day, 1));
    EXPECT_EQ(store->FindThumbnail(day, 1), 0u);
    EXPECT_TRUE(ui.MessageIds().empty());
}

// A pasted picture lies in the temporary folder already and is scaled in place.
TEST_F(PictureSupport, PastedPictureIsScaledInPlace) {
    // At 300 the longer side of 600 x 400 is halved, so 300 x 200 is expected both in the store
    // and in the file on disk.
    ASSERT_TRUE(store->SetShrinkPictures(true));
    ASSERT_TRUE(store->SetMaxPictureSide(300));
    const QString path = WriteFile(QStringLiteral("2024-01-05_21-07-33.png"),
                                   PictureMaker::Encode(PictureMaker::Bands(600, 400, {Qt::red}), "png"));
    // With copy false, the scaled bytes are written over the file at its own path.
    ASSERT_TRUE(store->AddAttachment(path, day, 1, nullptr, /*copy=*/false));
    EXPECT_EQ(PictureFiles::PictureSize(Stored(1)), std::optional<QSize>(QSize(300, 200)));
    EXPECT_EQ(QImageReader(path).size(), QSize(300, 200));
}

TEST_F(PictureSupport, RotationRebuildsTheSidebarThumbnail) {
    // Top half red, bottom half blue, as a wide picture: bands are vertical, so turn them.
    QImage image = PictureMaker::Bands(400, 200, {Qt::red, Qt::blue});
    // Bands are left and right, so the thumbnail's left column starts red.
    ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("p.png"),
                                               PictureMaker::Encode(image, "png")), day, 1));
    const QImage before = Thumbnail(1);
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(QColor(before.pixel(0, 10)), QColor(Qt::red));
    const std::size_t records = CountThumbnails();
    // The new rotation is stored first, then the thumbnail is rebuilt with the same rotation
    // value.
    ASSERT_TRUE(store->SetAttachmentRotation(day, 1, 1));
    ASSERT_TRUE(pictures->RebuildThumbnail(*store, day, 1, 1));
    // The count stays the same because the rebuild replaces the record instead of adding a second
    // one.
    EXPECT_EQ(CountThumbnails(), records);  // the old thumbnail record was freed
    const QImage after = Thumbnail(1);
    // Turned right: red on top.
    EXPECT_EQ(QColor(after.pixel(15, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(after.pixel(15, 20)), QColor(Qt::blue));
    // Attachment 2 does not exist, so there is nothing to rebuild.
    EXPECT_FALSE(pictures->RebuildThumbnail(*store, day, 2, 1));
}

// Files scaled ahead on worker threads are stored byte for byte as when each is scaled in
// turn; what was prepared but not attached, and the work folders, are gone after the drop;
// work made with other settings is not used.
TEST_F(PictureSupport, PicturesScaledAheadAreStoredAsWhenScaledInTurn) {
    // Photo 900 x 600 becomes 300 x 200. The PNG at 200 x 100 already fits. The 600 x 900 photo
    // with tag 6 is upright 900 x 600, so it also becomes 300 x 200.
    ASSERT_TRUE(store->SetShrinkPictures(true));
    ASSERT_TRUE(store->SetMaxPictureSide(300));
    const QString turned = WriteFile(QStringLiteral("c.jpg"), PictureMaker::Encode(PictureMaker::Photo(600, 900, 7), "jpeg", 90));
    ASSERT_TRUE(PictureMaker::WriteExif(turned, 6, QStringLiteral("Lumix")));
    const QStringList files = {
        WriteFile(QStringLiteral("a.jpg"), PictureMaker::Encode(PictureMaker::Photo(900, 600, 5), "jpeg", 90)),
        WriteFile(QStringLiteral("b.png"), PictureMaker::Encode(PictureMaker::Bands(200, 100, {Qt::red}), "png")),
        turned,
        WriteFile(QStringLiteral("d.txt"), "text"),
        WriteFile(QStringLiteral("e.png"), PictureMaker::Encode(PictureMaker::Bands(900, 300, {Qt::blue, Qt::red}), "png")),
    };
    // In turn, on another date.
    const CDateKey inTurn = CDateKey::Day(2024, 4, 2);
    // The reference copies are made one by one without preparing anything, on a different date so
    // the numbers do not clash.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(store->AddAttachment(files[i], inTurn, std::uint32_t(i + 1)));

    // All five files are prepared, but only the first four are attached. e.png's prepared work
    // must be removed by the drop.
    pictures->PrepareAhead(files, true, 300, true);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(store->AddAttachment(files[i], day, std::uint32_t(i + 1)));
    // Both the bytes and the stored names must match the serial adds. Number 4 is the text file,
    // so it has no thumbnail.
    for (std::uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        CAttachmentHeader ahead, serial;
        const QByteArray a = Stored(n, &ahead);
        const std::uint64_t pos = store->FindAttachment(inTurn, n, &serial, true);
        ASSERT_NE(pos, 0u);
        EXPECT_EQ(a, store->ReadAttachmentData(pos).value_or(QByteArray()));
        EXPECT_EQ(ahead.name, serial.name);
        if (n == 4) {
            EXPECT_TRUE(Thumbnail(n).isNull());
        }
        else EXPECT_EQ(Thumbnail(n).size(), PictureFiles::kSidebarBox);
    }
    EXPECT_EQ(PictureFiles::PictureSize(Stored(1)), std::optional<QSize>(QSize(300, 200)));
    EXPECT_EQ(Stored(2), ReadFileBytes(files[1]));
    EXPECT_EQ(PictureFiles::PictureSize(Stored(3)), std::optional<QSize>(QSize(300, 200)));  // upright
    // After the drop, no files and no subfolders remain in the temporary folder.
    pictures->DropPreparedAhead();
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u',').toStdString();
    EXPECT_TRUE(QDir(PathOf(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    for (const QString& f : files) EXPECT_TRUE(QFileInfo::exists(f));  // the user's files stay

    // Prepared for 300 pixels, attached with 200: the store's setting wins.
    pictures->PrepareAhead(files, true, 300, true);
    // The limit is lowered after preparing. 900 x 600 at 200 gives 200 x 133 (600 * 200 / 900 =
    // 133.3), not the prepared 300 x 200.
    ASSERT_TRUE(store->SetMaxPictureSide(200));
    const CDateKey other = CDateKey::Day(2024, 4, 3);
    ASSERT_TRUE(store->AddAttachment(files[0], other, 1));
    // Dropping right after the add must again leave no files behind.
    pictures->DropPreparedAhead();
    CAttachmentHeader h;
    EXPECT_EQ(PictureFiles::PictureSize(store->ReadAttachmentData(store->FindAttachment(other, 1, &h)).value_or(QByteArray())),
              std::optional<QSize>(QSize(200, 133)));
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(ui.MessageIds().empty());
}
