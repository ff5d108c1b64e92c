// CTagWnd: one sticky note — a small frameless tool window beside the main window showing
// a short label for a day entry, a month note or a year note.
//
// The note owns its record (text, font, colours, side, position, transparency, blink) and
// its date; the main frame owns the note windows and places them (CTagWndHost). The note
// draws itself, blinks with the phase the host passes, is dragged up and down and across to
// the other side, and offers its popup ("この日記を開く", "剥がす", "サイドバーをこの日に移動",
// "付箋の詳細設定", the styles), whose commands it hands to the host. It never takes the
// focus from the diary. Saving is the host's: the note asks for it after every change.
//
// Contract on failure: none here; the host reports store failures.
#pragma once

#include <QDate>
#include <QFont>
#include <QWidget>

#include "core/calendar/stickynotelayout.h"
#include "core/store/datekey.h"
#include "core/store/stickynoterecord.h"

class CTagWnd;
class QMenu;

// What a note needs of the main frame.
class CTagWndHost {
public:
    virtual ~CTagWndHost() = default;
    // The reference rectangle the notes are placed against (screen coordinates).
    virtual CStickyNoteLayout::SEdges NoteReference() const = 0;
    virtual bool NotesReadOnly() const = 0;
    virtual int NoteDpi() const = 0;
    // Writes the note's record to the store.
    virtual void SaveNote(CTagWnd& note) = 0;
    // Places every note again.
    virtual void LayoutNotes() = 0;
    // A command of the note's popup (or its double click: CmdId::StickyNoteOpenEntry).
    virtual void NoteCommand(CTagWnd& note, int command) = 0;
};

class CTagWnd : public QWidget {
    Q_OBJECT
public:
    // The inset of the text and the extra size around it, in pixels at 96 dpi.
    static constexpr int kTextOffset = 3;
    static constexpr int kPadding = 5;

    CTagWnd(CTagWndHost& host, const CDateKey& key, const CStickyNoteRecord& record, QWidget* owner);

    const CDateKey& Key() const { return m_key; }
    const CStickyNoteRecord& Record() const { return m_record; }
    // Takes over a changed record: font and size are made again (the host lays out).
    void SetRecord(const CStickyNoteRecord& record);
    // The font made from the record, its height scaled from 96 dpi.
    QFont NoteFont() const { return m_font; }
    // The label's text extent plus the padding in each direction.
    QSize NoteSize() const { return m_size; }

    // Sets the blink phase of the frame's timer (false: the off phase) for `today`; the note
    // repaints when its effective phase changed.
    void SetBlinkPhase(bool phase, const QDate& today);
    // Whether the note is drawn in the off phase now.
    bool DrawnOff() const { return m_off; }
    // Applies an opacity 0..255 (window opacity where the window system offers it).
    void ApplyOpacity(int opacity);
    int Opacity() const { return m_opacity; }

    // The popup for the note's state (items carry their command numbers).
    std::unique_ptr<QMenu> MakeMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RemakeFont();

    CTagWndHost& m_host;
    CDateKey m_key;
    CStickyNoteRecord m_record;
    QFont m_font;
    QSize m_size;
    bool m_off = false;
    int m_opacity = 255;
    // Dragging: the state before the press and the grab offset.
    bool m_dragging = false;
    int m_pressSide = 0;
    std::uint32_t m_pressPosition = 0;
    int m_grabOffsetY = 0;
};
