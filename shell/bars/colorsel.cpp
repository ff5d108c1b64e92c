/*
 * Shows a popup grid of fixed colours that is deleted when it closes. Cells run row by row through
 * Colours(), kColumns to a row. CellRect and CellAt convert between a cell index and its position.
 * Mouse moves update the hovered cell. A release emits colourPicked for the cell under it and
 * closes the popup, and Escape closes it without a pick.
 */
#include "shell/bars/colorsel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargin = 4;
constexpr int kGap = 2;
}  // namespace

// Cells are at least 8 pixels wide. The width is two 4-pixel margins plus kColumns cells plus a
// 2-pixel gap between each pair of neighbours, and the height is worked out the same way from
// kRows.
CColorSel::CColorSel(int cell, QWidget* parent) : QWidget(parent, Qt::Popup), m_cell(std::max(8, cell)) {
    setObjectName(QStringLiteral("ColorSel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFixedSize(2 * kMargin + kColumns * m_cell + (kColumns - 1) * kGap,
                 2 * kMargin + kRows * m_cell + (kRows - 1) * kGap);
}

const std::vector<QColor>& CColorSel::Colours() {
    static const std::vector<QColor> colours = {
        QColor(0, 0, 0),       QColor(128, 64, 0),    QColor(128, 128, 0),   QColor(0, 64, 0),
        QColor(0, 64, 64),     QColor(0, 0, 128),     QColor(64, 0, 128),    QColor(64, 64, 64),
        QColor(128, 0, 0),     QColor(255, 128, 0),   QColor(128, 128, 64),  QColor(0, 128, 0),
        QColor(0, 128, 128),   QColor(0, 0, 255),     QColor(96, 96, 160),   QColor(128, 128, 128),
        QColor(255, 0, 0),     QColor(255, 160, 64),  QColor(160, 200, 0),   QColor(64, 160, 96),
        QColor(64, 200, 200),  QColor(64, 128, 255),  QColor(128, 0, 128),   QColor(160, 160, 160),
        QColor(255, 0, 255),   QColor(255, 200, 0),   QColor(255, 255, 0),   QColor(0, 255, 0),
        QColor(0, 255, 255),   QColor(0, 200, 255),  QColor(160, 64, 96),   QColor(192, 192, 192),
        QColor(255, 160, 200), QColor(255, 220, 160), QColor(255, 255, 160), QColor(200, 255, 200),
        QColor(200, 255, 255), QColor(160, 200, 255), QColor(220, 180, 255), QColor(255, 255, 255)};
    return colours;
}

QRect CColorSel::CellRect(int index) const {
    // Row-major: with a 12-pixel cell, column 3 of row 1 starts at (4 + 3 × 14, 4 + 14) = (46,
    // 18).
    const int column = index % kColumns;
    const int row = index / kColumns;
    return QRect(kMargin + column * (m_cell + kGap), kMargin + row * (m_cell + kGap), m_cell, m_cell);
}

// A linear scan over all cells; margins and gaps belong to no cell and give -1.
int CColorSel::CellAt(const QPoint& point) const {
    for (int i = 0; i < int(Colours().size()); ++i)
        if (CellRect(i).contains(point)) return i;
    return -1;
}

void CColorSel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf8, 0xf8, 0xf8));
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int i = 0; i < int(Colours().size()); ++i) {
        const QRect cell = CellRect(i);
        p.fillRect(cell, Colours()[std::size_t(i)]);
        // The hovered cell gets a blue outline and a second rectangle one pixel further out,
        // making the outline two pixels thick.
        p.setPen(i == m_hover ? QColor(0x20, 0x60, 0xc0) : QColor(0xa0, 0xa0, 0xa0));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        if (i == m_hover) p.drawRect(cell.adjusted(-1, -1, 0, 0));
    }
}

void CColorSel::mouseMoveEvent(QMouseEvent* event) {
    // Becomes -1 over a margin or gap, which clears the highlight.
    const int cell = CellAt(event->position().toPoint());
    if (cell != m_hover) {
        m_hover = cell;
        update();
    }
}

void CColorSel::mouseReleaseEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    // A release outside every cell closes the popup without a pick.
    if (cell >= 0) emit colourPicked(Colours()[std::size_t(cell)]);
    // With WA_DeleteOnClose, closing also deletes the popup, so nothing may use it afterwards.
    close();
}

void CColorSel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Keys other than Escape take the usual QWidget path.
    QWidget::keyPressEvent(event);
}
