// CPicViewerWnd: the picture viewer, one borderless window owned by the main frame.
//
// It shows one stored picture (year, month, day, attachment number) large, in a zoom mode:
// "h4" 0.25, "h2" 0.5, "h3_4" 0.75, "1x", "1_5x", "2x", "3x", "4x", or "desktop" (fitted to
// the work area). It opens in "desktop" with ETC/PIC_ALWAYS_MAXDISP = 1, else in "1x" no
// larger than the work area, centred on the picture. The wheel steps through the scales,
// a double click toggles "desktop" and "1x", dragging pans, Left and Right step to the
// previous and next picture of the day (the neighbour query), a single click, any other key
// or losing the focus closes it (not within 500 milliseconds of opening). Its context menu
// zooms, rotates (through the rotate seam, which turns the stored picture) and copies. Where
// the picture is smaller than the window the rest is transparent. Opened while a modal dialog
// is up (the attachment manager), it is modal itself so that it takes input above it.
//
// Contract on failure: a picture that cannot be loaded leaves the viewer as it was (closed,
// or on its previous picture).
#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/pictures/dibimage.h"

class CPicViewerWnd : public QWidget {
    Q_OBJECT
public:
    explicit CPicViewerWnd(QWidget* owner);
    ~CPicViewerWnd() override;

    // The zoom modes, smallest first, and their scales ("desktop" has none of its own).
    static double ScaleOfMode(const QString& mode);
    // The fitted size of a picture in a work area (each side less 2 pixels).
    static QSize FittedSize(QSize picture, QSize workArea);
    // The mode the wheel goes to from `scale`: one step up or down the table; nothing when
    // there is none (above 4; below 0.25 "desktop" only when the fitted scale is smaller).
    static std::optional<QString> WheelMode(double scale, bool up, double fittedScale);

    // Shows a picture; the viewer keeps it.
    void Open(int year, int month, int day, std::uint32_t number, std::unique_ptr<CDibImage> picture,
              bool alwaysFitted);
    bool IsOpen() const { return isVisible(); }
    void ClosePicture();

    QString Mode() const { return m_mode; }
    double Scale() const;
    QPointF Offset() const { return m_offset; }
    std::uint32_t Number() const { return m_number; }
    const CDibImage* Picture() const { return m_picture.get(); }
    void SetMode(const QString& mode);
    // A command of the context menu (zoom, rotations, copy).
    bool RunCommand(int command);
    // Left (false) or Right (true).
    void Step(bool next);
    // The work area the viewer fits into (the screen's by default).
    std::function<QRect()> workArea;

    // Seams to the rest of the program.
    std::function<std::optional<std::uint32_t>(int y, int m, int d, std::uint32_t n, bool next)> neighbour;
    std::function<std::unique_ptr<CDibImage>(int y, int m, int d, std::uint32_t n)> loadPicture;
    std::function<void(int y, int m, int d, std::uint32_t n, int turns)> rotatePicture;
    std::function<void(int y, int m, int d, std::uint32_t n)> copyPicture;
    // The guard against the click that opened the viewer (milliseconds).
    int openGuardMs = 500;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect WorkArea() const;
    double FittedScale() const;
    void Place(QSize size);
    void ClampOffsets();
    bool WithinGuard() const;

    std::unique_ptr<CDibImage> m_picture;
    int m_year = 0, m_month = 0, m_day = 0;
    std::uint32_t m_number = 0;
    QString m_mode = QStringLiteral("1x");
    QPointF m_offset;
    QPoint m_dragStart;
    bool m_pressed = false;
    bool m_doubleClicked = false;  // the release that ends a double click closes nothing
    bool m_panning = false;
    bool m_alwaysFitted = false;
    QElapsedTimer m_opened;
    QTimer m_closeTimer;
};
