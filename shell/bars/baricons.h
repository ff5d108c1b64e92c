// CBarIcons: the icons of the command bar's and the format bar's buttons, drawn by the
// program itself for each screen-density class.
//
// There are seven density classes, chosen from the screen's dots per inch: up to 96, 120,
// 144, 168, 192 and 216, and above 216. An icon is drawn for a command number at the size of
// its class; a command without an icon of its own gets an empty picture. Drawing never fails.
#pragma once

#include <QColor>
#include <QPixmap>

class CBarIcons {
public:
    static constexpr int kDensityClasses = 7;

    // 0 (up to 96 dpi) … 6 (above 216 dpi).
    static int DensityClass(int dpi);
    // Side in pixels of a command bar icon of the class (24 at 96 dpi).
    static int IconSize(int densityClass);
    // Side in pixels of a format bar icon of the class (16 at 96 dpi).
    static int SmallIconSize(int densityClass);

    // The icon of `command` at `side` pixels; the text colour button shows `colour` under
    // its letter.
    static QPixmap Icon(int command, int side, const QColor& colour = QColor());
};
