// The sticky notes in the running program: the main frame's list of note windows, their
// placement against the main window on both sides and after a move, a resize and a state
// change, the 100-note limit, loading at start-up without a write, saving through every
// field, the write-failure message shown once, removal by the sidebar, the tab menu and the
// deletion of an entry, tab captions from the notes' texts, blinking, and the display
// settings' taking over.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>

#include "core/calendar/titlestyles.h"
#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "shell/common/commandtable.h"
#include "shell/common/diarycontext.h"
#include "shell/common/shellevents.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/lumivaneview.h"
#include "shell/dialogs/appearancedlg.h"
#include "shell/sidebar/daybar.h"
#include "shell/sidebar/tagwnd.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/shellfixture.h"

using namespace Qt::StringLiterals;

namespace {

using L = CStickyNoteLayout;

// Every test starts the whole program through StartAt; m_app, m_ui and Frame() come from
// RunningAppFixture. ForgetNoteWriteFailure is static, so TearDown clears it after the base
// teardown, or a failure from one test could hold back the warning in a later one.
class StickyNotesTest : public RunningAppFixture {
protected:
    void TearDown() override {
        RunningAppFixture::TearDown();
        CMainFrame::ForgetNoteWriteFailure();
    }
    // geometry.size() is handed to StartRunning, and the frame is moved to geometry.topLeft() only
    // afterwards. The Flush lets that move reach the notes before a test reads their positions.
    // fill, when given, writes to the store before the program loads it.
    void StartAt(const QRect& geometry, const std::function<void(CDiaryStore&)>& fill = {}) {
        StartRunning(fill, geometry.size());
        ASSERT_TRUE(m_app);
        Frame().move(geometry.topLeft());
        Flush();
    }
    CDiaryStore& Store() { return m_app->Store(); }
    // Where the layout puts a note against the frame as it is now.
    QPoint Expected(const CTagWnd& note) {
        const QRect g = Frame().geometry();
        // The reference edges lie one pixel outside the client geometry on the left, right and
        // bottom, and one pixel above the frame geometry, which includes the title bar. With the
        // frame at (300, 40) sized 800×600 this gives left 299, right 1101 and bottom 641.
        // L::Place then works from the note's size, side and stored position.
        const L::SEdges ref{g.left() - 1, Frame().frameGeometry().top() - 1, g.left() + g.width() + 1, g.top() + g.height() + 1};
        return L::Place(ref, note.NoteSize(), note.Record().side, int(note.Record().position));
    }
    static void WriteNote(CDiaryStore& store, const CDateKey& key, const QString& text, int side, int position) {
        // A note from L::NewNote with default settings for the date, then given the side and
        // position. It goes straight into the store, so start-up finds it already there.
        CStickyNoteRecord n = L::NewNote(CAppSettings(), text, key.year(), key.month(), key.day(), 100);
        n.side = std::uint8_t(side);
        n.position = std::uint32_t(position);
        ASSERT_TRUE(store.WriteStickyNote(key, n));
    }
    static void WriteEntry(CDiaryStore& store, const CDateKey& key, const QString& title) {
        // The title is what a new note on that day takes as its text, as the first test checks
        // with 歯医者.
        SEntryContent content;
        content.entry.title = title;
        content.plainText = u"body"_s;
        ASSERT_TRUE(store.SaveEntry(key, content));
    }
    // The first CDayBar under the side bar, or null when there is none.
    CDayBar* Bar() { return Frame().SideBar()->findChild<CDayBar*>(); }
};

// Creation picks the side from where the frame is at that moment: with the frame at x 0 the first
// note goes right (side 1), and after the move to x 300 the next one goes left (side 0).
TEST_F(StickyNotesTest, NotesOnBothSidesFollowMovesResizesAndStateChanges) {
    StartAt(QRect(0, 40, 800, 600), [](CDiaryStore& store) { WriteEntry(store, CDateKey::Day(2024, 3, 5), u"歯医者"_s); });
    // A main window at the screen's left edge puts new notes on its right.
    ASSERT_TRUE(Frame().CreateStickyNote(2024, 3, 5));
    // Moving away from the screen's edge is what puts the second note on the left.
    Frame().move(300, 40);
    Flush();
    ASSERT_TRUE(Frame().CreateStickyNote(2024, 3, 6));
    // Month and day 0 address the year's note, whose text is the year alone. 2024-03-06, having no
    // entry, takes its formatted date.
    ASSERT_TRUE(Frame().CreateStickyNote(2024, 0, 0));
    const auto& notes = Frame().StickyNotes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->Record().side, 1);
    EXPECT_EQ(notes[0]->Record().text, u"歯医者"_s);
    EXPECT_EQ(notes[1]->Record().side, 0);
    EXPECT_EQ(notes[1]->Record().text, u"2024年03月06日"_s);
    EXPECT_EQ(notes[2]->Record().text, u"2024年"_s);
    // A note sticks out: the right one starts one pixel past the client area, the left one
    // ends one pixel before it.
    const QRect g = Frame().geometry();
    // Same number as Expected gives: the right reference edge, left + width + 1.
    EXPECT_EQ(notes[0]->pos().x(), g.left() + g.width() + 1);
    EXPECT_EQ(notes[1]->pos().x() + notes[1]->width(), g.left() - 1);
    for (CTagWnd* note : notes) {
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->pos(), Expected(*note));
        EXPECT_EQ(note->windowTitle(), u"TagWnd"_s);
        EXPECT_TRUE(note->windowFlags() & Qt::Tool);
        EXPECT_TRUE(note->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(note->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }
    // The frame moves down by 160 (from y 40 to y 200), so the left note must move down by exactly
    // as much.
    const int before = notes[1]->pos().y();
    Frame().move(420, 200);
    Flush();
    for (CTagWnd* note : notes) EXPECT_EQ(note->pos(), Expected(*note));
    EXPECT_EQ(notes[1]->pos().y(), before + 160);
    // A resize changes the right and bottom reference edges, so every note must be placed again.
    Frame().resize(500, 900);
    Flush();
    for (CTagWnd* note : notes) EXPECT_EQ(note->pos(), Expected(*note));

    // A maximized frame hides every note. Back to normal, they show again, placed against the
    // restored geometry.
    Frame().showMaximized();
    Flush();
    for (CTagWnd* note : notes) EXPECT_FALSE(note->isVisible());
    Frame().showNormal();
    Flush();
    for (CTagWnd* note : notes) {
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->pos(), Expected(*note));
    }
}

// Dates run on from 2025-01-01 by addDays, so the kMaxNotes notes cross month ends and every key
// is distinct.
TEST_F(StickyNotesTest, TheHundredAndFirstNoteIsRefusedAndRemovalClosesTheGap) {
    StartAt(QRect(200, 40, 800, 600));
    const QDate first(2025, 1, 1);
    for (int i = 0; i < L::kMaxNotes; ++i) {
        const QDate d = first.addDays(i);
        ASSERT_TRUE(Frame().CreateStickyNote(d.year(), d.month(), d.day())) << i;
    }
    // No message yet, so the warning checked next comes from the refused note alone.
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_FALSE(Frame().CreateStickyNote(2030, 1, 1));
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TooManyStickyNotes});
    EXPECT_EQ(m_ui->messages.back().icon, CUiPort::EIcon::Warning);
    EXPECT_EQ(Frame().StickyNotes().size(), std::size_t(L::kMaxNotes));
    // The refusal writes nothing: ReadStickyNote returns 0 for the refused date.
    EXPECT_EQ(Store().ReadStickyNote(CDateKey::Day(2030, 1, 1)), 0u);

    // Removing the second note drops it from the frame and the store, and moves the later notes up
    // one place, so index 1 now holds 2025-01-03.
    ASSERT_TRUE(Frame().RemoveStickyNote(2025, 1, 2));
    Flush();
    // notes refers to the frame's own list, so it shows the removal here and the added note at its
    // back below.
    const auto& notes = Frame().StickyNotes();
    ASSERT_EQ(notes.size(), std::size_t(L::kMaxNotes - 1));
    EXPECT_EQ(notes[0]->Key(), CDateKey::Day(2025, 1, 1));
    EXPECT_EQ(notes[1]->Key(), CDateKey::Day(2025, 1, 3));
    EXPECT_EQ(Store().ReadStickyNote(CDateKey::Day(2025, 1, 2)), 0u);
    // Room again for one more.
    EXPECT_TRUE(Frame().CreateStickyNote(2030, 1, 1));
    EXPECT_EQ(notes.back()->Key(), CDateKey::Day(2030, 1, 1));
}

TEST_F(StickyNotesTest, StartUpLoadsTheNotesInStoreOrderWithoutWriting) {
    // m_fs points at this file system, so its write count covers what the program writes. fs lives
    // only as long as this test's scope.
    auto fs = std::make_unique<CFaultyFileSystem>();
    m_fs = fs.get();
    CStickyNoteRecord full;
    StartAt(QRect(200, 40, 800, 600), [&full](CDiaryStore& store) {
        WriteNote(store, CDateKey::Day(2024, 5, 1), u"五月"_s, 1, 2500);
        WriteNote(store, CDateKey::Month(2024, 2), u"二月"_s, 0, 9000);
        // Every field away from its default.
        full.fontFace = u"Noto Sans CJK JP"_s;
        full.fontWidth = 3;
        full.fontHeight = 15;
        full.fontWeight = 700;
        full.italic = true;
        full.textColour = 0x102030;
        full.backColour = 0x405060;
        full.position = 7777;
        full.side = 1;
        full.transparency = 33;
        full.blink = 2;
        full.hasStart = true;
        full.start = CDateKey::Day(2026, 12, 1);
        full.hasEnd = true;
        full.end = CDateKey::Day(2026, 12, 31);
        full.text = u"全部の項目"_s;
        ASSERT_TRUE(store.WriteStickyNote(CDateKey::Day(2023, 1, 9), full));
    });
    // No write during start-up: loading only reads the stored notes.
    EXPECT_EQ(fs->Writes(), 0);
    const auto& notes = Frame().StickyNotes();
    ASSERT_EQ(notes.size(), 3u);
    // In the order of the store's walk.
    std::vector<CDateKey> walked;
    CDateKey key;
    // NextStickyNote(0, …) yields the first position and key, each next call starts one past the
    // last position, and 0 ends the walk. The frame's list must match this order.
    for (std::uint64_t pos = Store().NextStickyNote(0, &key, nullptr); pos; pos = Store().NextStickyNote(pos + 1, &key, nullptr))
        walked.push_back(key);
    ASSERT_EQ(walked.size(), 3u);
    for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(notes[i]->Key(), walked[i]) << i;
    CTagWnd* fullNote = Frame().StickyNote(2023, 1, 9);
    ASSERT_TRUE(fullNote);
    // Record() equals the written record, so every field survived the load.
    EXPECT_EQ(fullNote->Record(), full);
    EXPECT_EQ(Frame().StickyNote(2024, 5, 1)->Record().position, 2500u);
    for (CTagWnd* note : notes) EXPECT_EQ(note->pos(), Expected(*note));

    // A style writes the record again: read back, every field but the colours is kept.
    Frame().NoteCommand(*fullNote, CmdId::Style3);
    CStickyNoteRecord back;
    ASSERT_NE(Store().ReadStickyNote(CDateKey::Day(2023, 1, 9), &back), 0u);
    CStickyNoteRecord expected = full;
    const STitleColours style = TitleStyles::StyleColours(CmdId::Style3);
    expected.textColour = style.text;
    expected.backColour = style.background;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(fullNote->Record(), expected);
    EXPECT_GT(fs->Writes(), 0);
    // The program is finished and released inside the test, so it no longer uses m_fs when fs is
    // destroyed at the end of this scope.
    Finish(m_app);
    m_app.reset();
}

TEST_F(StickyNotesTest, AFailedWriteWarnsOnceAndTheNoteStays) {
    auto fs = std::make_unique<CFaultyFileSystem>();
    m_fs = fs.get();
    StartAt(QRect(200, 40, 800, 600));
    // Counts every StickyNotesNotSaved among all messages so far, so a second warning would raise
    // it to 2.
    const auto warnings = [this]() {
        const std::vector<int> ids = m_ui->MessageIds();
        return std::count(ids.begin(), ids.end(), int(StrId::StickyNotesNotSaved));
    };
    // Arms a disk-full fault; Fired() then confirms that creating the note hit it.
    fs->FailAt(1, CFaultyFileSystem::EFault::DiskFull);
    // Creation still succeeds: the window stays in the frame although nothing reached the store.
    ASSERT_TRUE(Frame().CreateStickyNote(2024, 3, 5));
    EXPECT_TRUE(fs->Fired());
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(Store().ReadStickyNote(CDateKey::Day(2024, 3, 5)), 0u);
    ASSERT_NE(Frame().StickyNote(2024, 3, 5), nullptr);
    // A second failing write gives no second warning. The count stays at 1 until
    // ForgetNoteWriteFailure, which TearDown calls.
    fs->FailAt(1, CFaultyFileSystem::EFault::DiskFull);
    ASSERT_TRUE(Frame().CreateStickyNote(2024, 3, 6));
    EXPECT_EQ(warnings(), 1);
    EXPECT_NE(Frame().StickyNote(2024, 3, 6), nullptr);
    fs->Disarm();
    // As above, the program goes before fs does.
    Finish(m_app);
    m_app.reset();
}

TEST_F(StickyNotesTest, SidebarAndTabMenuAttachAndRemoveAndTabsShowTheText) {
    StartAt(QRect(200, 40, 900, 650), [](CDiaryStore& store) { WriteEntry(store, CDateKey::Day(2024, 3, 5), u"歯医者"_s); });
    CDayBar* bar = Bar();
    ASSERT_TRUE(bar);
    // Each case pairs a date's attach and remove commands with the message the second attach on
    // that date must give.
    struct SCase {
        int attach, remove, y, m, d, already;
    };
    const SCase cases[] = {
        {CmdId::AttachStickyNote, CmdId::RemoveStickyNote, 2024, 3, 9, StrId::EntryHasStickyNote},
        {CmdId::AttachMonthStickyNote, CmdId::RemoveMonthStickyNote, 2024, 3, 0, StrId::MonthNoteHasStickyNote},
        {CmdId::AttachYearStickyNote, CmdId::RemoveYearStickyNote, 2024, 0, 0, StrId::YearNoteHasStickyNote},
    };
    for (const SCase& c : cases) {
        // Messages are cleared per case, so the comparison below sees only this case's message.
        m_ui->Clear();
        bar->RunDateCommand(c.attach, c.y, c.m, c.d);
        EXPECT_NE(Frame().StickyNote(c.y, c.m, c.d), nullptr) << c.attach;
        EXPECT_TRUE(bar->HasStickyNote(c.y, c.m, c.d));
        // A second attach on the same date only shows the message. The list holds one note, since
        // each earlier case removed its own.
        bar->RunDateCommand(c.attach, c.y, c.m, c.d);
        EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{c.already}) << c.attach;
        EXPECT_EQ(Frame().StickyNotes().size(), 1u);
        bar->RunDateCommand(c.remove, c.y, c.m, c.d);
        Flush();
        EXPECT_EQ(Frame().StickyNote(c.y, c.m, c.d), nullptr) << c.remove;
        EXPECT_EQ(Store().ReadStickyNote(CDateKey::Day(c.y, c.m, c.d)), 0u) << c.remove;
    }

    // The tab menu's items act on the active diary; its tab shows the note's text.
    ASSERT_TRUE(Frame().OpenDiary(2024, 3, 5, true));
    Flush();
    const auto caption = [this]() { return m_app->Tabs().At(m_app->Tabs().Find(2024, 3, 5)).caption; };
    EXPECT_EQ(caption(), u"2024年03月05日"_s);
    const QString dateCaption = caption();
    // Command states are recomputed before being read. Without a note Remove is disabled; with
    // one, Attach is.
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Frame().Commands().Action(CmdId::RemoveStickyNote)->isEnabled());
    // RunCommand acts on the active diary, 2024-03-05, whose entry title then becomes the tab
    // caption.
    ASSERT_TRUE(Frame().RunCommand(CmdId::AttachStickyNote));
    ASSERT_NE(Frame().StickyNote(2024, 3, 5), nullptr);
    EXPECT_EQ(caption(), u"歯医者"_s);
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Frame().Commands().Action(CmdId::AttachStickyNote)->isEnabled());
    // 32860 of the note's own popup removes it and the tab shows its date again.
    CTagWnd* note = Frame().StickyNote(2024, 3, 5);
    {
        // The menu lives only for this block. Items are found by the object name id<command>.
        const std::unique_ptr<QMenu> menu = note->MakeMenu();
        EXPECT_NE(menu->findChild<QAction*>(u"id%1"_s.arg(CmdId::StickyNoteRemove)), nullptr);
    }
    Frame().NoteCommand(*note, CmdId::StickyNoteRemove);
    Flush();
    EXPECT_EQ(Frame().StickyNote(2024, 3, 5), nullptr);
    // The caption returns to the one shown before the note, and that one differs from the note's
    // text.
    EXPECT_EQ(caption(), dateCaption);
    EXPECT_NE(dateCaption, u"歯医者"_s);
}

TEST_F(StickyNotesTest, DeletingAnEntryRemovesItsNoteOnlyWhenTheUserSaysSo) {
    StartAt(QRect(200, 40, 800, 600), [](CDiaryStore& store) {
        WriteEntry(store, CDateKey::Day(2024, 3, 5), u"a"_s);
        WriteEntry(store, CDateKey::Day(2024, 3, 6), u"b"_s);
        WriteNote(store, CDateKey::Day(2024, 3, 5), u"a"_s, 0, 0);
        WriteNote(store, CDateKey::Day(2024, 3, 6), u"b"_s, 0, 0);
    });
    ASSERT_EQ(Frame().StickyNotes().size(), 2u);
    // Two answers are queued per deletion: the first lets the entry go, the second decides whether
    // its note goes too.
    m_ui->answers = {EAnswer::Yes, EAnswer::Yes};
    m_app->Context().DeleteEntry(2024, 3, 5);
    Flush();
    EXPECT_EQ(Frame().StickyNote(2024, 3, 5), nullptr);
    EXPECT_EQ(Store().ReadStickyNote(CDateKey::Day(2024, 3, 5)), 0u);
    EXPECT_EQ(Store().ReadEntry(CDateKey::Day(2024, 3, 5)), 0u);
    // With No as the second answer, the entry is deleted but its note stays in both the frame and
    // the store.
    m_ui->answers = {EAnswer::Yes, EAnswer::No};
    m_app->Context().DeleteEntry(2024, 3, 6);
    Flush();
    EXPECT_EQ(Store().ReadEntry(CDateKey::Day(2024, 3, 6)), 0u);
    EXPECT_NE(Frame().StickyNote(2024, 3, 6), nullptr);
    EXPECT_NE(Store().ReadStickyNote(CDateKey::Day(2024, 3, 6)), 0u);
}

TEST_F(StickyNotesTest, NotesBlinkOnlyWithinTheirPeriod) {
    // m_change is applied to the settings the program starts with.
    m_change = [](CAppSettings& s) { s.titleColBlinkInterval = 1; };
    // The fixture's clock says 2026-12-13.
    StartAt(QRect(200, 40, 800, 600), [](CDiaryStore& store) {
        // inside blinks and ends today, so the clock's date is within its period. after starts
        // tomorrow, so it must never be drawn in the off phase.
        CStickyNoteRecord inside = L::NewNote(CAppSettings(), u"in"_s, 2026, 12, 13, 100);
        inside.blink = 1;
        inside.hasEnd = true;
        inside.end = CDateKey::Day(2026, 12, 13);
        ASSERT_TRUE(store.WriteStickyNote(CDateKey::Day(2026, 12, 13), inside));
        CStickyNoteRecord after = inside;
        after.hasEnd = false;
        after.hasStart = true;
        after.start = CDateKey::Day(2026, 12, 14);
        ASSERT_TRUE(store.WriteStickyNote(CDateKey::Day(2026, 12, 14), after));
    });
    CTagWnd* inside = Frame().StickyNote(2026, 12, 13);
    CTagWnd* after = Frame().StickyNote(2026, 12, 14);
    ASSERT_TRUE(inside && after);
    int ticks = 0, offSeen = 0, onSeen = 0;
    QObject::connect(&m_app->Events(), &CShellEvents::blinkPhaseChanged, [&](bool) {
        ++ticks;
    });
    // WaitForMoreEvents blocks until something arrives, so each pass handles at least one event.
    // The inside note is sampled once per pass, and both phases must have been seen by the sixth
    // phase change.
    while (ticks < 6) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        (inside->DrawnOff() ? offSeen : onSeen)++;
        EXPECT_FALSE(after->DrawnOff());
    }
    EXPECT_GT(offSeen, 0);
    EXPECT_GT(onSeen, 0);
}

TEST_F(StickyNotesTest, TranslucencyIsForcedOffWithoutACompositor) {
    // Asks for translucent notes; start-up must set the value back to 0 because the platform
    // reports no translucency.
    m_change = [](CAppSettings& s) { s.tagTransparent = 1; };
    StartAt(QRect(200, 40, 800, 600));
    // The test platform shows no window opacity.
    ASSERT_FALSE(CMainFrame::TranslucentWindowsAvailable());
    EXPECT_EQ(m_app->Settings().tagTransparent, 0);
}

TEST_F(StickyNotesTest, DisplaySettingsAreTakenOverByEveryWindow) {
    // Starting values that the appearance change below reverses: no weekday in tab captions, the
    // day bar on the left, and a translucency rate of 40 for all notes.
    m_change = [](CAppSettings& s) {
        s.tabWeekday = 0;
        s.dayBarLeft = 1;
        s.mainWindowColorSpecify = 1;
        s.tagTransparentRate = 40;
        s.tagTransparentSetAll = 1;
    };
    StartAt(QRect(200, 40, 900, 650), [](CDiaryStore& store) { WriteNote(store, CDateKey::Day(2024, 3, 6), u"x"_s, 1, 0); });
    // As where window opacity shows.
    Frame().SetTranslucency(true);
    m_app->Settings().tagTransparent = 1;
    Frame().ApplyNoteOpacity();
    CTagWnd* note = Frame().StickyNote(2024, 3, 6);
    ASSERT_TRUE(note);
    // 153 matches 255 × (100 − 40) / 100 for the rate 40. The rate 0 set below gives 255.
    EXPECT_EQ(note->Opacity(), 153);
    ASSERT_TRUE(Frame().OpenDiary(2024, 3, 5, true));
    Flush();
    const auto caption = [this]() { return m_app->Tabs().At(m_app->Tabs().Find(2024, 3, 5)).caption; };
    EXPECT_FALSE(caption().contains(u'('));
    CLumivaneView* view = Frame().MdiClient()->findChild<CLumivaneView*>();
    ASSERT_TRUE(view);
    // dayBarLeft 1 puts the side bar left of the MDI client.
    EXPECT_TRUE(Frame().SideBar()->x() < Frame().MdiClient()->x());

    // The values start from the current settings. After ApplyAppearance the settings must read
    // back as exactly v.
    SAppearance v = SAppearance::FromSettings(m_app->Settings());
    v.tabWeekday = 1;
    v.dayBarLeft = 0;
    v.tagTransparentRate = 0;
    v.bodyBackColour = 0x336699;
    v.styleColor = 2;
    v.blinkInterval = 900;
    Frame().ApplyAppearance(v);
    Flush();
    EXPECT_EQ(SAppearance::FromSettings(m_app->Settings()), v);
    // tabWeekday 1 appends the weekday in parentheses; 2024-03-05 is a Tuesday, 火.
    EXPECT_EQ(caption(), u"2024年03月05日(火)"_s);
    EXPECT_EQ(note->Opacity(), 255);
    EXPECT_TRUE(Frame().SideBar()->x() > Frame().MdiClient()->x());
    // bodyBackColour is read with red in the low byte: 0x336699 gives red 0x99, green 0x66, blue
    // 0x33.
    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0x99, 0x66, 0x33));
}

}  // namespace
