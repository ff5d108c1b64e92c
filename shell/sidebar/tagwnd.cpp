/*
 * Implements one sticky note window. It sizes itself from its record's text and font, paints the
 * record's colours in the current blink state, can be dragged with the left button along or across
 * the main window's edge, and hands saving, layout and popup commands to its CTagWndHost. The
 * record is the working copy: a drag writes side and position straight into it, and the host is
 * asked to save only when the release leaves them different from the press. The off state combines
 * the host's phase with CStickyNoteLayout::BlinksOn, and the record's blink mode decides whether
 * the off phase hides the text or inverts the colours.
 */
#include "shell/sidebar/tagwnd.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "core/calendar/titlestyles.h"
#include "core/resources/commandids.h"
#include "core/resources/stringtable.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "shell/sidebar/daymenus.h"

namespace {

// The low byte is red, then green, then blue: 0x0000FF gives pure red.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

const QColor kBorder(128, 128, 128);

}  // namespace

// The tool window flags, WA_ShowWithoutActivating and NoFocus together keep showing or clicking
// the note from taking activation.
CTagWnd::CTagWnd(CTagWndHost& host, const CDateKey& key, const CStickyNoteRecord& record, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_host(host),
      m_key(key),
      m_record(record) {
    setObjectName(QStringLiteral("TagWnd"));
    setWindowTitle(QStringLiteral("TagWnd"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    RemakeFont();
}

void CTagWnd::RemakeFont() {
    QFont font(m_record.fontFace);
    const int dpi = m_host.NoteDpi();
    // The height is scaled to the host's dpi and never drops below 1 pixel. The weight is clamped
    // into QFont's 1..1000 range.
    font.setPixelSize(std::max(1, CAppSettings::Scaled(int(m_record.fontHeight), dpi)));
    const int weight = std::clamp(int(m_record.fontWeight), 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(m_record.italic);
    m_font = font;
    const QFontMetrics metrics(m_font);
    const int pad = CAppSettings::Scaled(kPadding, dpi);
    // The size is the text's advance and line height plus scaled padding. setFixedSize pins the
    // window to it, so a record change only resizes the window through this method.
    m_size = QSize(metrics.horizontalAdvance(m_record.text) + pad, metrics.height() + pad);
    setFixedSize(m_size);
    update();
}

void CTagWnd::SetRecord(const CStickyNoteRecord& record) {
    m_record = record;
    RemakeFont();
}

void CTagWnd::SetBlinkPhase(bool phase, const QDate& today) {
    // The note is off only when the host's phase is off and the record blinks on `today`. The
    // early return repaints a note only when that state changes, not on every tick.
    const bool off = !phase && CStickyNoteLayout::BlinksOn(m_record, today);
    if (off == m_off) return;
    m_off = off;
    update();
}

void CTagWnd::ApplyOpacity(int opacity) {
    m_opacity = std::clamp(opacity, 0, 255);
    setWindowOpacity(m_opacity / 255.0);
}

void CTagWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor back = FromColorRef(m_record.backColour);
    QColor text = FromColorRef(m_record.textColour);
    bool textShown = true;
    if (m_off) {
        // Mode 1 hides the text in the off phase. Mode 2 inverts both colours within 24 bits
        // (white 0xFFFFFF becomes black 0). Any other mode paints as usual.
        if (m_record.blink == 1) textShown = false;
        if (m_record.blink == 2) {
            back = FromColorRef(~m_record.backColour & 0xFFFFFF);
            text = FromColorRef(~m_record.textColour & 0xFFFFFF);
        }
    }
    painter.fillRect(rect(), back);
    if (textShown) {
        painter.setFont(m_font);
        painter.setPen(text);
        // The inset is in unscaled pixels, unlike the padding added in RemakeFont.
        painter.drawText(QRect(kTextOffset, kTextOffset, width(), height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         m_record.text);
    }
    // The border runs along the top, the bottom and the side away from the main window.
    painter.setPen(kBorder);
    const int right = width() - 1, bottom = height() - 1;
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, bottom, right, bottom);
    // Side 1 draws the right edge; every other side value draws the left edge.
    if (m_record.side == 1) painter.drawLine(right, 0, right, bottom);
    else painter.drawLine(0, 0, 0, bottom);
}

void CTagWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_host.NotesReadOnly()) return;
    m_dragging = true;
    m_pressSide = m_record.side;
    m_pressPosition = m_record.position;
    // This is the distance from the cursor to the window's top. Drag uses it to keep the note at
    // the same height under the cursor.
    m_grabOffsetY = event->globalPosition().toPoint().y() - pos().y();
}

void CTagWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const CStickyNoteLayout::SDragResult moved = CStickyNoteLayout::Drag(
        m_host.NoteReference(), m_size, event->globalPosition().toPoint(), m_grabOffsetY);
    // The border's side depends on `side`, so crossing to the other side needs a repaint.
    if (moved.side != m_record.side) update();
    m_record.side = std::uint8_t(moved.side);
    m_record.position = std::uint32_t(moved.position);
    move(moved.topLeft);
}

void CTagWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return;
    m_dragging = false;
    // A plain click leaves side and position unchanged, so nothing is saved.
    if (m_record.side != m_pressSide || m_record.position != m_pressPosition) m_host.SaveNote(*this);
}

void CTagWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_host.NoteCommand(*this, CmdId::StickyNoteOpenEntry);
    // The double click's own presses must not move the note.
    if (m_host.NotesReadOnly()) return;
    // The presses of the double click may already have dragged the note. The side and position
    // captured at the press are put back, saved and laid out again.
    m_record.side = std::uint8_t(m_pressSide);
    m_record.position = m_pressPosition;
    m_host.SaveNote(*this);
    m_host.LayoutNotes();
}

std::unique_ptr<QMenu> CTagWnd::MakeMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const bool writable = !m_host.NotesReadOnly();
    auto add = [&menu](int command, bool enabled) {
        QAction* action = menu->addAction(CStringTable::CommandCaption(command));
        action->setData(command);
        action->setObjectName(ControlObjectName(command));
        action->setEnabled(enabled);
    };
    add(CmdId::StickyNoteOpenEntry, true);
    menu->addSeparator();
    add(CmdId::StickyNoteRemove, writable);
    menu->addSeparator();
    add(CmdId::SidebarToEntry, true);
    menu->addSeparator();
    add(CmdId::StickyNoteSettings, writable);
    // The styles submenu is added with Style1 as its first command and is disabled for read-only
    // notes, like the editing items.
    DayMenus::AddStyleSubmenu(*menu, CmdId::Style1, writable, m_host.NoteDpi());
    return menu;
}

void CTagWnd::contextMenuEvent(QContextMenuEvent* event) {
    // Ends any drag so that mouse moves while the popup is open cannot move the note.
    m_dragging = false;
    const std::unique_ptr<QMenu> menu = MakeMenu();
    QAction* chosen = menu->exec(event->globalPos());
    // Only an action that carries data is passed on, so a dismissed popup does nothing.
    if (chosen && chosen->data().isValid()) m_host.NoteCommand(*this, chosen->data().toInt());
}
