// CBarScheme: the background colour schemes of the command bar and the sidebar, chosen by
// the STYLE/COLOR setting, and the painting of the command bar's diagonal bands.
//
// One table serves every bar that follows the setting, so the display settings change them
// all alike. Values outside the table choose the blue scheme. Painting never fails.
#pragma once

#include <QColor>

class QPainter;
class QRect;

class CBarScheme {
public:
    // The scheme for a STYLE/COLOR value: 0 yellow, 1 blue, 2 grey, 3 white, others blue.
    static CBarScheme ForStyle(int styleColor);

    QColor Base() const { return m_base; }
    // Opacity (0..255) of the white in the middle of each band.
    int BandOpacity() const { return m_bandOpacity; }

    // Paints the command bar's background into `area`: the base colour, the slanted bands
    // every 300 pixels fading out at both sides, and a 2-pixel strip of the base colour at
    // the right edge. The lengths are pixels and are not scaled.
    void PaintBands(QPainter& painter, const QRect& area) const;

private:
    CBarScheme(QColor base, int bandOpacity) : m_base(base), m_bandOpacity(bandOpacity) {}

    QColor m_base;
    int m_bandOpacity;
};
