/*
 * Paints a command button itself: a frame and fill only when sunken or hovered while enabled, then
 * the icon centred. The icon is shifted one pixel when sunken and faded when disabled. Hover comes
 * from enter and leave events, and SetState counts each real change of the enabled or pressed
 * state.
 */
#include "shell/bars/cmdbtn.h"

#include <QEnterEvent>
#include <QPainter>

#include "shell/common/dialogcontrols.h"

CCmdBtn::CCmdBtn(int command, QWidget* parent) : QAbstractButton(parent), m_command(command) {
    SetControlId(this, command);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
}

void CCmdBtn::SetIcon(const QPixmap& icon) {
    m_icon = icon;
    update();
}

bool CCmdBtn::SetState(bool enabled, bool pressed) {
    // Setting the same two states again is a no-op, so the refresh can call this for every button.
    if (enabled == isEnabled() && pressed == m_pressed) return false;
    m_pressed = pressed;
    setEnabled(enabled);
    // A button re-enabled under a mouse that has not moved shows no highlight until the mouse
    // enters again.
    if (!enabled) m_hover = false;
    ++m_stateRepaints;
    update();
    return true;
}

QSize CCmdBtn::sizeHint() const { return m_icon.size() + QSize(8, 8); }

void CCmdBtn::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void CCmdBtn::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void CCmdBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset keeps the antialiased one-pixel frame inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Sunken covers both a toggled-on command and a button held down with the mouse.
    const bool sunken = m_pressed || isDown();
    if (sunken) {
        p.setPen(QColor(0x6a, 0x8c, 0xb4));
        p.setBrush(QColor(0xb8, 0xd2, 0xee, 220));
        p.drawRoundedRect(frame, 3, 3);
    } else if (m_hover && isEnabled()) {
        p.setPen(QColor(0x8a, 0xb4, 0xe0));
        p.setBrush(QColor(0xff, 0xff, 0xff, 200));
        p.drawRoundedRect(frame, 3, 3);
    }
    if (m_icon.isNull()) return;
    // Centred in the button: a 24-pixel icon in a 32-pixel button sits at (4,4).
    QPointF at((width() - m_icon.width()) / 2.0, (height() - m_icon.height()) / 2.0);
    if (sunken) at += QPointF(1, 1);
    if (!isEnabled()) p.setOpacity(0.3);
    p.drawPixmap(at, m_icon);
}
