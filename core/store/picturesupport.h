// What the store needs from picture handling when a file is attached.
//
// The store stays free of image code: a picture implementation (QImage based, in
// pictures/) is handed to the store and decides which files are pictures, may convert or
// shrink a picture before it is stored, and makes the thumbnail bitmap. Without one,
// every file is stored as it is and no thumbnail is made.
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
