// Attachments on the clipboard: the files as desktop file managers take them, and the
// program's own format read back, refused when it is cut short or names nothing.
#include "shell/common/attachmentclipboard.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <QtEndian>
#include <memory>

namespace {

// Packs each value as four little-endian bytes in order, so Ints({2024, 1}) is 8 bytes: E8 07 00
// 00 then 01 00 00 00.
QByteArray Ints(std::initializer_list<std::int32_t> values) {
    QByteArray bytes;
    for (std::int32_t v : values) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    return bytes;
}

TEST(AttachmentClipboard, OffersFilesAndNamesTheAttachments) {
    // Day 2024-01-05 with attachments 3 and 12.
    const CAttachmentClipboard::SCopied copied{CDateKey::Day(2024, 1, 5), {3, 12}};
    const std::unique_ptr<QMimeData> data(
        CAttachmentClipboard::MakeData({QStringLiteral("/tmp/x/a b.txt"), QStringLiteral("/tmp/x/写真.jpg")}, copied));
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[0].toLocalFile(), QStringLiteral("/tmp/x/a b.txt"));
    EXPECT_EQ(data->urls()[1].toLocalFile(), QStringLiteral("/tmp/x/写真.jpg"));
    // The GNOME list is "copy", then one URL per line with no newline after the last; the space in
    // "a b.txt" goes out as %20.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/x/a%20b.txt\n") + QUrl::fromLocalFile(QStringLiteral("/tmp/x/写真.jpg")).toEncoded());
    // The own format is the year, month and day, then each attachment number, so two numbers give
    // five integers (20 bytes).
    EXPECT_EQ(data->data(CAttachmentClipboard::OwnFormat()), Ints({2024, 1, 5, 3, 12}));
    EXPECT_EQ(CAttachmentClipboard::ReadCopied(data.get()), copied);

    // Without the own part only the files are offered.
    const std::unique_ptr<QMimeData> files(CAttachmentClipboard::MakeData({QStringLiteral("/tmp/a")}, std::nullopt));
    EXPECT_FALSE(files->hasFormat(CAttachmentClipboard::OwnFormat()));
    EXPECT_FALSE(CAttachmentClipboard::ReadCopied(files.get()).has_value());
}

// Month 0 with day 0 names a year note, and day 0 alone names a month note; a record needs at
// least one number, every number above 0, a month up to 12, and no partly cut integer (15 bytes
// fails).
TEST(AttachmentClipboard, ReadsOnlyWholeSoundData) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"month note, one number", Ints({2024, 2, 0, 7}), true},
        {"year note", Ints({1999, 0, 0, 1}), true},
        {"no number", Ints({2024, 1, 5}), false},
        {"cut inside a number", Ints({2024, 1, 5, 3}).left(15), false},
        {"number 0", Ints({2024, 1, 5, 0}), false},
        {"negative number", Ints({2024, 1, 5, -2}), false},
        {"month 13", Ints({2024, 13, 5, 1}), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh QMimeData per case holds only the own format, with no URLs.
        QMimeData data;
        data.setData(CAttachmentClipboard::OwnFormat(), c.bytes);
        EXPECT_EQ(CAttachmentClipboard::ReadCopied(&data).has_value(), c.valid);
    }
    // Null mime data reads as nothing.
    EXPECT_FALSE(CAttachmentClipboard::ReadCopied(nullptr).has_value());
}

}  // namespace
