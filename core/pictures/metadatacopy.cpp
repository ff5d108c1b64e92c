/*
 * Copies a picture's metadata with libexiv2. It reads the source and stops with success when the
 * source has no Exif, IPTC or XMP. Otherwise it opens the target, removes the embedded preview
 * from the Exif, sets the Exif pixel dimensions that already exist to the new size, and writes all
 * three blocks to the target. Any libexiv2 or standard exception turns into false.
 * PrepareForThreads initialises the XMP parser only once.
 */
#include "core/pictures/metadatacopy.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace MetadataCopy {

bool CopyPictureMetadata(const QString& source, const QString& target, QSize newSize) {
    try {
        auto from = Exiv2::ImageFactory::open(std::string(QFile::encodeName(source).constData()));
        if (!from.get()) return false;
        from->readMetadata();
        // A source without metadata counts as done, and the target is never opened.
        if (from->exifData().empty() && from->iptcData().empty() && from->xmpData().empty())
            return true;
        auto to = Exiv2::ImageFactory::open(std::string(QFile::encodeName(target).constData()));
        if (!to.get()) return false;
        to->readMetadata();
        Exiv2::ExifData exif = from->exifData();
        if (!exif.empty()) {
            // The embedded preview belongs to the full picture; the dimensions follow the
            // scaled one.
            Exiv2::ExifThumb(exif).erase();
            auto setIfPresent = [&exif](const char* key, long value) {
                auto it = exif.findKey(Exiv2::ExifKey(key));
                // Only tags the source already has are changed; missing dimension tags are not
                // added.
                if (it != exif.end()) it->setValue(std::to_string(value));
            };
            setIfPresent("Exif.Photo.PixelXDimension", newSize.width());
            setIfPresent("Exif.Photo.PixelYDimension", newSize.height());
        }
        to->setExifData(exif);
        to->setIptcData(from->iptcData());
        to->setXmpData(from->xmpData());
        to->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void PrepareForThreads() {
    // A function-local static is initialised once, even under concurrent calls, so initialize runs
    // a single time.
    static const bool done = [] {
        Exiv2::XmpParser::initialize();
        return true;
    }();
    (void)done;
}

}  // namespace MetadataCopy
