// CColorSel: the colour picker the format bar's drop-down arrow opens, a small pop-up bar of
// colour cells (eight columns, five rows). A click on a cell picks its colour (colourPicked)
// and closes the picker; Escape or a click elsewhere closes it without a colour.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

class CColorSel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;

    // `cell` is the side of a cell in pixels (scaled by the caller).
    explicit CColorSel(int cell, QWidget* parent = nullptr);

    static const std::vector<QColor>& Colours();
    // The cell rectangle of colour i.
    QRect CellRect(int index) const;

signals:
    void colourPicked(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int CellAt(const QPoint& point) const;

    int m_cell;
    int m_hover = -1;
};
