/*
 * Tells a picture by matching the end of the name against a fixed list of extensions without
 * regard to case, returning true at the first match.
 */
#include "core/store/picturenames.h"

#include <array>

namespace PictureNames {

bool IsAttachmentPicture(const QString& fileName) {
    static constexpr std::array<QLatin1StringView, 10> kExtensions = {
        QLatin1StringView(".bmp"),  QLatin1StringView(".dib"),  QLatin1StringView(".jpg"),
        QLatin1StringView(".jpeg"), QLatin1StringView(".webp"), QLatin1StringView(".gif"),
        QLatin1StringView(".png"),  QLatin1StringView(".tif"),  QLatin1StringView(".tiff"),
        QLatin1StringView(".ico")};
    for (QLatin1StringView extension : kExtensions) {
        // Each suffix includes its dot, so "photo.PNG" matches but "photopng" does not.
        if (fileName.endsWith(extension, Qt::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace PictureNames
