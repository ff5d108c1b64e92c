// The pane's pictures of one entry made in one pass, on a real store: every kind of
// attachment in its place, upright sizes with the file's orientation tag and the stored
// rotation, and the same result on one thread and on several.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/pictures/panepictures.h"
#include "core/pictures/picturefiles.h"
#include "tests/support/picturemaker.h"
#include "tests/support/storefixture.h"

namespace {

class PanePicturesTest : public StoreFixture {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = PathOf(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    const CDateKey day = CDateKey::Day(2024, 4, 1);
};

}  // namespace

TEST_F(PanePicturesTest, EachAttachmentGetsItsPictureInOrderOnAnyNumberOfThreads) {
    auto store = NewStore();
    // No picture support: every file is stored as it is, the broken one included.
    const QString tagged = Write(QStringLiteral("tagged.jpg"),
                                 PictureMaker::Encode(PictureMaker::Photo(400, 200, 3), "jpeg", 90));
    ASSERT_TRUE(PictureMaker::WriteExif(tagged, 6, QString()));  // shown turned: 200 x 400
    struct SFile {
        QString name;
        QByteArray bytes;
        int rotation;
        QSize upright;  // invalid: no picture
        bool sizeKnown;
    };
    QFile taggedFile(tagged);
    ASSERT_TRUE(taggedFile.open(QIODevice::ReadOnly));
    const QByteArray taggedBytes = taggedFile.readAll();
    QByteArray truncated = PictureMaker::Encode(PictureMaker::Photo(300, 300, 4), "png");
    truncated.truncate(300);  // the header (and so the size) reads, the pixels do not
    const std::vector<SFile> files = {
        {QStringLiteral("photo.jpg"), PictureMaker::Encode(PictureMaker::Photo(640, 480, 1), "jpeg", 85), 0, {640, 480}, false},
        {QStringLiteral("memo.txt"), "words", 0, {}, false},
        {QStringLiteral("tagged.jpg"), taggedBytes, 0, {200, 400}, false},
        {QStringLiteral("turned.png"), PictureMaker::Encode(PictureMaker::Bands(90, 30, {Qt::red, Qt::blue}), "png"), 1, {30, 90}, false},
        {QStringLiteral("broken.jpg"), QByteArray(500, 'x'), 0, {}, false},
        {QStringLiteral("cut.png"), truncated, 0, {}, true},
        {QStringLiteral("noext"), "x", 0, {}, false},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::uint32_t number = std::uint32_t(i + 1);
        ASSERT_TRUE(store->AddAttachment(Write(files[i].name, files[i].bytes), day, number)) << i;
        if (files[i].rotation) {
            ASSERT_TRUE(store->SetAttachmentRotation(day, number, std::uint8_t(files[i].rotation)));
        }
    }
    std::vector<CAttachmentHeader> headers = store->ListAttachments(day);
    std::sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    ASSERT_EQ(headers.size(), files.size());

    std::vector<QImage> firstThumbnails;
    for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(threads);
        const auto loaded = PanePictures::Load(*store, day, headers, PictureFiles::kPaneBox, threads);
        ASSERT_EQ(loaded.size(), files.size());
        std::vector<QImage> thumbnails;
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].name.toStdString());
            const auto& p = loaded[i];
            if (!files[i].upright.isValid()) {
                EXPECT_EQ(p.picture, nullptr);
                EXPECT_EQ(p.sizeKnown, files[i].sizeKnown);
                thumbnails.emplace_back();
                continue;
            }
            ASSERT_NE(p.picture, nullptr);
            EXPECT_EQ(p.picture->Size(), files[i].upright);
            EXPECT_EQ(p.picture->Rotation(), files[i].rotation);
            EXPECT_EQ(p.picture->Name(), files[i].name);
            // The thumbnail covers the box and keeps the upright shape.
            const QSize t = p.picture->Thumbnail().size();
            EXPECT_GE(t.width(), PictureFiles::kPaneBox.width());
            EXPECT_GE(t.height(), PictureFiles::kPaneBox.height());
            EXPECT_EQ(t.width() > t.height(), files[i].upright.width() > files[i].upright.height());
            thumbnails.push_back(p.picture->Thumbnail());
        }
        if (firstThumbnails.empty()) firstThumbnails = thumbnails;
        else EXPECT_EQ(thumbnails, firstThumbnails);
    }
    // A closed store gives empty results, one per header.
    store->CloseStore();
    const auto closed = PanePictures::Load(*store, day, headers, PictureFiles::kPaneBox);
    ASSERT_EQ(closed.size(), files.size());
    for (const auto& p : closed) EXPECT_EQ(p.picture, nullptr);
}
