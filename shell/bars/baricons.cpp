/*
 * Draws the bar icons with QPainter shapes and text, not loaded images, and maps a screen's dots
 * per inch to one of kDensityClasses size classes. Icon makes a transparent square pixmap and
 * scales the painter so a 24-unit grid fills it. Draw then picks the shapes by command id, and
 * unknown ids leave the pixmap transparent. DensityClass, IconSize and SmallIconSize share the two
 * tables below: the class index picks the dpi an icon is drawn for, and the side scales 24 or 16
 * pixels from 96 dpi.
 */
#include "shell/bars/baricons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/resources/commandids.h"

namespace {

// Upper dots per inch of each class; the last class is open above.
constexpr std::array<int, CBarIcons::kDensityClasses - 1> kClassLimits = {96, 120, 144, 168, 192, 216};
// Dots per inch an icon of each class is drawn for.
constexpr std::array<int, CBarIcons::kDensityClasses> kClassDpi = {96, 120, 144, 168, 192, 216, 240};

// kInk is the default pen of every icon, kAccent the pen of arrows and marks, kPaper the fill of
// the page shapes.
const QColor kInk(0x33, 0x44, 0x55);
const QColor kAccent(0x2a, 0x7a, 0xd5);
const QColor kPaper(0xfc, 0xfc, 0xfc);

// Icons are drawn on a 24 × 24 grid scaled to the pixmap.
void Page(QPainter& p, QRectF r) {
    // Fills with paper and outlines with the current pen, so a later page covers an earlier one
    // where they overlap, as in the copy icon.
    p.setBrush(kPaper);
    p.drawRect(r);
}

// Draws the shaft, then a filled head at `to`: u is the unit direction and n its normal, so the
// head's base sits 4 units back and spans 3 units each side. From (12,20) to (22,20): u is (1,0),
// n is (0,1) and the base corners are (18,23) and (18,17). A zero-length arrow gets only its line.
void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0) return;
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - u * 4 + n * 3);
    head.lineTo(to - u * 4 - n * 3);
    head.closeSubpath();
    // Filled in the pen colour so the head matches whatever colour the shaft was drawn in.
    p.fillPath(head, p.pen().color());
}

// The handle runs diagonally down to the right from 0.7 to 1.9 radii out: for centre (10,10) and
// radius 5.5 it goes from (13.85,13.85) to (20.45,20.45).
void Magnifier(QPainter& p, QPointF centre, double radius) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.9, radius * 1.9));
}

// s mirrors every x about 12. For undo (s = 1) the curve starts at (20,18) and ends at (6,10),
// with its head at (3,6), (4,13), (10,9). Redo gets (4,18) to (18,10) and a head at (21,6),
// (20,13), (14,9).
void CurvedArrow(QPainter& p, bool left) {
    QPainterPath path;
    const double s = left ? 1 : -1;
    const double cx = 12;
    path.moveTo(cx + s * 8, 18);
    path.cubicTo(cx + s * 9, 8, cx - s * 2, 5, cx - s * 6, 10);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPainterPath head;
    head.moveTo(cx - s * 9, 6);
    head.lineTo(cx - s * 8, 13);
    head.lineTo(cx - s * 2, 9);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

// The letter is centred in the top 22 units of the grid, which leaves the bottom free for the
// colour bar of the text colour icon.
void Letter(QPainter& p, const QString& letter, bool bold, bool italic, bool underline, bool strike) {
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(16);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strike);
    p.setFont(font);
    p.drawText(QRectF(0, 0, 24, 22), Qt::AlignCenter, letter);
}

void Draw(QPainter& p, int command, const QColor& colour) {
    // The default pen is set on every call; cases that need another colour or width replace it
    // afterwards.
    QPen pen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (command) {
        case CmdId::EditCut:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(7, 18), 3, 3);
            p.drawEllipse(QPointF(17, 18), 3, 3);
            p.drawLine(QPointF(9, 16), QPointF(16, 3));
            p.drawLine(QPointF(15, 16), QPointF(8, 3));
            break;
        case CmdId::EditCopy:
            Page(p, QRectF(4, 3, 11, 14));
            Page(p, QRectF(9, 7, 11, 14));
            p.drawLine(QPointF(12, 12), QPointF(17, 12));
            p.drawLine(QPointF(12, 16), QPointF(17, 16));
            break;
        case CmdId::EditPaste:
            p.setBrush(QColor(0xd9, 0xb3, 0x7a));
            p.drawRoundedRect(QRectF(4, 4, 14, 17), 2, 2);
            p.setBrush(kInk);
            p.drawRect(QRectF(8, 2.5, 6, 3));
            Page(p, QRectF(10, 9, 10, 12));
            break;
        case CmdId::EditUndo:
            p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            CurvedArrow(p, true);
            break;
        case CmdId::EditRedo:
            p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            CurvedArrow(p, false);
            break;
        case CmdId::FilterEntryDays:
        case CmdId::FilterPictureDays:
            Page(p, QRectF(3, 5, 18, 16));
            p.setBrush(QColor(0xd0, 0x4a, 0x4a));
            p.drawRect(QRectF(3, 5, 18, 4));
            // Entry days get a tick, picture days a small landscape with a sun.
            if (command == CmdId::FilterEntryDays) {
                p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawLine(QPointF(7, 15), QPointF(10.5, 18));
                p.drawLine(QPointF(10.5, 18), QPointF(17, 11));
            } else {
                QPainterPath hill;
                hill.moveTo(5, 19);
                hill.lineTo(10, 12);
                hill.lineTo(13, 16);
                hill.lineTo(15, 14);
                hill.lineTo(19, 19);
                hill.closeSubpath();
                p.fillPath(hill, QColor(0x4a, 0x9a, 0x4a));
                p.setBrush(QColor(0xf0, 0xb0, 0x20));
                // The sun is drawn with no outline, as a plain filled dot.
                p.setPen(Qt::NoPen);
                p.drawEllipse(QPointF(16, 12), 1.8, 1.8);
            }
            break;
        case CmdId::Find:
            Magnifier(p, QPointF(10, 10), 5.5);
            break;
        case CmdId::FindNext:
        case CmdId::FindPrevious: {
            Magnifier(p, QPointF(9, 9), 4.5);
            p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
            if (command == CmdId::FindNext)
                Arrow(p, QPointF(12, 20), QPointF(22, 20));
            else
                Arrow(p, QPointF(22, 20), QPointF(12, 20));
            break;
        }
        case CmdId::NextEntry:
        case CmdId::PreviousEntry: {
            Page(p, QRectF(5, 3, 13, 18));
            p.drawLine(QPointF(8, 8), QPointF(15, 8));
            p.drawLine(QPointF(8, 12), QPointF(15, 12));
            p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap));
            if (command == CmdId::NextEntry)
                Arrow(p, QPointF(11, 17), QPointF(22, 17));
            else
                Arrow(p, QPointF(13, 17), QPointF(2, 17));
            break;
        }
        case CmdId::AddTimeline:
            p.setBrush(kPaper);
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 12), QPointF(12, 6));
            p.drawLine(QPointF(12, 12), QPointF(16, 14));
            break;
        case CmdId::ContinueWriting: {
            QPainterPath pen2;
            pen2.moveTo(5, 19);
            pen2.lineTo(6, 15);
            pen2.lineTo(17, 4);
            pen2.lineTo(20, 7);
            pen2.lineTo(9, 18);
            pen2.closeSubpath();
            p.setBrush(QColor(0xf0, 0xc0, 0x40));
            p.drawPath(pen2);
            p.drawLine(QPointF(4, 21.5), QPointF(20, 21.5));
            break;
        }
        case CmdId::GoBack:
            p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
            Arrow(p, QPointF(20, 12), QPointF(4, 12));
            p.drawLine(QPointF(20, 7), QPointF(20, 17));
            break;
        case CmdId::Bold: Letter(p, QStringLiteral("B"), true, false, false, false); break;
        case CmdId::Italic: Letter(p, QStringLiteral("I"), false, true, false, false); break;
        case CmdId::Underline: Letter(p, QStringLiteral("U"), false, false, true, false); break;
        case CmdId::StrikeOut: Letter(p, QStringLiteral("S"), false, false, false, true); break;
        case CmdId::TextColour:
            Letter(p, QStringLiteral("A"), true, false, false, false);
            p.setPen(Qt::NoPen);
            // An invalid colour, the default argument of Icon, shows as black.
            p.setBrush(colour.isValid() ? colour : QColor(Qt::black));
            p.drawRect(QRectF(4, 19, 16, 4));
            break;
        // A command without a case draws nothing, which leaves the pixmap fully transparent.
        default:
            break;
    }
}

}  // namespace

// Returns the first class whose limit is at least dpi: 96 gives 0, 150 gives 3 and 300 gives 6.
int CBarIcons::DensityClass(int dpi) {
    for (std::size_t i = 0; i < kClassLimits.size(); ++i)
        if (dpi <= kClassLimits[i]) return int(i);
    return kDensityClasses - 1;
}

int CBarIcons::IconSize(int densityClass) {
    const int c = std::clamp(densityClass, 0, kDensityClasses - 1);
    // Integer arithmetic on a clamped class: class 1 gives 24 × 120 / 96 = 30, class 2 gives 36
    // and class 6 gives 60. An out-of-range class is treated as the nearest end.
    return 24 * kClassDpi[std::size_t(c)] / 96;
}

int CBarIcons::SmallIconSize(int densityClass) {
    const int c = std::clamp(densityClass, 0, kDensityClasses - 1);
    // The same with 16 units: class 1 gives 20 and class 2 gives 24.
    return 16 * kClassDpi[std::size_t(c)] / 96;
}

QPixmap CBarIcons::Icon(int command, int side, const QColor& colour) {
    // A side of zero or less still yields a 1 × 1 pixmap rather than a null one.
    QPixmap pixmap(std::max(1, side), std::max(1, side));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Maps the 24-unit grid onto the pixmap: a side of 36 scales by 1.5, so grid point (24,24)
    // lands on the corner.
    p.scale(side / 24.0, side / 24.0);
    Draw(p, command, colour);
    return pixmap;
}
