/*
 * Draws and tracks the drop-down arrow button. Entering and leaving the widget set the hover flag
 * and repaint. A rounded frame is drawn only while the button is enabled and hovered or held down,
 * then a filled downward triangle, grey when disabled.
 */
#include "shell/bars/combobtn.h"

#include <QPainter>
#include <QPainterPath>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

CComboBtn::CComboBtn(QWidget* parent) : QAbstractButton(parent) {
    SetControlId(this, CtrlId::ColourArrow);
    setFocusPolicy(Qt::NoFocus);
}

void CComboBtn::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void CComboBtn::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void CComboBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if ((m_hover || isDown()) && isEnabled()) {
        p.setPen(QColor(0x8a, 0xb4, 0xe0));
        p.setBrush(isDown() ? QColor(0xb8, 0xd2, 0xee) : QColor(0xff, 0xff, 0xff, 200));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    // The triangle is twice w wide and w tall, at least 6 by 3: a 12-pixel-wide button gives w =
    // 4, an 8 by 4 triangle.
    const double w = std::max(3.0, width() / 3.0);
    QPainterPath arrow;
    arrow.moveTo(cx - w, cy - w / 2);
    arrow.lineTo(cx + w, cy - w / 2);
    arrow.lineTo(cx, cy + w / 2);
    arrow.closeSubpath();
    p.fillPath(arrow, isEnabled() ? QColor(0x33, 0x44, 0x55) : QColor(0xa0, 0xa0, 0xa0));
}
