/*
 * Paints the client area behind the subwindows: a light band across the top with a one-pixel grey
 * line inside it, then a background colour set by SetBackColor. SetScale changes the band's height
 * with the dpi, and both setters only repaint the viewport.
 */
#include "shell/frame/mdiclient.h"

#include <QPainter>
#include <QPaintEvent>

#include "core/settings/appsettings.h"

namespace {
const QColor kBandColor(240, 240, 255);
const QColor kLineColor(128, 128, 128);

// Reads a 0x00BBGGRR value with red in the low byte: 0x123456 gives red 0x56, green 0x34, blue
// 0x12.
QColor FromColorRef(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

CMDIClient::CMDIClient(QWidget* parent) : QMdiArea(parent), m_back(FromColorRef(0xFFFFF5)) {
    setObjectName(QStringLiteral("MDIClient"));
    setViewMode(QMdiArea::SubWindowView);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CMDIClient::SetScale(int dpi) {
    m_dpi = dpi;
    viewport()->update();
}

void CMDIClient::SetBackColor(int colorRef) {
    m_back = FromColorRef(colorRef);
    viewport()->update();
}

int CMDIClient::BandHeight() const { return CAppSettings::Scaled(kTabStripHeight, m_dpi) + 3; }

void CMDIClient::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect all = viewport()->rect();
    const int tabStrip = CAppSettings::Scaled(kTabStripHeight, m_dpi);
    const int band = BandHeight();
    painter.fillRect(QRect(0, 0, all.width(), band), kBandColor);
    painter.fillRect(QRect(0, tabStrip + 1, all.width(), 1), kLineColor);
    // std::max keeps the fill height at zero when the viewport is shorter than the band.
    painter.fillRect(QRect(0, band, all.width(), std::max(0, all.height() - band)), m_back);
    event->accept();
}
