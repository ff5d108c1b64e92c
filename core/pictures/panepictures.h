// PanePictures: the pictures of one entry's attachments, made for the picture pane in one pass.
//
// Opening an entry reads each picture attachment from the store once and decodes it at
// reduced size into a CDibImage (upright size and pane thumbnail). The calling thread only
// reads the enciphered records (the store's file is not shared between threads); worker
// threads decipher, inflate and decode them meanwhile, fed through a short queue so that only
// a few records wait in memory. Results come back in the order of the headers given.
//
// Contract on failure: an attachment that cannot be read or decoded gets no picture; a record
// that does not read back whole is read once more through the store, which shows its message.
// `sizeKnown` tells a picture whose size reads but which could not be decoded (memory) from
// bytes that are no picture.
#pragma once

#include <QSize>
#include <memory>
#include <vector>

#include "core/pictures/dibimage.h"
#include "core/store/attachmentheader.h"
#include "core/store/datekey.h"

class CDiaryStore;

namespace PanePictures {

struct SPanePicture {
    std::unique_ptr<CDibImage> picture;  // nullptr: a file, or a picture that did not decode
    bool sizeKnown = false;              // no picture, but its size could be read
};

// One result per header, in the same order. `threads` 0: one worker per core, at most as many
// as there are pictures; 1 decodes on the calling thread.
std::vector<SPanePicture> Load(const CDiaryStore& store, const CDateKey& key,
                               const std::vector<CAttachmentHeader>& headers, QSize box,
                               unsigned threads = 0);

}  // namespace PanePictures
