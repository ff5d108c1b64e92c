// PictureNames: which attachments are pictures, told by their file names alone.
//
// The sidebar, the attachment pane and the picture viewer treat an attachment as a picture
// when its name ends in one of the picture extensions the program reads (".bmp", ".dib",
// ".jpg", ".jpeg", ".webp", ".gif", ".png", ".tif", ".tiff", ".ico"), compared without
// regard to case. The file's bytes are never looked at, so the answer costs nothing and
// never fails; a name without an extension is not a picture.
#pragma once

#include <QString>

namespace PictureNames {

bool IsAttachmentPicture(const QString& fileName);

}  // namespace PictureNames
