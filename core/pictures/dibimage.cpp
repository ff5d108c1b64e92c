/*
 * Holds one picture's encoded bytes and its pane thumbnail, and decodes the full picture only when
 * it is needed. SetPicture first clears the object and checks the name. It then makes the
 * thumbnail with one reduced-size decode that also gives the upright size, and keeps the bytes
 * only if that worked. SetRotation makes the thumbnail again and drops the cached full picture.
 * Picture decodes and caches that full picture on first use, and Draw paints through Picture.
 */
#include "core/pictures/dibimage.h"

#include <QPainter>

bool CDibImage::SetPicture(const QByteArray& bytes, const QString& name, int rotation,
                           QSize paneBox) {
    *this = CDibImage();
    if (!PictureFiles::CanShowPicture(name)) return false;
    // Negative turns wrap round, e.g. rotation -1 gives (-1 + 4) % 4 = 3, and 5 gives 1.
    const int turns = ((rotation % 4) + 4) % 4;
    // One decode at reduced size gives both the upright size and the thumbnail.
    QSize size;
    QImage thumbnail = PictureFiles::MakePaneThumbnail(bytes, turns, paneBox, &size);
    if (thumbnail.isNull() || !size.isValid()) return false;
    m_bytes = bytes;
    m_name = name;
    m_rotation = turns;
    m_size = size;
    m_paneBox = paneBox;
    m_thumbnail = std::move(thumbnail);
    return true;
}

bool CDibImage::SetRotation(int rotation) {
    if (IsEmpty()) return false;
    const int turns = ((rotation % 4) + 4) % 4;
    if (turns == m_rotation) return true;
    QImage thumbnail = PictureFiles::MakePaneThumbnail(m_bytes, turns, m_paneBox);
    if (thumbnail.isNull()) return false;
    // An odd difference in quarter turns swaps width and height: 0 to 1 swaps them, while 1 to 3
    // (a difference of 2) keeps them.
    if ((turns - m_rotation) % 2) m_size.transpose();
    // The cached full picture has the old rotation, so it is dropped; Picture decodes it again
    // with the new turns.
    if (!m_picture.isNull()) m_picture = QImage();
    m_rotation = turns;
    m_thumbnail = std::move(thumbnail);
    return true;
}

QRect CDibImage::ThumbnailSource(QSize box) const {
    const QSize t = m_thumbnail.size();
    const int w = std::min(box.width(), t.width());
    const int h = std::min(box.height(), t.height());
    // Takes the middle of the thumbnail. For a 200x150 thumbnail and a 100x100 box this gives
    // QRect(50, 25, 100, 100); a box larger than the thumbnail is clipped to it.
    return QRect((t.width() - w) / 2, (t.height() - h) / 2, w, h);
}

const QImage& CDibImage::Picture() const {
    // m_picture is mutable so that this const method can cache the decode; an empty image never
    // decodes.
    if (m_picture.isNull() && !IsEmpty()) m_picture = PictureFiles::DecodePicture(m_bytes, m_rotation);
    return m_picture;
}

void CDibImage::Draw(QPainter& painter, const QRect& target, const QRectF& source) const {
    painter.fillRect(target, Qt::white);
    const QImage& picture = Picture();
    if (picture.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An invalid `source` means the whole picture.
    painter.drawImage(QRectF(target), picture, source.isValid() ? source : QRectF(picture.rect()));
    painter.restore();
}
