// CDibImage: one decoded picture as the pane and the viewer show it.
//
// It keeps a copy of the encoded file bytes (the caller may drop its own), the stored
// rotation (0-3 quarter turns clockwise), the upright width and height (the file's own
// orientation tag applied, then the rotation) and the pane thumbnail. The full picture is
// decoded from the bytes only when it is drawn, and kept for further drawing until the
// rotation changes. Setting fails (false, the image stays empty) for a name CanShowPicture
// refuses and for bytes that do not decode within the picture limits.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/pictures/picturefiles.h"

class QPainter;

class CDibImage {
public:
    [[nodiscard]] bool SetPicture(const QByteArray& bytes, const QString& name, int rotation = 0,
                                  QSize paneBox = PictureFiles::kPaneBox);
    bool IsEmpty() const { return m_bytes.isEmpty(); }

    int Rotation() const { return m_rotation; }
    // Sets the rotation (taken modulo 4) and makes the pane thumbnail again.
    [[nodiscard]] bool SetRotation(int rotation);

    int Width() const { return m_size.width(); }
    int Height() const { return m_size.height(); }
    QSize Size() const { return m_size; }
    const QByteArray& Bytes() const { return m_bytes; }
    const QString& Name() const { return m_name; }

    // The pane thumbnail: covers the pane box in both directions.
    const QImage& Thumbnail() const { return m_thumbnail; }
    // The part of the thumbnail the pane shows: the middle, `box` large.
    QRect ThumbnailSource(QSize box) const;

    // The full upright picture (decoded on first use).
    const QImage& Picture() const;

    // Fills `target` white and draws the picture (or its `source` part, in upright picture
    // coordinates) scaled into it.
    void Draw(QPainter& painter, const QRect& target, const QRectF& source = QRectF()) const;

private:
    QByteArray m_bytes;
    QString m_name;
    int m_rotation = 0;
    QSize m_size;
    QSize m_paneBox = PictureFiles::kPaneBox;
    QImage m_thumbnail;
    mutable QImage m_picture;
};
