/*
 * Computes sticky note geometry and defaults without touching any window. Place turns a stored
 * side and position into a screen corner, and Drag turns a pointer back into side and position on
 * the same 1/10000 scale of the reference height. BlinksOn and the opacity functions read a note's
 * record and the TAG settings. NewNote and StoreAsDefaults copy the same font, colour,
 * transparency and blink fields from and to the settings.
 */
#include "core/calendar/stickynotelayout.h"

#include <algorithm>

#include "core/calendar/datecaption.h"
#include "core/settings/appsettings.h"

namespace {

// Packs a date as yyyymmdd so plain integer comparison orders dates: 2024-01-05 becomes 20240105.
int DateNumber(const CDateKey& key) { return key.year() * 10000 + key.month() * 100 + key.day(); }

// A disabled blink bound gets a default key instead of the stored numbers.
CDateKey BlinkDate(int enabled, int year, int month, int day) {
    return enabled ? CDateKey::Day(year, month, day) : CDateKey();
}

}  // namespace

CStickyNoteLayout::SEdges CStickyNoteLayout::ReferenceRect(int frameTop, const SEdges& client) {
    return {client.left - 1, frameTop - 1, client.right + 1, client.bottom + 1};
}

QPoint CStickyNoteLayout::Place(const SEdges& reference, QSize size, int side, int position) {
    const long long height = reference.Height();
    // The product is taken in long long before dividing; with top 100, height 600 and position
    // 5000, y is 100 + 300 = 400.
    int y = reference.top + int(position * height / kPositionScale);
    // The bottom pull runs before the top clamp, so a note taller than the reference ends aligned
    // with its top; position 10000 with a 250-pixel note gives y 700, pulled to 450.
    if (y + size.height() > reference.bottom) y = reference.bottom - size.height();
    if (y < reference.top) y = reference.top;
    const int x = side == 1 ? reference.right : reference.left - size.width();
    return {x, y};
}

CStickyNoteLayout::SDragResult CStickyNoteLayout::Drag(const SEdges& reference, QSize size, QPoint pointer,
                                                       int grabOffsetY) {
    SDragResult result;
    result.side = pointer.x() < reference.left + reference.Width() / 2 ? 0 : 1;
    int top = pointer.y() - grabOffsetY;
    top = std::min(top, reference.bottom - size.height());
    top = std::max(top, reference.top);
    // At least 1 so an empty reference does not divide by zero; for the reference above, pointer y
    // 430 with grab offset 30 gives top 400 and position 300 × 10000 / 600 = 5000.
    const int height = std::max(1, reference.Height());
    result.position = std::clamp(int((long long)(top - reference.top) * kPositionScale / height), 0, kPositionScale);
    result.topLeft = {result.side == 1 ? reference.right : reference.left - size.width(), top};
    return result;
}

bool CStickyNoteLayout::BlinksOn(const CStickyNoteRecord& note, const QDate& today) {
    if (note.blink == 0) return false;
    // Today is packed like DateNumber, so both bounds count as inclusive days.
    const int now = today.year() * 10000 + today.month() * 100 + today.day();
    if (note.hasStart && now < DateNumber(note.start)) return false;
    if (note.hasEnd && now > DateNumber(note.end)) return false;
    return true;
}

int CStickyNoteLayout::OpacityOfRate(int rate) {
    rate = std::clamp(rate, 0, 100);
    // Rate 40 gives 60 × 255 / 100 = 153; rate 100 gives 0, a fully transparent window.
    return (100 - rate) * 255 / 100;
}

int CStickyNoteLayout::NoteOpacity(const CAppSettings& settings, const CStickyNoteRecord& note,
                                   bool translucencyAvailable) {
    // Any TAG/TRANSPARENT value other than 1 counts as off.
    if (!translucencyAvailable || settings.tagTransparent != 1) return 255;
    return OpacityOfRate(settings.tagTransparentSetAll == 1 ? settings.tagTransparentRate : int(note.transparency));
}

QString CStickyNoteLayout::NewNoteText(const QString& title, int year, int month, int day) {
    if (!title.isEmpty()) return title.left(CStickyNoteRecord::kTextUnits);
    return CDateCaption::FormatWithoutWeekday(year, month, day);
}

CStickyNoteRecord CStickyNoteLayout::NewNote(const CAppSettings& s, const QString& title, int year, int month,
                                             int day, int mainWindowLeft) {
    CStickyNoteRecord note;
    // A main window at or beyond the screen's left edge (x < 1) gets its new notes on the right
    // side.
    note.side = mainWindowLeft < 1 ? 1 : 0;
    note.position = 0;
    note.text = NewNoteText(title, year, month, day);
    note.fontFace = s.tagFontName.left(CStickyNoteRecord::kFaceUnits);
    note.fontHeight = std::uint32_t(s.tagFontHeight);
    note.fontWidth = std::uint32_t(s.tagFontWidth);
    note.fontWeight = std::uint32_t(s.tagFontBold);
    note.italic = s.tagFontItalic != 0;
    // Only the low 24 bits of the stored colours are kept.
    note.textColour = std::uint32_t(s.tagFontColor) & 0xFFFFFF;
    note.backColour = std::uint32_t(s.tagFontBkColor) & 0xFFFFFF;
    // Transparency is held to 0..99 and blink to the modes 0..2 before narrowing to a byte.
    note.transparency = std::uint8_t(std::clamp(s.tagFontTransparentRate, 0, 99));
    note.blink = std::uint8_t(std::clamp(s.tagBlinkKind, 0, 2));
    note.hasStart = s.tagBlinkFromEnable != 0;
    // The start and end dates are taken from the settings only when their enable flag is set.
    note.start = BlinkDate(note.hasStart, s.tagBlinkFromYear, s.tagBlinkFromMonth, s.tagBlinkFromDay);
    note.hasEnd = s.tagBlinkToEnable != 0;
    note.end = BlinkDate(note.hasEnd, s.tagBlinkToYear, s.tagBlinkToMonth, s.tagBlinkToDay);
    return note;
}

void CStickyNoteLayout::StoreAsDefaults(const CStickyNoteRecord& note, CAppSettings& s) {
    s.tagFontName = note.fontFace;
    s.tagFontHeight = int(note.fontHeight);
    s.tagFontWidth = int(note.fontWidth);
    s.tagFontBold = int(note.fontWeight);
    s.tagFontItalic = note.italic ? 1 : 0;
    s.tagFontColor = int(note.textColour);
    s.tagFontBkColor = int(note.backColour);
    s.tagFontTransparentRate = note.transparency;
    s.tagBlinkKind = note.blink;
    s.tagBlinkFromEnable = note.hasStart ? 1 : 0;
    // A disabled bound is stored as year, month and day 0 rather than from the note's unused key.
    s.tagBlinkFromYear = note.hasStart ? note.start.year() : 0;
    s.tagBlinkFromMonth = note.hasStart ? note.start.month() : 0;
    s.tagBlinkFromDay = note.hasStart ? note.start.day() : 0;
    s.tagBlinkToEnable = note.hasEnd ? 1 : 0;
    s.tagBlinkToYear = note.hasEnd ? note.end.year() : 0;
    s.tagBlinkToMonth = note.hasEnd ? note.end.month() : 0;
    s.tagBlinkToDay = note.hasEnd ? note.end.day() : 0;
}
