/*
 * Implements the borderless picture viewer: Open takes ownership of a decoded picture, places the
 * window centred in the work area at the size its zoom mode gives, and paintEvent draws the part
 * of the picture that starts at m_offset (picture coordinates of the window's top-left corner),
 * scaled by Scale(). SetMode, the wheel, a double click and the context menu change the mode while
 * keeping the picture point under the window centre. Dragging pans by moving m_offset, which
 * ClampOffsets keeps inside the picture. Step and the rotations do nothing until the seams
 * neighbour, loadPicture and rotatePicture are set.
 */
#include "shell/diary/picviewerwnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <array>
#include <cmath>

#include "core/resources/commandids.h"
#include "core/resources/stringtable.h"

namespace {

// One zoom mode: the name stored in m_mode and its scale against the picture's own pixels.
struct SMode {
    const char* name;
    double scale;
};
// Sorted by ascending scale, which WheelMode relies on when it scans from either end for the next
// step.
constexpr std::array<SMode, 8> kModes = {{{"h4", 0.25}, {"h2", 0.5}, {"h3_4", 0.75}, {"1x", 1.0},
                                          {"1_5x", 1.5}, {"2x", 2.0}, {"3x", 3.0}, {"4x", 4.0}}};
// "desktop" has no entry in kModes, so ScaleOfMode gives 0 for it and Scale() uses FittedScale()
// instead.
const QString kDesktop = QStringLiteral("desktop");

}  // namespace

CPicViewerWnd::CPicViewerWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ZQPicViewerWnd"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &CPicViewerWnd::ClosePicture);
}

CPicViewerWnd::~CPicViewerWnd() = default;

double CPicViewerWnd::ScaleOfMode(const QString& mode) {
    for (const SMode& m : kModes)
        if (mode == QLatin1String(m.name)) return m.scale;
    return 0;
}

// Fits the width first, then the height, keeping the aspect ratio. For a 1282x802 work area,
// W=1280 and H=800: a 1000x500 picture gives h=640 and so 1280x640; a 500x1000 picture gives
// h=2560 > 800, so 400x800.
QSize CPicViewerWnd::FittedSize(QSize picture, QSize workArea) {
    // An empty picture gives an empty size, which also avoids dividing by a zero width.
    if (picture.isEmpty()) return {};
    const double W = workArea.width() - 2;
    const double H = workArea.height() - 2;
    double w = W;
    double h = W * picture.height() / picture.width();
    if (h > H) {
        const double first = h;
        h = H;
        // H*W/first equals H*pictureWidth/pictureHeight, because first =
        // W*pictureHeight/pictureWidth.
        w = H * W / first;
    }
    return QSize(int(w), int(h));
}

// The 0.001 tolerance stops a scale that equals a table entry from matching itself. From 1.0, up
// gives "1_5x" and down gives "h3_4"; from a fitted 0.3, up gives "h2".
std::optional<QString> CPicViewerWnd::WheelMode(double scale, bool up, double fittedScale) {
    if (up) {
        for (const SMode& m : kModes)
            if (m.scale > scale + 0.001) return QString::fromLatin1(m.name);
        return std::nullopt;
    }
    for (auto it = kModes.rbegin(); it != kModes.rend(); ++it)
        if (it->scale < scale - 0.001) return QString::fromLatin1(it->name);
    // Only reached below 0.25, so "desktop" is offered there only when fitting shrinks the picture
    // even further.
    if (fittedScale < scale) return kDesktop;
    return std::nullopt;
}

QRect CPicViewerWnd::WorkArea() const {
    // The workArea seam overrides the screen. Without any screen, 1024x768 is used.
    if (workArea) return workArea();
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

double CPicViewerWnd::FittedScale() const {
    // Returns 1 without a picture or with a zero width, so nothing divides by zero.
    if (!m_picture || m_picture->Width() == 0) return 1;
    return double(FittedSize(m_picture->Size(), WorkArea().size()).width()) / m_picture->Width();
}

double CPicViewerWnd::Scale() const { return m_mode == kDesktop ? FittedScale() : ScaleOfMode(m_mode); }

void CPicViewerWnd::Place(QSize size) {
    const QRect work = WorkArea();
    // Bounding to the work area keeps a "4x" window on the screen; the picture is then cropped and
    // can be panned.
    size = size.boundedTo(work.size());
    const QRect r(work.left() + (work.width() - size.width()) / 2, work.top() + (work.height() - size.height()) / 2,
                  size.width(), size.height());
    setGeometry(r);
}

// m_opened is invalid before the first Open, so the guard is off until then.
bool CPicViewerWnd::WithinGuard() const { return m_opened.isValid() && m_opened.elapsed() < openGuardMs; }

void CPicViewerWnd::Open(int year, int month, int day, std::uint32_t number, std::unique_ptr<CDibImage> picture,
                         bool alwaysFitted) {
    // A null or empty picture returns before any state changes, so the viewer stays closed or
    // keeps its previous picture.
    if (!picture || picture->IsEmpty()) return;
    // Restarts the guard and cancels a close that a click on the previous picture armed; Step
    // re-enters here.
    m_opened.start();
    m_closeTimer.stop();
    m_picture = std::move(picture);
    m_year = year;
    m_month = month;
    m_day = day;
    m_number = number;
    m_alwaysFitted = alwaysFitted;
    // Clears the press and pan state so a drag begun on the previous picture does not pan the new
    // one.
    m_pressed = m_panning = false;
    const QSize pictureSize = m_picture->Size();
    if (alwaysFitted) {
        m_mode = kDesktop;
        Place(FittedSize(pictureSize, WorkArea().size()));
        m_offset = QPointF(0, 0);
    } else {
        m_mode = QStringLiteral("1x");
        Place(pictureSize);
        // A picture larger than the window starts with its centre shown.
        m_offset = QPointF((pictureSize.width() - width()) / 2.0, (pictureSize.height() - height()) / 2.0);
        ClampOffsets();
    }
    // Modality is set only while the viewer is hidden, because Qt applies a modality change only
    // on the next show.
    if (!isVisible()) {
        // Opened from a modal dialog (the attachment manager), the viewer must take input
        // above it: modal itself, it is the newest modal window and blocks nothing else.
        QWidget* modal = QApplication::activeModalWidget();
        setWindowModality(modal && modal != this ? Qt::ApplicationModal : Qt::NonModal);
    }
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    update();
}

void CPicViewerWnd::ClosePicture() {
    m_closeTimer.stop();
    hide();
    // Releases the picture while the viewer is hidden; Picture() is nullptr afterwards.
    m_picture.reset();
}

void CPicViewerWnd::ClampOffsets() {
    if (!m_picture) return;
    if (m_mode == kDesktop) {
        m_offset = QPointF(0, 0);
        return;
    }
    const double s = Scale();
    const QSizeF view(width() / s, height() / s);
    const QSizeF pic = m_picture->Size();
    // Where the picture is longer than the visible span, the offset is kept within
    // 0..picture-visible. Otherwise it becomes minus half the spare room, which centres the
    // picture: 400 picture pixels in 1000 visible give -300.
    auto clampAxis = [](double offset, double picture, double visible) {
        if (picture > visible) return std::clamp(offset, 0.0, picture - visible);
        return -(visible - picture) / 2;
    };
    m_offset.setX(clampAxis(m_offset.x(), pic.width(), view.width()));
    m_offset.setY(clampAxis(m_offset.y(), pic.height(), view.height()));
}

void CPicViewerWnd::SetMode(const QString& mode) {
    if (!m_picture) return;
    const double oldScale = Scale();
    // The picture point at the window centre under the old scale; the new offset is placed around
    // it.
    const QPointF centre = m_offset + QPointF(width() / (2 * oldScale), height() / (2 * oldScale));
    m_mode = mode;
    const double s = Scale();
    if (mode == kDesktop)
        Place(FittedSize(m_picture->Size(), WorkArea().size()));
    else
        Place(QSize(int(m_picture->Width() * s), int(m_picture->Height() * s)));
    // For example, centre (500,300) at scale 2 in a 1280x800 window gives offset (180,100).
    m_offset = centre - QPointF(width() * 0.5 / s, height() * 0.5 / s);
    ClampOffsets();
    update();
    setFocus(Qt::OtherFocusReason);
}

void CPicViewerWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode clears the translucent window to fully transparent, so any area outside the
    // picture stays see-through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    if (!m_picture) return;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double s = Scale();
    const QSizeF pic = m_picture->Size();
    // The visible part of the picture, in picture coordinates, and where it lands.
    const QRectF visible = QRectF(m_offset, QSizeF(width() / s, height() / s)).intersected(QRectF(QPointF(0, 0), pic));
    if (visible.isEmpty()) return;
    // With offset.x -300 and visible.left 0, the picture is drawn from x = 300*s.
    const QRectF target((visible.left() - m_offset.x()) * s, (visible.top() - m_offset.y()) * s,
                        visible.width() * s, visible.height() * s);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture->Picture(), visible);
}

void CPicViewerWnd::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::RightButton) {
        QMenu menu(this);
        // The 0 entries become separators; each caption is cut at the tab so the shortcut text is
        // dropped.
        const int items[] = {CmdId::ViewerActualSize, CmdId::ViewerZoomDouble, CmdId::ViewerZoomQuadruple,
                             CmdId::ViewerZoomHalf, CmdId::ViewerFitDesktop, 0, CmdId::RotateRight,
                             CmdId::RotateLeft, CmdId::Rotate180, 0, CmdId::CopyAttachment};
        for (int c : items) {
            if (c == 0) {
                menu.addSeparator();
                continue;
            }
            menu.addAction(CStringTable::CommandCaption(c).section(u'\t', 0, 0))->setData(c);
        }
        // menu.exec blocks while the menu is up; focusOutEvent ignores the focus moving to this
        // popup.
        if (QAction* chosen = menu.exec(event->globalPosition().toPoint())) RunCommand(chosen->data().toInt());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_doubleClicked = false;
    m_pressed = true;
    m_panning = false;
    m_dragStart = event->position().toPoint();
}

void CPicViewerWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) return;
    const QPoint pos = event->position().toPoint();
    const QPoint moved = pos - m_dragStart;
    // For integer coordinates, > 4 and >= 5 are the same, so panning starts once either axis has
    // moved 5 pixels.
    if (!m_panning && (std::abs(moved.x()) > 4 || std::abs(moved.y()) >= 5)) m_panning = true;
    if (!m_panning || m_mode == kDesktop) return;
    const double s = Scale();
    // Converts the window pixels moved into picture pixels, truncated toward zero. Subtracting
    // them makes the picture follow the pointer.
    m_offset -= QPointF(std::trunc(moved.x() / s), std::trunc(moved.y() / s));
    m_dragStart = pos;
    ClampOffsets();
    update();
}

void CPicViewerWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool panned = m_panning;
    m_pressed = m_panning = false;
    if (m_doubleClicked) {
        m_doubleClicked = false;
        return;
    }
    // The guard swallows the release of the click that opened the viewer, and a pan never closes
    // it.
    if (WithinGuard() || panned) return;
    // A single click closes once the double-click time has passed without a second one.
    m_closeTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void CPicViewerWnd::mouseDoubleClickEvent(QMouseEvent*) {
    m_closeTimer.stop();
    m_doubleClicked = true;
    // A double click toggles between fitted and actual size.
    SetMode(m_mode == kDesktop ? QStringLiteral("1x") : kDesktop);
}

void CPicViewerWnd::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    // Wheel up zooms in and wheel down zooms out; nothing happens past either end of the table.
    if (const auto mode = WheelMode(Scale(), delta > 0, FittedScale())) SetMode(*mode);
}

void CPicViewerWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        Step(event->key() == Qt::Key_Right);
        return;
    }
    // Any key without modifiers closes the viewer, and so does Escape with modifiers. Other keys
    // with modifiers, such as Ctrl+C, are ignored.
    if (event->modifiers() == Qt::NoModifier || event->key() == Qt::Key_Escape) ClosePicture();
}

void CPicViewerWnd::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (!isVisible() || QApplication::activePopupWidget()) return;
    if (WithinGuard()) {
        // Within the guard, the window takes the activation and focus back after the current event
        // has been handled, rather than closing.
        QTimer::singleShot(0, this, [this]() { activateWindow(); setFocus(Qt::OtherFocusReason); });
        return;
    }
    ClosePicture();
}

void CPicViewerWnd::Step(bool next) {
    // All three seams and a picture are needed; if any is missing, the arrow keys do nothing.
    if (!neighbour || !loadPicture || !m_picture) return;
    const auto other = neighbour(m_year, m_month, m_day, m_number, next);
    if (!other) return;
    auto picture = loadPicture(m_year, m_month, m_day, *other);
    if (!picture) return;
    // Reopening keeps the fitted setting and restarts the guard.
    Open(m_year, m_month, m_day, *other, std::move(picture), m_alwaysFitted);
}

bool CPicViewerWnd::RunCommand(int command) {
    switch (command) {
    case CmdId::ViewerActualSize: SetMode(QStringLiteral("1x")); return true;
    case CmdId::ViewerZoomDouble: SetMode(QStringLiteral("2x")); return true;
    case CmdId::ViewerZoomQuadruple: SetMode(QStringLiteral("4x")); return true;
    case CmdId::ViewerZoomHalf: SetMode(QStringLiteral("h2")); return true;
    case CmdId::ViewerFitDesktop: SetMode(kDesktop); return true;
    case CmdId::RotateRight:
    case CmdId::RotateLeft:
    case CmdId::Rotate180: {
        if (!rotatePicture || !loadPicture || !m_picture) return false;
        // Right is one quarter turn, left is minus one, and 180 degrees is two.
        const int turns = command == CmdId::RotateRight ? 1 : command == CmdId::RotateLeft ? -1 : 2;
        rotatePicture(m_year, m_month, m_day, m_number, turns);
        if (auto picture = loadPicture(m_year, m_month, m_day, m_number)) {
            m_picture = std::move(picture);
            // Re-applying the same mode re-places the window for the rotated size, since a quarter
            // turn swaps width and height, and re-clamps the offset.
            SetMode(m_mode);
        }
        return true;
    }
    case CmdId::CopyAttachment:
        // Returns true even when no copy seam is set, so the command still counts as handled.
        if (copyPicture) copyPicture(m_year, m_month, m_day, m_number);
        return true;
    default:
        return false;
    }
}
