// CPictureSupport: the picture interface the core calls to treat pictures and make
// thumbnails.
//
// The store stays free of image code: an implementation handed to it with
// CDiaryStore::SetPictureSupport decides which files are pictures, may convert or shrink a
// picture before it is attached, and makes the thumbnail bitmap; the migration of old data
// uses the same interface for the thumbnails of migrated pictures. The program has no
// implementation yet (the picture work adds one, on QImage, in a target of its own that
// links Qt Gui). Without one every file is stored as it is and no thumbnail is made.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class CPictureSupport {
public:
    virtual ~CPictureSupport() = default;

    virtual bool IsPicture(const QString& fileName) const = 0;

    // Prepares `path` for storing: converts or scales it when needed. Returns the path of
    // the file to store (the same path when nothing changed); sets `temporary` when that
    // file is a temporary copy the caller deletes after attaching. Nothing when the
    // picture cannot be loaded (the implementation has shown its message).
    virtual std::optional<QString> Prepare(const QString& path, bool shrink, std::uint32_t maxSide,
                                           bool copy, bool& temporary) = 0;

    // The thumbnail of a picture as the bytes of a BMP file; nothing when it cannot be made.
    virtual std::optional<QByteArray> MakeThumbnail(const QByteArray& pictureBytes) = 0;
};
