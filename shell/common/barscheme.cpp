/*
 * Paints a bar background: a base colour chosen by style number, overlaid with slanted white bands
 * whose strength the style also sets.
 */
#include "shell/common/barscheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

CBarScheme CBarScheme::ForStyle(int styleColor) {
    switch (styleColor) {
    // Styles 0, 2 and 3 have their own base and band opacity; any other value takes the last one.
    case 0: return CBarScheme(QColor::fromRgba(0xFFFFFFE6u), 120);
    case 2: return CBarScheme(QColor::fromRgba(0xFFD7D7D7u), 80);
    case 3: return CBarScheme(QColor::fromRgba(0xFFF5F5F5u), 130);
    default: return CBarScheme(QColor::fromRgba(0xFFEBF5FFu), 130);
    }
}

void CBarScheme::PaintBands(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, m_base);
    const int left = area.left();
    const int top = area.top();
    const int height = area.height();
    // Bands repeat every 300 pixels from -150 to 150 past the width, so partial bands cover both
    // ends. Each band is 200 wide, with its bottom edge shifted 70 left.
    for (int x = -150; x < area.width() + 150; x += 300) {
        QPainterPath band;
        band.moveTo(left + x, top);
        band.lineTo(left + x + 200, top);
        band.lineTo(left + x + 130, top + height);
        band.lineTo(left + x - 70, top + height);
        band.closeSubpath();
        QLinearGradient gradient(left + x - 70, 0, left + x + 200, 0);
        const auto white = [this](double factor) {
            QColor c(255, 255, 255);
            // Alpha is the style's opacity times the stop's factor: 130 at a 0.8 stop gives 104.
            c.setAlpha(static_cast<int>(m_bandOpacity * factor));
            return c;
        };
        gradient.setColorAt(0.0, white(0.0));
        gradient.setColorAt(0.25, white(0.8));
        gradient.setColorAt(0.5, white(1.0));
        gradient.setColorAt(0.75, white(0.8));
        gradient.setColorAt(1.0, white(0.0));
        painter.fillPath(band, gradient);
    }
    // The two rightmost columns are painted over in the base colour, leaving that edge without
    // bands.
    painter.fillRect(QRect(area.right() - 1, top, 2, height), m_base);
    painter.restore();
}
