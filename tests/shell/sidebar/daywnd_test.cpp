// The sidebar's day list on a host of its own with a year index built from a small store:
// the date menus' items by state and their swatches, smooth scrolling, the painted rows,
// the text a row shows, clicks, double clicks and context menus, and the data of an
// attachment dragged out.
#include "shell/sidebar/daywnd.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtEndian>
#include <map>
#include <set>
#include <string>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "core/store/picturenames.h"
#include "shell/sidebar/daymenus.h"
#include "tests/support/fakesidebarhost.h"
#include "shell/sidebar/sidebarhost.h"
#include "core/calendar/yearindex.h"
#include "tests/support/storefixture.h"

namespace {

constexpr int kYear = 2024;  // 1 January 2024 is a Monday

// Compares colours as "(r,g,b)" strings so a failed check prints readable triples; alpha is
// dropped, so two colours that differ only in alpha compare equal.
QString ColourText(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// A sidebar of its own: the index, the settings and the frame's answers, recording every call.
class CFakeHost : public CFakeSidebarState {
public:
    // One recorded call: the command id (or another small code, depending on the list it is stored
    // in) and the date it was made for. The attachment number is set only for calls that name an
    // attachment. The defaulted equality lets whole vectors of calls be compared in one check.
    struct SCommand {
        int command, year, month, day;
        std::optional<std::uint32_t> attachment;
        friend bool operator==(const SCommand&, const SCommand&) = default;
    };

    // The displayed year is whatever year the fixture last reloaded the index for, so the list and
    // the host never disagree on it.
    int DisplayedYear() const override { return index.Year(); }
    int DisplayedMonth() const override { return month; }
    // Month changes are logged separately from changes made from the list, so a test can tell
    // which path set the month.
    void SetDisplayedMonth(int m) override {
        month = m;
        log.push_back("month " + std::to_string(m));
    }
    void SetDisplayedMonthFromList(int m) override {
        month = m;
        log.push_back("list month " + std::to_string(m));
    }
    void ShowYear(int) override {}
    void ShowMonth(int, int, int) override {}
    // Each query is recorded with code 0 so a test can check which date the menu asked about. A
    // month-level query passes day 0, which QDate would reject, so it is looked up as the 1st of
    // that month; a note stored on the 1st therefore also counts for the month.
    bool HasStickyNote(int y, int m, int d) const override {
        stickyQueries.push_back({0, y, m, d, std::nullopt});
        return stickyNotes.count(QDate(y, m, d == 0 ? 1 : d)) != 0;
    }
    // The first field records the kept flag as 1 or 0, so the expected vectors can write kept and
    // non-kept opens as plain integers.
    void OpenDiary(int y, int m, int d, bool kept) override {
        opened.push_back({kept ? 1 : 0, y, m, d, std::nullopt});
        log.push_back("open");
    }
    // Only logged, so tests can check that saving happens before a menu is shown or on focus.
    void SaveModifiedDiaries() override { log.push_back("save"); }
    // Records the command and its date together, and logs "command" so its order against "save"
    // and "menu" can be checked.
    void RunDateCommand(int command, int y, int m, int d, std::optional<std::uint32_t> attachment) override {
        commands.push_back({command, y, m, d, attachment});
        log.push_back("command");
    }

    // Starts at January to match a list that has just been loaded at the top of the year.
    int month = 1;
    std::set<QDate> stickyNotes;

    // Mutable because HasStickyNote is const but still has to record each query.
    mutable std::vector<SCommand> stickyQueries;
    std::vector<SCommand> opened;  // command field: 1 kept, 0 not
    std::vector<SCommand> commands;
    std::vector<std::string> log;
};

// ---- The date menus ------------------------------------------------------------------------

// The commands of a menu and its submenus in order; -1 for a separator.
std::vector<int> Commands(const QMenu& menu) {
    // Submenus are flattened in place, so the style items and the exit item appear in one sequence
    // in menu order; separators become -1 so the layout checks can find them.
    std::vector<int> out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            out.push_back(-1);
        } else if (a->menu()) {
            const auto inner = Commands(*a->menu());
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            // An item's command is read from its data, the same value the enabled-item checks
            // compare against its id.
            out.push_back(a->data().toInt());
        }
    }
    return out;
}

// Items are looked up by the object name ControlObjectName gives the command, which also finds
// items nested in submenus because findChild searches recursively.
QAction* FindAction(QMenu& menu, int command) { return menu.findChild<QAction*>(ControlObjectName(command)); }

// One menu case. Present and absent are checked against the flattened command list; disabled and
// enabled look up the actual actions, so an id listed there must also exist in the menu.
struct SMenuCase {
    const char* name;
    DayMenus::EKind kind;
    DayMenus::SState state;
    std::vector<int> present;
    std::vector<int> absent;
    std::vector<int> disabled;
    std::vector<int> enabled;
};

// Builds a state from flags named by what each case varies; the seventh field is always true in
// these cases.
DayMenus::SState State(bool onRow, bool writable, bool sticky, bool move, bool exit, bool viewer) {
    return {onRow, writable, sticky, move, exit, viewer, true};
}

TEST(DayMenusTest, ItemsFollowKindAndState) {
    using K = DayMenus::EKind;
    // For example, the "day below the last row" case passes onRow false: items that need a row
    // (open, delete, sticky note, link, colour) must be disabled, while moving to today and exit
    // stay usable.
    const std::vector<SMenuCase> cases = {
        {"day, full", K::kDay, State(true, true, false, true, true, true),
         {CmdId::OpenDay, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::CopyDiaryLink, CmdId::TitleColour, CmdId::StyleNone, CmdId::Style10, CmdId::MoveToToday, CmdId::Exit},
         {CmdId::RemoveStickyNote, CmdId::DayListOpen, CmdId::OpenWithApp, CmdId::CopyAttachment, CmdId::CopyPictureLink, CmdId::RotateRight},
         {},
         {CmdId::OpenDay, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::CopyDiaryLink, CmdId::TitleColour, CmdId::Style5, CmdId::MoveToToday, CmdId::Exit}},
        {"day with a sticky note", K::kDay, State(true, true, true, true, true, true), {CmdId::RemoveStickyNote}, {CmdId::AttachStickyNote}, {}, {CmdId::RemoveStickyNote}},
        {"day, read-only store", K::kDay, State(true, false, false, true, true, true),
         {CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::TitleColour},
         {},
         {CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::TitleColour, CmdId::Style1},
         {CmdId::OpenDay, CmdId::CopyDiaryLink}},
        {"day below the last row", K::kDay, State(false, true, false, true, true, true),
         {CmdId::OpenDay, CmdId::DeleteEntry},
         {},
         {CmdId::OpenDay, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::CopyDiaryLink, CmdId::TitleColour},
         {CmdId::MoveToToday, CmdId::Exit}},
        {"day in the calendar", K::kDay, State(true, true, false, false, false, true), {CmdId::OpenDay}, {CmdId::MoveToToday, CmdId::Exit}, {}, {}},
        {"month note", K::kMonth, State(true, true, false, true, true, true),
         {CmdId::OpenMonthNote, CmdId::DeleteMonthNote, CmdId::AttachMonthStickyNote, CmdId::CopyMonthNoteLink, CmdId::MoveToThisMonth, CmdId::Exit},
         {CmdId::OpenDay, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::TitleColour, CmdId::StyleNone},
         {},
         {CmdId::OpenMonthNote, CmdId::DeleteMonthNote, CmdId::AttachMonthStickyNote, CmdId::CopyMonthNoteLink}},
        {"month note with a sticky note, below the rows", K::kMonth, State(false, true, true, false, true, true),
         {CmdId::OpenMonthNote, CmdId::RemoveMonthStickyNote},
         {CmdId::AttachMonthStickyNote, CmdId::MoveToThisMonth},
         {CmdId::DeleteMonthNote},
         {CmdId::OpenMonthNote, CmdId::RemoveMonthStickyNote}},
        {"year note, read-only", K::kYear, State(true, false, false, true, true, true),
         {CmdId::OpenYearNote, CmdId::DeleteYearNote, CmdId::AttachYearStickyNote, CmdId::CopyYearNoteLink, CmdId::Exit},
         {CmdId::OpenMonthNote, CmdId::MoveToThisMonth},
         {CmdId::DeleteYearNote, CmdId::AttachYearStickyNote},
         {CmdId::OpenYearNote, CmdId::CopyYearNoteLink}},
        {"picture", K::kPicture, State(true, true, false, true, false, true),
         {CmdId::DayListOpen, CmdId::OpenWithApp, CmdId::CopyAttachment, CmdId::CopyPictureLink, CmdId::RotateRight, CmdId::RotateLeft, CmdId::Rotate180, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::CopyDiaryLink, CmdId::TitleColour, CmdId::MoveToToday},
         {CmdId::OpenDay, CmdId::Exit},
         {},
         {CmdId::DayListOpen, CmdId::OpenWithApp, CmdId::CopyAttachment, CmdId::CopyPictureLink, CmdId::RotateRight}},
        {"picture without the internal viewer, read-only", K::kPicture, State(true, false, false, true, false, false),
         {CmdId::DayListOpen, CmdId::CopyAttachment, CmdId::CopyPictureLink},
         {CmdId::OpenWithApp},
         {CmdId::RotateRight, CmdId::RotateLeft, CmdId::Rotate180, CmdId::DeleteEntry},
         {CmdId::DayListOpen, CmdId::CopyAttachment, CmdId::CopyPictureLink}},
        {"file", K::kFile, State(true, true, false, true, false, true),
         {CmdId::DayListOpen, CmdId::OpenWithApp, CmdId::CopyAttachment, CmdId::DeleteEntry, CmdId::CopyDiaryLink},
         {CmdId::CopyPictureLink, CmdId::RotateRight, CmdId::RotateLeft, CmdId::Rotate180, CmdId::Exit},
         {},
         {CmdId::CopyAttachment}},
    };
    // The trace names the case, so a failure inside the loop says which kind and state produced
    // it.
    for (const SMenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = DayMenus::Make(c.kind, c.state);
        const std::vector<int> commands = Commands(*menu);
        // Each failure message streams the id, since several ids are checked per case.
        for (int id : c.present) EXPECT_NE(std::find(commands.begin(), commands.end(), id), commands.end()) << id;
        for (int id : c.absent) EXPECT_EQ(std::find(commands.begin(), commands.end(), id), commands.end()) << id;
        for (int id : c.disabled) {
            QAction* a = FindAction(*menu, id);
            ASSERT_NE(a, nullptr) << id;
            EXPECT_FALSE(a->isEnabled()) << id;
        }
        for (int id : c.enabled) {
            QAction* a = FindAction(*menu, id);
            ASSERT_NE(a, nullptr) << id;
            EXPECT_TRUE(a->isEnabled()) << id;
            // An enabled item must also carry its own id as data, because Commands and the list's
            // command dispatch read the id from there.
            EXPECT_EQ(a->data().toInt(), id);
            // An item passes if it has either plain text or icon text, since a style swatch item
            // may be shown by its icon.
            EXPECT_FALSE(a->text().isEmpty() && a->iconText().isEmpty()) << id;
        }
        // No separator first, last or twice in a row; the exit item follows one.
        ASSERT_FALSE(commands.empty());
        EXPECT_NE(commands.front(), -1);
        EXPECT_NE(commands.back(), -1);
        // Starting at 1 lets each command be compared with the one before it, which covers both
        // the doubled separator check and the rule that exit follows a separator.
        for (std::size_t i = 1; i < commands.size(); ++i) {
            EXPECT_FALSE(commands[i] == -1 && commands[i - 1] == -1) << i;
            if (commands[i] == CmdId::Exit) {
                EXPECT_EQ(commands[i - 1], -1);
            }
        }
    }
}

TEST(DayMenusTest, CaptionsComeFromTheCommandTable) {
    // Default-constructed state: captions are checked without any state-dependent choice of items.
    const auto day = DayMenus::Make(DayMenus::EKind::kDay, {});
    EXPECT_EQ(FindAction(*day, CmdId::OpenDay)->text(), QStringLiteral("開く(&O)"));
    EXPECT_EQ(FindAction(*day, CmdId::DeleteEntry)->text(), QStringLiteral("日記を削除(&D)"));
    EXPECT_EQ(FindAction(*day, CmdId::MoveToToday)->text(), QStringLiteral("今日に移動(&E)"));
    EXPECT_EQ(FindAction(*day, CmdId::Exit)->text(), QStringLiteral("ルミヴェインの終了(&X)"));
    const auto picture = DayMenus::Make(DayMenus::EKind::kPicture, {});
    EXPECT_EQ(FindAction(*picture, CmdId::CopyAttachment)->text(), QStringLiteral("画像のコピー(&I)"));
    EXPECT_EQ(FindAction(*picture, CmdId::DayListOpen)->text(), QStringLiteral("日記を開く(&O)"));
    const auto file = DayMenus::Make(DayMenus::EKind::kFile, {});
    EXPECT_EQ(FindAction(*file, CmdId::CopyAttachment)->text(), QStringLiteral("ファイルのコピー(&I)"));
    const auto year = DayMenus::Make(DayMenus::EKind::kYear, {});
    // Only non-empty is required here; the exact text is not fixed by this test.
    EXPECT_FALSE(FindAction(*year, CmdId::DeleteYearNote)->text().isEmpty());
}

TEST(DayMenusTest, StyleSwatchesAreFilledFramedAndHighlighted) {
    struct SCase {
        int command;
        QColor background;
    };
    // Four styles spread across the range, including the no-style item, whose swatch is plain
    // white.
    for (const SCase& c : {SCase{CmdId::StyleNone, QColor(255, 255, 255)}, SCase{CmdId::Style1, QColor(255, 255, 128)},
                           SCase{CmdId::Style6, QColor(191, 144, 0)}, SCase{CmdId::Style10, QColor(118, 118, 118)}}) {
        SCOPED_TRACE(c.command);
        const QImage plain = DayMenus::StyleSwatch(c.command, false).toImage();
        const QImage lit = DayMenus::StyleSwatch(c.command, true).toImage();
        // At the default resolution a swatch is 100 by 22; the corners (0,0) and (99,21) belong to
        // the grey frame.
        ASSERT_EQ(plain.size(), QSize(100, 22));
        EXPECT_EQ(ColourText(plain.pixelColor(0, 0)), ColourText(QColor(160, 160, 160)));
        EXPECT_EQ(ColourText(plain.pixelColor(99, 21)), ColourText(QColor(160, 160, 160)));
        // Inside the frame the swatch is filled with its style's background, so it shows both at
        // (3,3) and one pixel in at (1,1).
        EXPECT_EQ(ColourText(plain.pixelColor(3, 3)), ColourText(c.background));
        EXPECT_EQ(ColourText(plain.pixelColor(1, 1)), ColourText(c.background));
        // The highlighted swatch draws a black ring one pixel inside the grey frame, so (1,1) and
        // (98,20) turn black while the corner keeps its grey.
        EXPECT_EQ(ColourText(lit.pixelColor(1, 1)), ColourText(QColor(0, 0, 0)));
        EXPECT_EQ(ColourText(lit.pixelColor(98, 20)), ColourText(QColor(0, 0, 0)));
        EXPECT_EQ(ColourText(lit.pixelColor(0, 0)), ColourText(QColor(160, 160, 160)));
    }
    // At 192 dpi, twice 96, the swatch doubles to 200 by 44, so its size follows the resolution
    // passed in.
    EXPECT_EQ(DayMenus::StyleSwatch(CmdId::Style1, false, 192).size(), QSize(200, 44));

    // The style items carry the swatch, highlighted when selected.
    const auto menu = DayMenus::Make(DayMenus::EKind::kDay, {});
    QAction* style = FindAction(*menu, CmdId::Style4);
    ASSERT_NE(style, nullptr);
    // The icon has a normal and a selected mode, so a menu that draws the selected item in the
    // Selected mode shows the black ring.
    const QImage normal = style->icon().pixmap(QSize(100, 22), QIcon::Normal).toImage();
    const QImage selected = style->icon().pixmap(QSize(100, 22), QIcon::Selected).toImage();
    EXPECT_EQ(ColourText(normal.pixelColor(5, 5)), ColourText(QColor(255, 128, 128)));
    EXPECT_EQ(ColourText(normal.pixelColor(1, 1)), ColourText(QColor(255, 128, 128)));
    EXPECT_EQ(ColourText(selected.pixelColor(1, 1)), ColourText(QColor(0, 0, 0)));

    // The submenu draws them at full size.
    auto* styles = qobject_cast<QMenu*>(style->parent());
    ASSERT_NE(styles, nullptr);
    const QRect item = styles->actionGeometry(style);
    EXPECT_GE(item.width(), 100);
    EXPECT_GE(item.height(), 22);
    const QImage drawn = styles->grab().toImage();
    QRect swatch;
    // The swatch's left edge is found by scanning the item's middle line for the first frame-grey
    // pixel, so the test does not depend on how wide the style or the checkmark margin is.
    for (int x = item.left(); x < item.right() && swatch.isNull(); ++x)
        if (drawn.pixelColor(x, item.center().y()) == QColor(160, 160, 160)) swatch = QRect(x, item.top(), 100, 22);
    ASSERT_FALSE(swatch.isNull());
    // Fifty pixels in, three down from the item's top: the style's fill must appear unscaled
    // inside the drawn menu.
    EXPECT_EQ(ColourText(drawn.pixelColor(swatch.left() + 50, item.top() + 3)), ColourText(QColor(255, 128, 128)));
    // The swatch's right frame lies 99 pixels from its left edge, so it is drawn at its full
    // 100-pixel width, not shrunk to fit the item.
    EXPECT_EQ(ColourText(drawn.pixelColor(swatch.left() + 99, item.center().y())), ColourText(QColor(160, 160, 160)));
}

// ---- The day list --------------------------------------------------------------------------

class DayWndTest : public StoreFixture {
protected:
    // The store gets six dated entries and two attachments, then Jan 1 and Jan 8 become holidays
    // before the index is built, so the index sees both.
    void SetUp() override {
        StoreFixture::SetUp();
        m_store = NewStore();
        Fill();
        m_host.holidays[QDate(kYear, 1, 1)] = QStringLiteral("元日");
        m_host.holidays[QDate(kYear, 1, 8)] = QStringLiteral("成人の日");
        ReloadIndex();
    }

    // The saves cover a title only, a body only, a holiday with a title, colours only, colours
    // with a differing fourth field, and a day that only carries attachments.
    void Fill() {
        auto save = [this](int m, int d, const QString& title, const QString& text, STitleColours colours = {}) {
            SEntryContent content;
            content.entry.title = title;
            content.entry.colours = colours;
            content.plainText = text;
            // A failed save stops the helper lambda; the tests that follow would then see a
            // sparser index.
            ASSERT_TRUE(m_store->SaveEntry(CDateKey::Day(kYear, m, d), content));
        };
        // The stored colour keeps red in the low byte, so 0x00FF0000 paints as (0,0,255); likewise
        // 0x00206040 paints as (0x40,0x60,0x20) in the painting tests.
        save(1, 3, QStringLiteral("三日の題"), QStringLiteral("本文"), {0x00FF0000u, false, 0, 0, true});  // blue
        save(1, 4, QString(), QStringLiteral("四日の本文\n二行目"));
        save(1, 8, QStringLiteral("祝日の題"), QString());
        // A background colour and no text, so the row is not marked as having content.
        save(1, 9, QString(), QString(), {0, true, 0x00206040u, 0, true});  // colours only
        // Differs from the 9th only in its fourth field, which the painting test treats as the
        // blinking row; the title makes it count as content.
        save(1, 10, QStringLiteral("点滅"), QString(), {0, true, 0x00206040u, 2, true});
        save(1, 15, QStringLiteral("添付"), QString());
        // A picture with its thumbnail (solid red) and a file.
        QImage red(30, 21, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(red.save(&buffer, "BMP"));
        QImage picture(60, 42, QImage::Format_RGB32);
        picture.fill(QColor(255, 0, 0));
        ASSERT_TRUE(picture.save(PathOf(QStringLiteral("a.png")), "PNG"));
        // The picture is attachment 1 and the file attachment 2 on Jan 15; the number order is the
        // icon order the tests expect.
        ASSERT_TRUE(m_store->AddAttachment(PathOf(QStringLiteral("a.png")), CDateKey::Day(kYear, 1, 15), 1));
        ASSERT_TRUE(m_store->AddThumbnailData(bmp, QStringLiteral("a.png"), CDateKey::Day(kYear, 1, 15), 1));
        WriteFile(QStringLiteral("b.txt"), "text");
        ASSERT_TRUE(m_store->AddAttachment(PathOf(QStringLiteral("b.txt")), CDateKey::Day(kYear, 1, 15), 2));
    }

    void ReloadIndex(CYearIndex::SFilter filter = {}) {
        // Reloads for the whole of kYear with the given filter, using the store's picture check to
        // tell pictures from files.
        m_host.index.Reload(*m_store, kYear, true, filter, &PictureNames::IsAttachmentPicture);
    }

    // A list of `rows` rows' height and 300 wide in a parent, with its scroll bar beside it.
    CDayWnd& List(int rows = 10) {
        // Replacing the parent destroys the previous parent, and with it any earlier list, which
        // is its child; m_list is a raw pointer the parent owns.
        m_parent = std::make_unique<QWidget>();
        m_list = new CDayWnd(m_host, m_parent.get());
        // The DPI is fixed at 96 so row heights and swatch sizes do not depend on the screen
        // running the test.
        m_list->SetDpi(96);
        // The height is a whole number of rows, so the bottom of the view falls on a row boundary.
        m_list->resize(300, rows * m_list->RowHeight());
        m_list->Reload();
        return *m_list;
    }
    // Row height is read from the widget each time, so the tests stay valid whatever font size the
    // row height comes from.
    int Rh() const { return m_list->RowHeight(); }
    int Strip() const { return m_list->DayStripWidth(); }
    // Ten pixels into the text area, right of the weekday column, where a click hits the row text
    // and not an icon.
    int TextX() const { return m_list->DayStripWidth() + m_list->WeekdayWidth() + 10; }
    // The centre of a row's text area, the row made the top row first when asked.
    QPoint TextPoint(int row) const { return {TextX(), m_list->RowRect(row).center().y()}; }
    // Half the strip width, inside the strip on the left that shows the day of month.
    QPoint StripPoint(int row) const { return {Strip() / 2, m_list->RowRect(row).center().y()}; }
    // Row index = days since Jan 1, so Jan 1 is row 0 and Feb 1 is row 31.
    static int RowOf(int m, int d) { return QDate(kYear, 1, 1).daysTo(QDate(kYear, m, d)); }

    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        // The global position is derived from the widget, so handlers that read global coordinates
        // see a consistent point.
        QMouseEvent e(type, QPointF(pos), QPointF(m_list->mapToGlobal(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(m_list, &e);
    }
    void Press(QPoint pos, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, pos, b, b); }
    void Release(QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
    }
    void Move(QPoint pos, Qt::MouseButtons held = Qt::NoButton) {
        Mouse(QEvent::MouseMove, pos, Qt::NoButton, held);
    }
    void Click(QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
        Press(pos, b);
        Release(pos, b);
    }
    // Same order as Qt: press, release, double-click event, release. The first click therefore
    // still arms the pending single click, which the double click must cancel.
    void DoubleClick(QPoint pos) {
        Click(pos);
        Mouse(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
        Release(pos);
    }
    // A positive delta scrolls up and a negative one down; 120 is one notch. The pointer sits near
    // the top of the text area.
    void Wheel(int delta) {
        const QPoint pos(TextX(), 10);
        QWheelEvent e(QPointF(pos), QPointF(m_list->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_list, &e);
    }
    // Steps the smooth scroll to its end; the positions passed on the way.
    std::vector<int> Settle() {
        std::vector<int> positions;
        // Capped at 1000 steps so a scroll that never settles ends the loop; the check below then
        // reports it.
        for (int i = 0; i < 1000 && m_list->IsScrolling(); ++i) {
            m_list->StepScroll();
            positions.push_back(m_list->Position());
        }
        EXPECT_FALSE(m_list->IsScrolling());
        return positions;
    }
    QImage Grab() { return m_list->grab().toImage(); }
    QString Pixel(const QImage& image, QPoint p) { return ColourText(image.pixelColor(p)); }
    // The colour at the left end of a row's background, below the marker and left of the day.
    QString AreaStart(int row) { return Pixel(Grab(), {Strip() + 2, m_list->RowRect(row).top() + 7}); }

    // Runs a right click at `pos`, choosing the item `choose` (0: none); the menu's commands.
    std::vector<int> RightClick(QPoint pos, int choose, std::map<int, bool>* enabled = nullptr) {
        std::vector<int> seen;
        // The hook replaces the menu's exec, so no menu blocks the test. It records "menu" in the
        // host log to fix its order, reads the flattened commands, and returns the chosen item or
        // null for none.
        m_list->execMenu = [&](QMenu& menu, QPoint) -> QAction* {
            m_host.log.push_back("menu");
            seen = Commands(menu);
            if (enabled) {
                // Only actions with object names are recorded, which skips separators and submenu
                // actions that carry no command.
                for (QAction* a : menu.findChildren<QAction*>())
                    if (!a->objectName().isEmpty()) (*enabled)[a->data().toInt()] = a->isEnabled();
            }
            return choose ? FindAction(menu, choose) : nullptr;
        };
        Click(pos, Qt::RightButton);
        return seen;
    }
    static bool Has(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

    std::unique_ptr<CDiaryStore> m_store;
    CFakeHost m_host;
    std::unique_ptr<QWidget> m_parent;
    CDayWnd* m_list = nullptr;
};

// ---- Scrolling -----------------------------------------------------------------------------

TEST_F(DayWndTest, WheelNotchSetsThreeRowsAndTheSmoothScrollEndsOnTarget) {
    CDayWnd& list = List();
    // One notch down, 120 units, sets the target three rows down at once, while the position only
    // moves as the scroll is stepped.
    Wheel(-120);
    EXPECT_EQ(list.Target(), 3 * Rh());
    EXPECT_EQ(list.Position(), 0);
    Settle();
    EXPECT_EQ(list.Position(), 3 * Rh());
    // The scroll bar only follows the position, so it reads three rows only after settling.
    EXPECT_EQ(list.ScrollBar()->value(), 3 * Rh());
    EXPECT_EQ(list.TopRow(), 3);
    // Half notches add up to one.
    Wheel(60);
    EXPECT_EQ(list.Target(), 3 * Rh());
    Wheel(60);
    EXPECT_EQ(list.Target(), 0);
}

TEST_F(DayWndTest, SmoothScrollTakesQuarterStepsCutTowardZero) {
    CDayWnd& list = List();
    list.ScrollToTarget(5);
    // Each step adds a quarter of the remaining distance, dropping the fraction. From 0 to 5: 5/4
    // = 1 gives 1, 4/4 = 1 gives 2, then 3/4 = 0, so the position jumps to the target.
    EXPECT_EQ(Settle(), (std::vector<int>{1, 2, 5}));

    list.ScrollToTopRow(0);
    list.ScrollToTarget(100);
    // Worked from 0 to 100: +25, then 75/4 = 18 to 43, 57/4 = 14 to 57, and so on; at 97, 3/4 = 0,
    // so the last step lands exactly on 100.
    EXPECT_EQ(Settle(), (std::vector<int>{25, 43, 57, 67, 75, 81, 85, 88, 91, 93, 94, 95, 96, 97, 100}));
    list.ScrollToTarget(0);
    // Downward the quarters are negative and are cut toward zero as well: from 100, -25 gives 75,
    // -75/4 = -18 gives 57, and so on, until at 3 the step -3/4 is 0 and the position jumps to 0.
    EXPECT_EQ(Settle(), (std::vector<int>{75, 57, 43, 33, 25, 19, 15, 12, 9, 7, 6, 5, 4, 3, 0}));
}

TEST_F(DayWndTest, TargetsAreClampedAndMonthStepsAreThirtyOneRows) {
    CDayWnd& list = List(10);
    // kYear is a leap year, so there are 366 rows; the maximum leaves the last 10 visible, as a
    // 10-row list shows 10 rows.
    EXPECT_EQ(list.Maximum(), 366 * Rh() - 10 * Rh());
    // Scrolling up from the top clamps the target to 0; since the target equals the position, no
    // smooth scroll starts.
    list.ScrollRows(-5);
    EXPECT_EQ(list.Target(), 0);
    EXPECT_FALSE(list.IsScrolling());
    // A month step is 31 rows; from row 0 that lands on Feb 1 (RowOf(2,1) = 31).
    list.ScrollRows(CDayWnd::kMonthRows);
    EXPECT_EQ(list.Target(), 31 * Rh());
    Settle();
    EXPECT_EQ(list.TopRow(), RowOf(2, 1));
    list.ScrollRows(1000);
    EXPECT_EQ(list.Target(), list.Maximum());
    Settle();
    EXPECT_EQ(list.Position(), list.Maximum());

    // Mar 20 is row 31 + 29 + 19 = 79. Making it the last visible row puts the position at 80 rows
    // minus the view height, so the bottom pixel line hits row 79.
    list.ScrollToRowLast(RowOf(3, 20));
    EXPECT_EQ(list.Position(), (RowOf(3, 20) + 1) * Rh() - list.height());
    EXPECT_EQ(list.RowAt({TextX(), list.height() - 1}), RowOf(3, 20));
    // Row 365 as the top row would scroll past the end, so it is clamped to the maximum.
    list.ScrollToTopRow(365);
    EXPECT_EQ(list.Position(), list.Maximum());
}

TEST_F(DayWndTest, DragScrollFollowsThePointerAndSnapsToARowOnRelease) {
    CDayWnd& list = List();
    const QPoint start(TextX(), 5 * Rh());
    // A press alone arms a pending click; moving with the button held turns it into a drag scroll
    // and cancels the click.
    Press(start);
    EXPECT_TRUE(list.HasPendingClick());
    Move(start - QPoint(0, 40), Qt::LeftButton);
    EXPECT_FALSE(list.HasPendingClick());
    // Moving the pointer 40 pixels up scrolls the content 40 pixels down, so it follows the
    // pointer directly, without smooth steps.
    EXPECT_EQ(list.Target(), 40);
    Release(start - QPoint(0, 40));
    // On release the target snaps to a row boundary, here one row, and settling then lands on a
    // whole-row position.
    EXPECT_EQ(list.Target(), Rh());
    Settle();
    EXPECT_EQ(list.Position() % Rh(), 0);
    // Neither the drag nor its release opened a day.
    EXPECT_TRUE(m_host.opened.empty());

    // Upward past the start: clamped to 0.
    Press(start);
    Move(start + QPoint(0, 200), Qt::LeftButton);
    EXPECT_EQ(list.Target(), 0);
    Release(start + QPoint(0, 200));
    Settle();
    EXPECT_EQ(list.Position(), 0);
}

TEST_F(DayWndTest, ScrollBarLinesAndPagesAreSmoothTheThumbIsImmediate) {
    CDayWnd& list = List();
    QScrollBar* bar = list.ScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), m_parent.get());
    EXPECT_EQ(bar->maximum(), list.Maximum());
    // A line step on the bar moves the target one row but leaves both position and bar value in
    // place until the smooth scroll is stepped.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(list.Target(), Rh());
    EXPECT_EQ(list.Position(), 0);
    EXPECT_EQ(bar->value(), 0);
    Settle();
    EXPECT_EQ(bar->value(), Rh());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step moves one view height from the current target.
    EXPECT_EQ(list.Target(), Rh() + list.height());
    Settle();

    // While the thumb is held, setting its position moves the list at once and starts no smooth
    // scroll.
    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    EXPECT_EQ(list.Position(), 100);
    EXPECT_FALSE(list.IsScrolling());
    bar->setSliderDown(false);
    // Releasing the thumb at 100 snaps the target to a row boundary, here the third row, which the
    // smooth scroll then reaches.
    EXPECT_EQ(list.Target(), 3 * Rh());
    Settle();
    EXPECT_EQ(list.Position(), 3 * Rh());
}

// ---- Painting ------------------------------------------------------------------------------

TEST_F(DayWndTest, RowBackgroundsByWeekdayHolidayHoverTodayAndOwnColours) {
    struct SCase {
        const char* name;
        int month, day;
        std::function<void(CFakeHost&)> setup;
        bool hover;
        QColor expected;
    };
    // Jan 1 is a Monday but a holiday, so it takes the Sunday colour. Hover takes 25 from red: 255
    // to 230 on weekdays and Sundays, 240 to 215 on Saturdays, 0x40 to 0x40 - 25 on an own colour.
    const std::vector<SCase> cases = {
        {"weekday", 1, 2, {}, false, QColor(255, 255, 255)},
        {"Sunday", 1, 7, {}, false, QColor(255, 200, 200)},
        {"holiday on a Monday", 1, 1, {}, false, QColor(255, 200, 200)},
        {"Saturday", 1, 6, {}, false, QColor(240, 240, 255)},
        {"Saturday without its colour", 1, 6, [](CFakeHost& h) { h.settings.etcEnableSaturdayColor = 0; }, false,
         QColor(255, 255, 255)},
        {"weekday under the pointer", 1, 2, {}, true, QColor(230, 255, 255)},
        {"Sunday under the pointer", 1, 7, {}, true, QColor(230, 200, 200)},
        {"Saturday under the pointer", 1, 6, {}, true, QColor(215, 240, 255)},
        {"today", 1, 11, [](CFakeHost& h) { h.today = QDate(kYear, 1, 11); }, false, QColor(215, 215, 255)},
        {"today on a Sunday", 1, 14, [](CFakeHost& h) { h.today = QDate(kYear, 1, 14); }, false,
         QColor(215, 160, 200)},
        {"own background", 1, 9, {}, false, QColor(0x40, 0x60, 0x20)},
        {"own background under the pointer", 1, 9, {}, true, QColor(0x40 - 25, 0x60, 0x20)},
        {"blinking, on phase", 1, 10, {}, false, QColor(0x40, 0x60, 0x20)},
        {"blinking, off phase", 1, 10, [](CFakeHost& h) { h.blinkOn = false; }, false, QColor(255, 255, 255)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is rebuilt for each case so no setup leaks into the next. That also drops the
        // Jan 8 holiday, so only Jan 1 is restored.
        m_host = CFakeHost();
        m_host.holidays[QDate(kYear, 1, 1)] = QStringLiteral("元日");
        ReloadIndex();
        // Setup runs after the index reload and before the list is built, so settings, today and
        // the blink phase are in place when the list first paints.
        if (c.setup) c.setup(m_host);
        // Twenty rows, so every January day checked (up to the 14th) is visible from the top.
        CDayWnd& list = List(20);
        const int row = RowOf(c.month, c.day);
        if (c.hover) Move(TextPoint(row));
        // Hover is only set for the cases that move the pointer, which also proves that building
        // the list sets no hover row.
        EXPECT_EQ(list.HoverRow(), c.hover ? row : -1);
        EXPECT_EQ(AreaStart(row), ColourText(c.expected));
    }
}

TEST_F(DayWndTest, HolidayGradientBrightensTowardTheRightAndTheDayStripFollowsTheDay) {
    List(40);
    const QImage image = Grab();
    // Four pixels above a row's bottom, below the day's text, where only the background gradient
    // is drawn.
    const int sunday = m_list->RowRect(RowOf(1, 7)).top() + Rh() - 4;
    // Forty-one pixels into the Sunday row the pink is already lighter than the (255,200,200) at
    // its left end, so the colour brightens to the right.
    EXPECT_EQ(Pixel(image, {Strip() + 4 * 10 + 1, sunday}), ColourText(QColor(255, 210, 210)));
    const int saturday = m_list->RowRect(RowOf(1, 6)).top() + Rh() - 4;
    EXPECT_EQ(Pixel(image, {Strip() + 16 * 3 + 1, saturday}), ColourText(QColor(243, 243, 255)));
    // Day strip: odd months from yellow, even months from green, by day of month.
    EXPECT_EQ(Pixel(image, {1, m_list->RowRect(RowOf(1, 5)).top() + Rh() - 4}), ColourText(QColor(255, 255, 144)));
    // Scrolling makes February visible in the 40-row list before the second grab.
    m_list->ScrollToTopRow(RowOf(2, 1));
    EXPECT_EQ(Pixel(Grab(), {1, m_list->RowRect(RowOf(2, 10)).top() + Rh() - 4}), ColourText(QColor(164, 255, 164)));
}

TEST_F(DayWndTest, BottomLinesCrossTheStripOnlyWhereAMonthEnds) {
    List(10);
    m_list->ScrollToTopRow(RowOf(1, 25));
    const QImage image = Grab();
    const QString line = ColourText(QColor(192, 192, 192));
    // Jan 27 is a mid-month row and Jan 31 ends the month; both are visible from the top row Jan
    // 25 in 10 rows.
    const int midBottom = m_list->RowRect(RowOf(1, 27)).bottom();
    const int endBottom = m_list->RowRect(RowOf(1, 31)).bottom();
    EXPECT_EQ(Pixel(image, {Strip() + 2, midBottom}), line);
    // Just left of the text area, the mid-month bottom line has not crossed the strip: the pixel
    // still has Jan 27's strip colour.
    EXPECT_EQ(Pixel(image, {Strip() - 1, midBottom}), ColourText(QColor(255, 255, 128 + 4 * 26)));
    EXPECT_EQ(Pixel(image, {Strip() + 2, endBottom}), line);
    EXPECT_EQ(Pixel(image, {1, endBottom}), line);
}

TEST_F(DayWndTest, MarkerOnlyForContentBeyondOwnColoursAndThumbnailsDrawn) {
    CDayWnd& list = List(20);
    const QImage image = Grab();
    // The marker is sampled one pixel in from the text area's top-left corner.
    auto marker = [&](int m, int d) { return Pixel(image, {Strip() + 1, list.RowRect(RowOf(m, d)).top() + 1}); };
    const QString grey = ColourText(QColor(128, 128, 128));
    EXPECT_EQ(marker(1, 3), grey);
    EXPECT_EQ(marker(1, 4), grey);
    EXPECT_NE(marker(1, 9), grey);  // colours only
    EXPECT_NE(marker(1, 2), grey);  // nothing
    EXPECT_EQ(marker(1, 15), grey);

    // The picture's thumbnail and frame, then the file's icon, right-aligned.
    const auto icons = list.IconsOfRow(RowOf(1, 15));
    // Two icons: the picture's thumbnail first, then the file's icon, matching the attachment
    // numbers 1 and 2.
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_TRUE(icons[0].attachment.isPicture);
    EXPECT_EQ(icons[0].attachment.number, 1u);
    EXPECT_EQ(icons[1].attachment.name, QStringLiteral("b.txt"));
    EXPECT_EQ(icons[0].box.size(), QSize(30, 21));
    // 30-pixel thumbnail plus a 4-pixel gap; the file icon is 20 wide and its right end sits 36
    // pixels from the widget's right edge.
    EXPECT_EQ(icons[1].box.left(), icons[0].box.left() + 34);
    EXPECT_EQ(icons[1].box.left() + 20, list.width() - 36);
    EXPECT_EQ(Pixel(image, icons[0].box.center()), ColourText(QColor(255, 0, 0)));
    // The thumbnail's frame is drawn in the same grey as the marker.
    EXPECT_EQ(Pixel(image, icons[0].box.topLeft()), grey);

    // Thumbnails off: no icons.
    m_host.settings.dayBarDispThumbnail = 0;
    EXPECT_TRUE(list.IconsOfRow(RowOf(1, 15)).empty());
    m_host.settings.dayBarDispThumbnail = 1;
    // Too narrow for any.
    list.resize(120, list.height());
    EXPECT_TRUE(list.IconsOfRow(RowOf(1, 15)).empty());
}

TEST_F(DayWndTest, CurrentEntryGetsADottedFrame) {
    CDayWnd& list = List(20);
    const QRect row = list.RowRect(RowOf(1, 2));
    auto topEdge = [&]() {
        const QImage image = Grab();
        std::set<QString> colours;
        // Samples thirty pixels of the row's top line, where a dotted frame would alternate dark
        // dots and gaps.
        for (int x = Strip() + 30; x < Strip() + 60; ++x) colours.insert(Pixel(image, {x, row.top()}));
        return colours;
    };
    EXPECT_EQ(topEdge(), std::set<QString>{ColourText(Qt::white)});
    // The current entry is read from the host on the next paint; update() only schedules one, and
    // grab paints anyway.
    m_host.current = QDate(kYear, 1, 2);
    list.update();
    // Dotted: dark dots with gaps between them.
    EXPECT_EQ(topEdge(), (std::set<QString>{ColourText(Qt::white), ColourText(QColor(64, 64, 64))}));
    // Same month and day a year later is not the current entry in this list, so no frame is drawn.
    m_host.current = QDate(kYear + 1, 1, 2);
    EXPECT_EQ(topEdge(), std::set<QString>{ColourText(Qt::white)});
}

// ---- Texts and tooltips --------------------------------------------------------------------

TEST_F(DayWndTest, RowTextIsTitleElseBodyElseHolidayName) {
    CDayWnd& list = List();
    struct SCase {
        int month, day;
        QString text;
        QColor colour;
    };
    // Titles show in their own colour, here blue. Without a title, the first line of the body
    // shows in grey. Without either, a holiday's name shows in pink.
    const std::vector<SCase> cases = {
        {1, 3, QStringLiteral("三日の題"), QColor(0, 0, 255)},
        {1, 4, QStringLiteral("四日の本文"), QColor(160, 160, 160)},
        {1, 8, QStringLiteral("祝日の題"), QColor(0, 0, 0)},  // a holiday with a title shows the title
        {1, 1, QStringLiteral("元日"), QColor(255, 150, 150)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.day);
        const CDayWnd::SRowText text = list.TextOfRow(RowOf(c.month, c.day));
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(ColourText(text.colour), ColourText(c.colour));
    }
    EXPECT_TRUE(list.TextOfRow(RowOf(1, 2)).text.isEmpty());
    // Row 400 lies past the 366 rows, so it must give an empty text, not fail.
    EXPECT_TRUE(list.TextOfRow(400).text.isEmpty());
}

TEST_F(DayWndTest, ToolTipsNameTitlesAndAttachments) {
    CDayWnd& list = List(20);
    EXPECT_EQ(list.ToolTipAt(TextPoint(RowOf(1, 3))), QStringLiteral("三日の題"));
    // The day strip shows no tooltip even on a row that has a title.
    EXPECT_TRUE(list.ToolTipAt(StripPoint(RowOf(1, 3))).isEmpty());
    EXPECT_TRUE(list.ToolTipAt(TextPoint(RowOf(1, 2))).isEmpty());
    const auto icons = list.IconsOfRow(RowOf(1, 15));
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(list.ToolTipAt(icons[0].box.center()), QStringLiteral("a.png"));
    EXPECT_EQ(list.ToolTipAt(icons[1].box.center()), QStringLiteral("b.txt"));
    // Past the icons the tooltip falls back to the row's title.
    EXPECT_EQ(list.ToolTipAt(QPoint(icons[1].box.right() + 10, icons[1].box.center().y())), QStringLiteral("添付"));
}

// ---- Clicks --------------------------------------------------------------------------------

TEST_F(DayWndTest, SingleClickOpensNotKeptAfterTheDoubleClickTime) {
    CDayWnd& list = List(40);
    // February 3 is not visible from the top of the year until the list is scrolled.
    list.ScrollToTopRow(RowOf(2, 1));
    Click(TextPoint(RowOf(2, 3)));
    // The click is only pending: opening waits for the double-click time, which the test stands in
    // for by calling FirePendingClick; the row is selected at once.
    EXPECT_TRUE(list.HasPendingClick());
    EXPECT_TRUE(m_host.opened.empty());
    EXPECT_EQ(list.SelectedRow(), RowOf(2, 3));
    list.FirePendingClick();
    ASSERT_EQ(m_host.opened.size(), 1u);
    // A single click opens the day not kept (0) and moves the displayed month to February.
    EXPECT_EQ(m_host.opened[0], (CFakeHost::SCommand{0, kYear, 2, 3, std::nullopt}));
    EXPECT_EQ(m_host.month, 2);
    EXPECT_FALSE(list.HasPendingClick());
    // Firing again does nothing, since the pending click was used up.
    list.FirePendingClick();
    EXPECT_EQ(m_host.opened.size(), 1u);
}

TEST_F(DayWndTest, DoubleClicksOpenKeptTheMonthNoteOrTheAttachment) {
    CDayWnd& list = List(20);
    // A double click cancels the pending single click, so only one open, the kept one, happens.
    DoubleClick(TextPoint(RowOf(1, 4)));
    EXPECT_FALSE(list.HasPendingClick());
    // On the strip a double click opens the month note, which the host receives as day 0.
    DoubleClick(StripPoint(RowOf(1, 4)));
    EXPECT_EQ(m_host.opened, (std::vector<CFakeHost::SCommand>{{1, kYear, 1, 4, std::nullopt},
                                                               {1, kYear, 1, 0, std::nullopt}}));

    const auto icons = list.IconsOfRow(RowOf(1, 15));
    ASSERT_EQ(icons.size(), 2u);
    // Double-clicking a picture emits the viewer signal (year, month, day, number, flag) instead
    // of calling the host.
    QSignalSpy viewer(&list, &CDayWnd::attachmentActivated);
    DoubleClick(icons[0].box.center());
    ASSERT_EQ(viewer.size(), 1);
    EXPECT_EQ(viewer[0][0].toInt(), kYear);
    EXPECT_EQ(viewer[0][2].toInt(), 15);
    EXPECT_EQ(viewer[0][3].toUInt(), 1u);
    EXPECT_TRUE(viewer[0][4].toBool());
    // The file icon is opened by the host's open-with command for attachment 2; the signal count
    // stays 1.
    DoubleClick(icons[1].box.center());
    // With the internal viewer off, the picture also goes to the host's open-with command, so the
    // signal is not emitted again.
    m_host.settings.etcNoUseInternalPicViewer = 1;
    DoubleClick(icons[0].box.center());
    EXPECT_EQ(viewer.size(), 1);
    EXPECT_EQ(m_host.commands, (std::vector<CFakeHost::SCommand>{{CmdId::OpenWithApp, kYear, 1, 15, 2u}, {CmdId::OpenWithApp, kYear, 1, 15, 1u}}));
    // Attachment double clicks open no diary; only the two earlier opens remain.
    EXPECT_EQ(m_host.opened.size(), 2u);
}

TEST_F(DayWndTest, SingleClickOnTheStripShowsTheMonthPopup) {
    CDayWnd& list = List(40);
    list.ScrollToTopRow(RowOf(2, 10));
    std::vector<int> shown;
    // The hook stands in for the month popup so the test sees which month it was asked for.
    list.showMonthMenu = [&](int month, QPoint) { shown.push_back(month); };
    Click(StripPoint(RowOf(3, 2)));
    EXPECT_TRUE(shown.empty());
    list.FirePendingClick();
    // The popup shows only when the pending click fires; the clicked row's month becomes the
    // displayed month, and no diary opens.
    EXPECT_EQ(shown, std::vector<int>{3});
    EXPECT_EQ(m_host.month, 3);
    EXPECT_TRUE(m_host.opened.empty());
}

TEST_F(DayWndTest, HoverFollowsThePointerAndLeaves) {
    CDayWnd& list = List();
    Move(TextPoint(3));
    EXPECT_EQ(list.HoverRow(), 3);
    // The strip never counts as a hovered row, even with the pointer over a row.
    Move(StripPoint(4));
    EXPECT_EQ(list.HoverRow(), -1);
    Move(TextPoint(5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(list.HoverRow(), -1);
    Move(TextPoint(5));
    // Reloading clears both hover and selection, since the rows they pointed at may have changed.
    list.Reload();
    EXPECT_EQ(list.HoverRow(), -1);
    EXPECT_EQ(list.SelectedRow(), -1);
}

// ---- Context menus -------------------------------------------------------------------------

TEST_F(DayWndTest, RightClickSavesFirstThenRunsTheChosenCommandForTheDate) {
    CDayWnd& list = List(20);
    // The chosen command runs for the clicked row's date. The attachment number is empty because
    // the click is on the text, not an icon.
    const std::vector<int> seen = RightClick(TextPoint(RowOf(1, 4)), CmdId::CopyDiaryLink);
    EXPECT_EQ(list.SelectedRow(), RowOf(1, 4));
    // Modified diaries are saved before the menu appears, and the command runs after the menu
    // closes.
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"save", "menu", "command"}));
    EXPECT_EQ(m_host.commands, (std::vector<CFakeHost::SCommand>{{CmdId::CopyDiaryLink, kYear, 1, 4, std::nullopt}}));
    EXPECT_TRUE(Has(seen, CmdId::OpenDay));
    EXPECT_TRUE(Has(seen, CmdId::MoveToToday));
    // The day-list text menu leaves out exit.
    EXPECT_FALSE(Has(seen, CmdId::Exit));
    ASSERT_FALSE(m_host.stickyQueries.empty());
    // The sticky-note state is asked for the clicked day before the menu is built.
    EXPECT_EQ(m_host.stickyQueries.back(), (CFakeHost::SCommand{0, kYear, 1, 4, std::nullopt}));

    // Nothing chosen: nothing runs.
    m_host.commands.clear();
    RightClick(TextPoint(RowOf(1, 5)), 0);
    EXPECT_TRUE(m_host.commands.empty());
}

TEST_F(DayWndTest, RightClickOnTheStripOffersTheMonthNote) {
    CDayWnd& list = List(40);
    list.ScrollToTopRow(RowOf(2, 1));
    // The month's note sits on the 1st, which is how the host answers the month query made with
    // day 0.
    m_host.stickyNotes.insert(QDate(kYear, 2, 1));
    std::map<int, bool> enabled;
    const std::vector<int> seen = RightClick(StripPoint(RowOf(2, 5)), CmdId::OpenMonthNote, &enabled);
    EXPECT_TRUE(Has(seen, CmdId::OpenMonthNote));
    EXPECT_TRUE(Has(seen, CmdId::Exit));
    // Neither moving to the month nor attaching a note is offered; with a note present, removing
    // it is offered instead.
    EXPECT_FALSE(Has(seen, CmdId::MoveToThisMonth));
    EXPECT_FALSE(Has(seen, CmdId::AttachMonthStickyNote));
    EXPECT_TRUE(Has(seen, CmdId::RemoveMonthStickyNote));
    EXPECT_TRUE(enabled[CmdId::DeleteMonthNote]);
    // Usable on a writable store.
    EXPECT_TRUE(enabled[CmdId::RemoveMonthStickyNote]);
    // The month note command runs with day 0 for February.
    EXPECT_EQ(m_host.commands, (std::vector<CFakeHost::SCommand>{{CmdId::OpenMonthNote, kYear, 2, 0, std::nullopt}}));
}

TEST_F(DayWndTest, RightClickOnAttachmentIconsOffersTheirMenus) {
    CDayWnd& list = List(20);
    const auto icons = list.IconsOfRow(RowOf(1, 15));
    ASSERT_EQ(icons.size(), 2u);
    // Picture icons bring up the picture menu, with rotation and link items and no exit; the
    // chosen command carries attachment 1.
    std::vector<int> seen = RightClick(icons[0].box.center(), CmdId::RotateLeft);
    EXPECT_TRUE(Has(seen, CmdId::CopyPictureLink));
    EXPECT_TRUE(Has(seen, CmdId::OpenWithApp));
    EXPECT_FALSE(Has(seen, CmdId::Exit));
    // The file menu has no picture-only items, and its command carries attachment 2.
    seen = RightClick(icons[1].box.center(), CmdId::CopyAttachment);
    EXPECT_FALSE(Has(seen, CmdId::CopyPictureLink));
    EXPECT_FALSE(Has(seen, CmdId::RotateRight));
    m_host.settings.etcNoUseInternalPicViewer = 1;
    // With the internal viewer off, the picture menu drops open-with.
    seen = RightClick(icons[0].box.center(), 0);
    EXPECT_FALSE(Has(seen, CmdId::OpenWithApp));
    EXPECT_EQ(m_host.commands, (std::vector<CFakeHost::SCommand>{{CmdId::RotateLeft, kYear, 1, 15, 1u}, {CmdId::CopyAttachment, kYear, 1, 15, 2u}}));
}

TEST_F(DayWndTest, RightClickBelowTheRowsAndOnAReadOnlyStoreDisablesItems) {
    // Only the day with the picture is left.
    CYearIndex::SFilter filter;
    filter.picturesOnly = true;
    ReloadIndex(filter);
    CDayWnd& list = List(5);
    // With only pictures kept, the list holds one row, so y = 3 × Rh lies below the last row.
    ASSERT_EQ(m_host.index.Rows().size(), 1u);
    std::map<int, bool> enabled;
    RightClick({TextX(), 3 * Rh()}, CmdId::MoveToToday, &enabled);
    // A click below the rows selects nothing; only the items that need a row are disabled, and
    // moving to today still runs.
    EXPECT_EQ(list.SelectedRow(), -1);
    EXPECT_FALSE(enabled[CmdId::OpenDay]);
    EXPECT_FALSE(enabled[CmdId::DeleteEntry]);
    EXPECT_TRUE(enabled[CmdId::MoveToToday]);
    ASSERT_EQ(m_host.commands.size(), 1u);
    EXPECT_EQ(m_host.commands[0].command, CmdId::MoveToToday);

    // The host now reports a read-only store; the click lands on the single row in the weekday
    // column, left of the text.
    m_host.readOnly = true;
    enabled.clear();
    RightClick({TextX() - 10, Rh() / 2}, 0, &enabled);
    // Opening still works read-only, while items that would change the store are disabled.
    EXPECT_TRUE(enabled[CmdId::OpenDay]);
    EXPECT_FALSE(enabled[CmdId::DeleteEntry]);
    EXPECT_FALSE(enabled[CmdId::AttachStickyNote]);
    // Nothing chosen, so the command count stays at the one from before.
    EXPECT_EQ(m_host.commands.size(), 1u);
}

TEST_F(DayWndTest, FocusSavesModifiedDiaries) {
    CDayWnd& list = List();
    // Taking focus saves modified diaries once and does nothing else the host logs.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&list, &focus);
    EXPECT_EQ(m_host.log, std::vector<std::string>{"save"});
}

// ---- Dragging attachments out --------------------------------------------------------------

TEST_F(DayWndTest, DragDataCarryTheDateAndNumberAndTheFile) {
    // 16 bytes as four 4-byte fields. Month and day are read as little-endian int32 at offsets 4
    // and 8, and 0x01020304 is stored lowest byte first, as 04 03 02 01.
    const auto data = CDayWnd::MimeDataForAttachment(2024, 11, 30, 0x01020304u, QStringLiteral("/tmp/x/a b.png"));
    const QByteArray bytes = data->data(QString::fromLatin1(CDayWnd::kInternalFormat));
    ASSERT_EQ(bytes.size(), 16);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("e8070000"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 11);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 8), 30);
    EXPECT_EQ(bytes.mid(12), QByteArray::fromHex("04030201"));
    ASSERT_EQ(data->urls().size(), 1);
    // The path becomes a single local-file URL; spaces stay part of the name.
    EXPECT_EQ(data->urls()[0].toLocalFile(), QStringLiteral("/tmp/x/a b.png"));
    // An empty path gives no URL, while the internal data is still built.
    EXPECT_TRUE(CDayWnd::MimeDataForAttachment(2024, 1, 1, 1, QString())->urls().isEmpty());

    // Dragging the file icon sideways starts a drag of that attachment.
    CDayWnd& list = List(20);
    const auto icons = list.IconsOfRow(RowOf(1, 15));
    ASSERT_EQ(icons.size(), 2u);
    std::vector<std::tuple<int, int, int, std::uint32_t>> exported;
    // The hook stands in for writing the attachment out; the path it returns becomes the drag's
    // URL.
    list.exportAttachmentFile = [&](int y, int m, int d, std::uint32_t n) {
        exported.emplace_back(y, m, d, n);
        return QStringLiteral("/tmp/b.txt");
    };
    QByteArray dragged;
    QList<QUrl> urls;
    // The hook replaces the drag's exec, so the drag's data can be read without starting a real
    // drag.
    list.execDrag = [&](QDrag& drag) {
        dragged = drag.mimeData()->data(QString::fromLatin1(CDayWnd::kInternalFormat));
        urls = drag.mimeData()->urls();
    };
    const QPoint at = icons[1].box.center();
    Press(at);
    // The pointer moves 3 pixels past the start-drag distance sideways, with 1 pixel down, so this
    // must start a drag from the icon rather than a drag scroll.
    Move(at + QPoint(QApplication::startDragDistance() + 3, 1), Qt::LeftButton);
    Release(at + QPoint(QApplication::startDragDistance() + 3, 1));
    // Export runs once for attachment 2 of Jan 15, the file icon under the pointer.
    EXPECT_EQ(exported, (std::vector<std::tuple<int, int, int, std::uint32_t>>{{kYear, 1, 15, 2u}}));
    // The drag carries the same internal bytes that MimeDataForAttachment builds for that date and
    // number.
    EXPECT_EQ(dragged, CDayWnd::MimeDataForAttachment(kYear, 1, 15, 2, {})->data(QString::fromLatin1(CDayWnd::kInternalFormat)));
    EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    EXPECT_FALSE(list.HasPendingClick());
    // Starting a drag from the icon cancels the pending click and leaves the list unscrolled.
    EXPECT_EQ(list.Position(), 0);
}

TEST_F(DayWndTest, NeighbourPicturesComeFromTheIndex) {
    // A second copy of the picture becomes attachment 5 on the same day; the index is reloaded so
    // it sees it.
    ASSERT_TRUE(m_store->AddAttachment(PathOf(QStringLiteral("a.png")), CDateKey::Day(kYear, 1, 15), 5));
    ReloadIndex();
    CDayWnd& list = List();
    // Next after 1 is 5, previous of 5 is 1, and there is none after 5, so the search stays within
    // the day's pictures in number order.
    EXPECT_EQ(list.NeighbourPicture(1, 15, 1, true), std::optional<std::uint32_t>(5));
    EXPECT_EQ(list.NeighbourPicture(1, 15, 5, false), std::optional<std::uint32_t>(1));
    EXPECT_EQ(list.NeighbourPicture(1, 15, 5, true), std::nullopt);
}

}  // namespace
