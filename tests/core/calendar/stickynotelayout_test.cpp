/*
 * Tests CStickyNoteLayout's functions with fixed numbers. It covers where a note sits beside the
 * main window's reference rectangle, how a drag becomes a side and a position, when a note blinks,
 * and how the transparency settings turn into an opacity. It also checks how a new note is filled
 * from the settings and how its values are stored back as defaults. A position is a share of the
 * reference height in units of 1/10000. One test checks that placing a note at the side and
 * position a drag returns gives back the drag's top-left corner.
 */
#include <gtest/gtest.h>

#include "core/calendar/stickynotelayout.h"
#include "core/settings/appsettings.h"

namespace {

using L = CStickyNoteLayout;

// Turns left, top, width and height into edges: Client(110, 100, 800, 600) is {110, 100, 910,
// 700}.
L::SEdges Client(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

TEST(StickyNoteLayoutTest, ReferenceIsTheFrameTopWithTheClientEdgesWidenedByOne) {
    // From those edges and a frame top of 80, the expected rectangle is {109, 79, 911, 701}. Each
    // edge moves one pixel outward, with the top measured from 80.
    const L::SEdges ref = L::ReferenceRect(80, Client(110, 100, 800, 600));
    EXPECT_EQ(ref, (L::SEdges{109, 79, 911, 701}));
}

TEST(StickyNoteLayoutTest, NotesSitOutsideTheirSideAtTheirShareOfTheHeight) {
    const L::SEdges ref{100, 50, 900, 1050};  // height 1000
    const QSize note(60, 20);
    struct SCase {
        const char* name;
        int side, position;
        QPoint expected;
    };
    // Left notes end at ref.left (100 − 60 = 40) and right notes start at ref.right. The y value
    // is top + 1000 × position / 10000, truncated, so 3333 gives 50 + 333 = 383. Values past
    // bottom − note height (1030) are pulled back, so 9990 (1049) also gives 1030.
    const SCase cases[] = {
        {"left at the top", 0, 0, {40, 50}},
        {"right at the top", 1, 0, {900, 50}},
        {"left a quarter down", 0, 2500, {40, 300}},
        {"right in the middle", 1, 5000, {900, 550}},
        {"integer share: 3333 of 1000 pixels", 1, 3333, {900, 383}},
        {"at the bottom the note ends at the bottom edge", 0, 10000, {40, 1030}},
        {"just above the bottom is pulled up", 1, 9990, {900, 1030}},
    };
    for (const SCase& c : cases) EXPECT_EQ(L::Place(ref, note, c.side, c.position), c.expected) << c.name;
    // A note taller than the reference starts at its top rather than above it.
    EXPECT_EQ(L::Place({0, 10, 500, 40}, QSize(50, 60), 1, 5000), QPoint(500, 10));
}

TEST(StickyNoteLayoutTest, NotesFollowAMoveAndAResizeOfTheMainWindow) {
    const QSize note(60, 20);
    // The client and the frame top both move by 200, so every note must shift by exactly (200,
    // 200).
    const L::SEdges before = L::ReferenceRect(0, Client(100, 20, 800, 580));
    const L::SEdges moved = L::ReferenceRect(200, Client(300, 220, 800, 580));
    // Same left and top, half the width and about twice the height. The note must follow the new
    // vertical middle and the new side edges.
    const L::SEdges resized = L::ReferenceRect(0, Client(100, 20, 400, 1180));
    for (int side : {0, 1}) {
        const QPoint a = L::Place(before, note, side, 5000);
        const QPoint b = L::Place(moved, note, side, 5000);
        EXPECT_EQ(b - a, QPoint(200, 200)) << side;
        const QPoint c = L::Place(resized, note, side, 5000);
        EXPECT_EQ(c.y(), resized.top + resized.Height() / 2) << side;
        EXPECT_EQ(c.x(), side == 1 ? resized.right : resized.left - note.width()) << side;
    }
}

TEST(StickyNoteLayoutTest, DragFlipsSidesAtTheMiddleAndKeepsTheNoteInside) {
    const L::SEdges ref{100, 0, 900, 1000};  // middle x = 500
    const QSize note(60, 20);
    struct SCase {
        const char* name;
        QPoint pointer;
        int grab;
        L::SDragResult expected;
    };
    // The y value is the pointer's y minus grab (300 − 5 = 295), clamped to 0…bottom − note height
    // (980). The position is that y's share of the height, so 295 becomes 2950. The side depends
    // only on the pointer's x compared with the middle, and the middle itself goes to the right
    // side.
    const SCase cases[] = {
        {"left of the middle: left side", {499, 300}, 5, {0, 2950, {40, 295}}},
        {"at the middle: right side", {500, 300}, 5, {1, 2950, {900, 295}}},
        {"far right, above the top: clamped to the top", {2000, -50}, 5, {1, 0, {900, 0}}},
        {"below the bottom: the note ends at the bottom", {0, 5000}, 5, {0, 9800, {40, 980}}},
    };
    for (const SCase& c : cases) EXPECT_EQ(L::Drag(ref, note, c.pointer, c.grab), c.expected) << c.name;
    // The position a drag leaves places the note where the drag left it.
    const L::SDragResult r = L::Drag(ref, note, {700, 437}, 7);
    // Round trip: the returned side and position must reproduce the top-left corner that the drag
    // reported.
    EXPECT_EQ(L::Place(ref, note, r.side, r.position), r.topLeft);
}

// Blink mode 0 turns blinking off whatever the dates. Modes 1 and 2 blink from start to end, both
// days included, and a bound that is missing or unchecked is left open.
TEST(StickyNoteLayoutTest, BlinkingOnlyBetweenItsEnabledDates) {
    CStickyNoteRecord march;
    march.blink = 1;
    march.hasStart = true;
    march.start = CDateKey::Day(2024, 3, 1);
    march.hasEnd = true;
    march.end = CDateKey::Day(2024, 3, 31);
    CStickyNoteRecord fromOnly = march;
    fromOnly.hasEnd = false;
    CStickyNoteRecord untilOnly = march;
    untilOnly.hasStart = false;
    untilOnly.blink = 2;
    CStickyNoteRecord always;
    always.blink = 2;
    CStickyNoteRecord never = march;
    never.blink = 0;
    // A clear check box leaves its date out even where a date is stored.
    CStickyNoteRecord startCleared = march;
    startCleared.hasStart = false;
    struct SCase {
        const char* name;
        // Held by reference to the records declared above, which live as long as the array.
        const CStickyNoteRecord& note;
        QDate today;
        bool blinks;
    };
    const SCase cases[] = {
        {"first day of the period", march, {2024, 3, 1}, true},
        {"last day of the period", march, {2024, 3, 31}, true},
        {"day after the period", march, {2024, 4, 1}, false},
        {"day before the period", march, {2024, 2, 29}, false},
        {"start only, years later", fromOnly, {2030, 1, 1}, true},
        {"start only, before", fromOnly, {2024, 2, 29}, false},
        {"end only, years before", untilOnly, {2000, 1, 1}, true},
        {"end only, after", untilOnly, {2024, 4, 1}, false},
        {"no period", always, {1999, 12, 31}, true},
        {"blink mode 0", never, {2024, 3, 15}, false},
        {"start cleared", startCleared, {2024, 1, 1}, true},
    };
    for (const SCase& c : cases) EXPECT_EQ(L::BlinksOn(c.note, c.today), c.blinks) << c.name;
}

TEST(StickyNoteLayoutTest, OpacityIsTheIntegerShareOfTheRate) {
    // The expected values equal 255 × (100 − rate) / 100, truncated, with the rate held to 0…100.
    // For example, 50 gives 12750 / 100 = 127, −5 acts as 0, and 150 acts as 100.
    const std::pair<int, int> cases[] = {{0, 255}, {1, 252}, {40, 153}, {50, 127}, {99, 2}, {100, 0}, {-5, 255}, {150, 0}};
    for (const auto& [rate, opacity] : cases) EXPECT_EQ(L::OpacityOfRate(rate), opacity) << rate;
}

TEST(StickyNoteLayoutTest, NoteOpacityFollowsTheTagSettings) {
    CStickyNoteRecord clear, dim;
    clear.transparency = 0;
    dim.transparency = 80;
    CAppSettings s;
    s.tagTransparent = 1;
    s.tagTransparentSetAll = 1;
    s.tagTransparentRate = 40;
    // One rate for all: the notes' own rates do not count.
    EXPECT_EQ(L::NoteOpacity(s, clear, true), 153);
    EXPECT_EQ(L::NoteOpacity(s, dim, true), 153);
    // With per-note rates, each note's own transparency counts: 80 gives 255 × 20 / 100 = 51, and
    // 0 stays opaque.
    s.tagTransparentSetAll = 0;
    EXPECT_EQ(L::NoteOpacity(s, clear, true), 255);
    EXPECT_EQ(L::NoteOpacity(s, dim, true), 51);
    // Translucency off, or not available: opaque.
    EXPECT_EQ(L::NoteOpacity(s, dim, false), 255);
    s.tagTransparent = 0;
    EXPECT_EQ(L::NoteOpacity(s, dim, true), 255);
}

TEST(StickyNoteLayoutTest, NewNotesTakeTheTitleOrTheDateAndTheDefaults) {
    CAppSettings s;
    s.tagFontName = QStringLiteral("Noto Sans CJK JP");
    s.tagFontHeight = 14;
    s.tagFontBold = 700;
    s.tagFontItalic = 1;
    s.tagFontColor = 0x0000FF;
    s.tagFontBkColor = 0x80FFFF;
    s.tagFontTransparentRate = 30;
    s.tagBlinkKind = 2;
    s.tagBlinkFromEnable = 1;
    s.tagBlinkFromYear = 2024;
    s.tagBlinkFromMonth = 3;
    s.tagBlinkFromDay = 1;
    struct SCase {
        const char* name;
        QString title;
        int y, m, d;
        QString text;
    };
    // The text is the title when there is one. Otherwise it is the date at the key's precision: a
    // day of 0 drops the day, and a month and day of 0 leave only the year.
    const SCase cases[] = {
        {"day without an entry", {}, 2024, 3, 5, QStringLiteral("2024年03月05日")},
        {"month note", {}, 2024, 3, 0, QStringLiteral("2024年03月")},
        {"year note", {}, 2024, 0, 0, QStringLiteral("2024年")},
        {"entry with a title", QStringLiteral("歯医者"), 2024, 3, 5, QStringLiteral("歯医者")},
    };
    for (const SCase& c : cases) EXPECT_EQ(L::NewNote(s, c.title, c.y, c.m, c.d, 200).text, c.text) << c.name;

    // Every other field copies the tag settings. The end stays unset because only the start is
    // enabled in the settings.
    const CStickyNoteRecord n = L::NewNote(s, {}, 2024, 3, 5, 200);
    EXPECT_EQ(n.side, 0);
    EXPECT_EQ(n.position, 0u);
    EXPECT_EQ(n.fontFace, QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(n.fontHeight, 14u);
    EXPECT_EQ(n.fontWeight, 700u);
    EXPECT_TRUE(n.italic);
    EXPECT_EQ(n.textColour, 0x0000FFu);
    EXPECT_EQ(n.backColour, 0x80FFFFu);
    EXPECT_EQ(n.transparency, 30);
    EXPECT_EQ(n.blink, 2);
    EXPECT_TRUE(n.hasStart);
    EXPECT_EQ(n.start, CDateKey::Day(2024, 3, 1));
    EXPECT_FALSE(n.hasEnd);
    // A main window at the screen's left edge gets its notes on the right.
    EXPECT_EQ(L::NewNote(s, {}, 2024, 3, 5, 0).side, 1);
    // Among these values, only 0 in the last argument gives side 1; both 1 and 200 give side 0.
    EXPECT_EQ(L::NewNote(s, {}, 2024, 3, 5, 1).side, 0);

    // The defaults a note stores make the same note again.
    CAppSettings other;
    // Round trip: storing a note's values as fresh defaults and creating a note from them must
    // give an equal record.
    L::StoreAsDefaults(n, other);
    EXPECT_EQ(L::NewNote(other, {}, 2024, 3, 5, 200), n);
}

}  // namespace
