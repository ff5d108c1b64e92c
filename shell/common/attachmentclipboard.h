// CAttachmentClipboard: attachments handed to other programs and to other entries as files.
//
// Copying attachments (the day list's copy item, dragging rows out of the attachment
// manager) first writes each attachment into the program's private temporary folder (the
// caller does that, so the files are listed for the clean-up at exit); the data made here then
// offers those files the way desktop file managers take them ("text/uri-list" and GNOME's
// "x-special/gnome-copied-files" copy list), and names the attachments themselves in the
// program's own format, so that a paste into another entry of this program copies the
// records instead of attaching the extracted files again. The own format is the entry's
// year, month and day and the numbers of its attachments, 32-bit signed little-endian.
//
// Contract on failure: reading data that does not hold the own format, or holds it cut
// short, gives nothing; nothing is shown.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/store/datekey.h"

class QMimeData;

class CAttachmentClipboard {
public:
    // The MIME type of the program's own format.
    static QString OwnFormat();

    // The attachments of one entry, as copied.
    struct SCopied {
        CDateKey key;
        std::vector<std::uint32_t> numbers;
        friend bool operator==(const SCopied&, const SCopied&) = default;
    };

    // New data offering `files` (paths of the extracted attachments, in order) as files and,
    // when given, `copied` in the own format. The caller owns the data (or hands it to the
    // clipboard or a drag).
    static QMimeData* MakeData(const QStringList& files, const std::optional<SCopied>& copied);
    // The attachments named by `data` in the own format.
    static std::optional<SCopied> ReadCopied(const QMimeData* data);
};
