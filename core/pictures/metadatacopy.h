// MetadataCopy: copies the metadata of one picture file to another with libexiv2.
//
// Qt's picture writers drop a file's metadata (camera, date, orientation); after a picture
// is scaled, this copies the source's Exif, IPTC and XMP data to the scaled file and sets the
// Exif pixel dimensions to the new size. Failure (a format libexiv2 cannot write, an
// unreadable file) is reported as false and leaves the target as it was written.
#pragma once

#include <QSize>
#include <QString>

namespace MetadataCopy {

[[nodiscard]] bool CopyPictureMetadata(const QString& source, const QString& target, QSize newSize);

// Sets libexiv2 up for use from several threads at once (its XMP parser); call on one thread
// before copies run in parallel. Calling it again does nothing.
void PrepareForThreads();

}  // namespace MetadataCopy
