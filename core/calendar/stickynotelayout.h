// CStickyNoteLayout: the rules of the sticky notes that need no window — a new note's record,
// where a note sits against the main window, how a drag moves it, when it blinks and how
// opaque it is drawn.
//
// The notes stick out of the left or right edge of a reference rectangle (the main window)
// at a height kept as ten-thousandths of the reference height, so that they follow any
// move or resize. Every function here is pure: it computes from its arguments and never
// fails; out-of-range inputs are clamped as noted.
#pragma once

#include <QDate>
#include <QPoint>
#include <QSize>
#include <QString>

#include "core/store/stickynoterecord.h"

class CAppSettings;

class CStickyNoteLayout {
public:
    // Most notes the main frame holds at once.
    static constexpr int kMaxNotes = 100;
    // The longest text the settings dialog accepts.
    static constexpr int kMaxDialogText = 20;
    // A position is the note's top in units of 1/kPositionScale of the reference height.
    static constexpr int kPositionScale = 10000;

    // Edges of a rectangle with the right and bottom edges exclusive (right = left + width).
    struct SEdges {
        int left = 0, top = 0, right = 0, bottom = 0;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
        friend bool operator==(const SEdges&, const SEdges&) = default;
    };

    // The rectangle notes are placed against: the window frame's top edge with the client
    // area's left, right and bottom edges (the window's outer border is not part of it),
    // each widened outward by one pixel. `frameTop` is the top of the window's frame;
    // `client` the client area in screen coordinates.
    static SEdges ReferenceRect(int frameTop, const SEdges& client);

    // The top-left corner of a note of `size` at `side` (0 left, 1 right) and `position`:
    // y from the position, pulled up to end at the bottom and then not above the top; x
    // outside the left edge for side 0, at the right edge for side 1.
    static QPoint Place(const SEdges& reference, QSize size, int side, int position);

    // Where a drag leaves a note: the side by the pointer against the middle of the
    // reference (left of it: 0), the top following the pointer less the grab offset and kept
    // inside the reference, the position from that top.
    struct SDragResult {
        int side = 0;
        int position = 0;
        QPoint topLeft;
        friend bool operator==(const SDragResult&, const SDragResult&) = default;
    };
    static SDragResult Drag(const SEdges& reference, QSize size, QPoint pointer, int grabOffsetY);

    // Whether a note blinks on `today` (the real local date): never for blink mode 0, else
    // when today is not before an enabled start and not after an enabled end.
    static bool BlinksOn(const CStickyNoteRecord& note, const QDate& today);

    // The window opacity (0..255) of a transparency rate in percent: (100 − rate) × 255 / 100
    // in integers, so that rate 0 is fully opaque; rates are clamped to 0..100.
    static int OpacityOfRate(int rate);
    // A note's opacity under the TAG settings: 255 without translucency (TAG/TRANSPARENT 0 or
    // no translucent windows), else from TAG/TRANSPARENT_RATE when TAG/TRANSPARENT_SETALL is
    // 1 and from the note's own transparency otherwise.
    static int NoteOpacity(const CAppSettings& settings, const CStickyNoteRecord& note, bool translucencyAvailable);

    // The label of a new note: the entry's title, or when that is empty the date caption
    // "%04d年", "%04d年%02d月" or "%04d年%02d月%02d日".
    static QString NewNoteText(const QString& title, int year, int month, int day);
    // A new note for a date from the TAGFONT and TAGBLINK defaults: side 1 (right) when the
    // main window's left edge is left of screen x = 1, else 0; position 0.
    static CStickyNoteRecord NewNote(const CAppSettings& settings, const QString& title, int year, int month,
                                     int day, int mainWindowLeft);
    // Stores a note's font, colours, transparency and blink values as the defaults for new
    // notes (TAGFONT and TAGBLINK).
    static void StoreAsDefaults(const CStickyNoteRecord& note, CAppSettings& settings);
};
