// The sidebar in the running program: the year it shows, its filters, F4, its layout by
// width, following saves, the commands of its menus for a date, and year limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "shell/common/attachmentclipboard.h"
#include "shell/common/commandtable.h"
#include "shell/common/shellevents.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/mdiclient.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "tests/support/fakeopener.h"
#include "tests/support/shellfixture.h"
#include "shell/sidebar/calenderctl.h"
#include "shell/sidebar/daybar.h"
#include "shell/sidebar/daywnd.h"
#include "shell/sidebar/monthyearmenus.h"
#include "core/calendar/titlestyles.h"

namespace {

class DayBarTest : public RunningAppFixture {
protected:
    void StartBar(const std::function<void(CDiaryStore&)>& fill = {}) {
        StartRunning(fill, QSize(1000, 760));
        ASSERT_TRUE(m_app);
        m_bar = m_app->MainFrame()->SideBar()->findChild<CDayBar*>();
        ASSERT_TRUE(m_bar);
    }
    int RowCount() const { return int(m_bar->Index().Rows().size()); }
    const SDayRow* Row(int month, int day) const {
        const int row = m_bar->Index().RowOf(month, day);
        return row < 0 ? nullptr : &m_bar->Index().Rows()[std::size_t(row)];
    }

    // The rows wholly in view of the day list, as (month, day).
    std::vector<std::pair<int, int>> DaysInView() const {
        const CDayWnd& list = *m_bar->DayList();
        const int rh = list.RowHeight();
        const int first = (list.Position() + rh - 1) / rh;
        const int last = std::min((list.Position() + list.height()) / rh, RowCount()) - 1;
        std::vector<std::pair<int, int>> days;
        for (int r = first; r <= last; ++r) days.emplace_back(m_bar->Index().Rows()[std::size_t(r)].month,
                                                              m_bar->Index().Rows()[std::size_t(r)].day);
        return days;
    }
    // The last row wholly in view, as (month, day).
    std::pair<int, int> LastDayInView() const { return DaysInView().back(); }
    std::pair<int, int> FirstDayInView() const { return DaysInView().front(); }
    // Whether the list shows a row of the month the calendar shows.
    bool ListShowsDisplayedMonth() const {
        for (const auto& [month, day] : DaysInView())
            if (month == m_bar->DisplayedMonth()) return true;
        return false;
    }
    // Runs the day list's smooth scroll to its end.
    void Settle() {
        for (int i = 0; i < 1000 && m_bar->DayList()->IsScrolling(); ++i) m_bar->DayList()->StepScroll();
        ASSERT_FALSE(m_bar->DayList()->IsScrolling());
    }
    void Wheel(int delta) {
        CDayWnd* list = m_bar->DayList();
        const QPoint pos(list->width() / 2, 10);
        QWheelEvent e(QPointF(pos), QPointF(list->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
        Settle();
    }
    // Drags the scroll bar's thumb so that the row of (month, day) is the top row.
    void DragThumbTo(int month, int day) {
        QScrollBar* bar = m_bar->DayList()->ScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(m_bar->Index().RowOf(month, day) * m_bar->DayList()->RowHeight());
        bar->setSliderDown(false);
        Settle();
    }
    // Waits until no opener started from the bar is running any more.
    bool OpenersEnded() {
        return QTest::qWaitFor([this] { return m_bar->findChildren<QProcess*>().isEmpty(); }, 20000);
    }

    CDayBar* m_bar = nullptr;
};

// The bar starts on the logical today's year and month with the whole year listed.
TEST_F(DayBarTest, StartsOnTodaysYearAndMonth) {
    StartBar([](CDiaryStore& store) { SaveDay(store, 2026, 12, 1); });
    EXPECT_EQ(m_bar->DisplayedYear(), 2026);
    EXPECT_EQ(m_bar->DisplayedMonth(), 12);
    EXPECT_EQ(RowCount(), 365);
    ASSERT_TRUE(Row(12, 1));
    EXPECT_TRUE(Row(12, 1)->hasEntry);
    m_bar->ShowYear(2024);
    EXPECT_EQ(RowCount(), 366);
}

TEST_F(DayBarTest, YearStaysWithinItsLimits) {
    StartBar();
    m_bar->ShowYear(1900);
    m_bar->ShowYear(1899);
    EXPECT_EQ(m_bar->DisplayedYear(), 1900);
    m_bar->ShowYear(9999);
    m_bar->ShowYear(10000);
    EXPECT_EQ(m_bar->DisplayedYear(), 9999);
    m_bar->ShowMonth(2000, 1, 15);
    EXPECT_EQ(m_bar->DisplayedYear(), 2000);
    EXPECT_EQ(m_bar->DisplayedMonth(), 1);
}

// F6 and Shift+F6 toggle the filters, kept in the settings; the menu items show their state.
TEST_F(DayBarTest, FiltersToggleThroughTheirCommands) {
    StartBar([](CDiaryStore& store) {
        SaveDay(store, 2026, 3, 3);
        ASSERT_TRUE(TitleStyles::ApplyStyle(store, CDateKey::Day(2026, 3, 4), CmdId::Style2));
    });
    ASSERT_TRUE(Frame().RunCommand(CmdId::FilterEntryDays));
    EXPECT_EQ(m_app->Settings().dayBarExistOnly, 1);
    EXPECT_EQ(RowCount(), 2);
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Commands().Action(CmdId::FilterEntryDays)->isChecked());
    ASSERT_TRUE(Frame().RunCommand(CmdId::FilterPictureDays));
    EXPECT_EQ(RowCount(), 0);  // no day has a picture
    ASSERT_TRUE(Frame().RunCommand(CmdId::FilterPictureDays));
    ASSERT_TRUE(Frame().RunCommand(CmdId::FilterEntryDays));
    EXPECT_EQ(RowCount(), 365);
}

// F4 switches between the open and the narrow width; the menu text says which comes next,
// and the narrow bar hides the calendar and the "昨日" button.
TEST_F(DayBarTest, F4SwitchesWidthAndLayoutFollows) {
    StartBar();
    const int dpi = m_app->Dpi();
    QWidget* strip = Frame().SideBar();
    strip->setFixedWidth(CAppSettings::Scaled(CDayBar::kOpenWidth, dpi));
    Flush();
    Frame().UpdateCommandStates();
    EXPECT_EQ(Frame().Commands().Action(CmdId::ToggleSidebarWide)->text(), QStringLiteral("サイドバーを閉じる(&W)\tF4"));
    EXPECT_TRUE(m_bar->Calendar()->isVisible());
    EXPECT_TRUE(m_bar->Button(CmdId::OpenToday)->isVisible());
    EXPECT_TRUE(m_bar->Button(CmdId::OpenYesterday)->isVisible());
    EXPECT_FALSE(m_bar->Button(CmdId::OpenToday)->geometry().intersects(m_bar->Button(CmdId::OpenYesterday)->geometry()));
    EXPECT_FALSE(m_bar->Button(CmdId::OpenYesterday)->geometry().intersects(m_bar->Button(CmdId::CalendarToggle)->geometry()));

    ASSERT_TRUE(Frame().RunCommand(CmdId::ToggleSidebarWide));
    Flush();
    EXPECT_EQ(strip->width(), CAppSettings::Scaled(CDayBar::kNarrowWidth, dpi));
    EXPECT_EQ(m_app->Settings().dayBarWidth, strip->width());
    EXPECT_FALSE(m_bar->Calendar()->isVisible());
    EXPECT_FALSE(m_bar->Button(CmdId::OpenYesterday)->isVisible());
    Frame().UpdateCommandStates();
    EXPECT_EQ(Frame().Commands().Action(CmdId::ToggleSidebarWide)->text(), QStringLiteral("サイドバーを開く(&W)\tF4"));

    ASSERT_TRUE(Frame().RunCommand(CmdId::ToggleSidebarWide));
    Flush();
    EXPECT_EQ(strip->width(), CAppSettings::Scaled(CDayBar::kOpenWidth, dpi));
    EXPECT_TRUE(m_bar->Calendar()->isVisible());
}

// A saved entry's row follows at once: its title, its first line and its colours.
TEST_F(DayBarTest, SavedEntryUpdatesItsRow) {
    StartBar();
    ASSERT_TRUE(Frame().OpenDiary(2026, 12, 5, true));
    Flush();
    CChildFrame* w = m_app->Documents()->Find(2026, 12, 5);
    ASSERT_TRUE(w);
    w->Header().TitleField()->setText(QStringLiteral("師走"));
    w->View().setPlainText(QStringLiteral("12:00\n大掃除をした"));
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    const SDayRow* row = Row(12, 5);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->hasEntry);
    EXPECT_EQ(row->title, QStringLiteral("師走"));
    EXPECT_EQ(row->body, QStringLiteral("大掃除をした"));

    // Emptied and saved: the entry is gone and so is the row's mark.
    w->Header().TitleField()->clear();
    w->View().clear();
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    ASSERT_TRUE(Row(12, 5));
    EXPECT_FALSE(Row(12, 5)->hasEntry);
}

// A style from the day menu writes the colours, and an open window of the day shows them:
// the bar announces the date through the shell events, which the window follows.
TEST_F(DayBarTest, StyleCommandColoursTheDayAndItsWindow) {
    StartBar();
    ASSERT_TRUE(Frame().OpenDiary(2026, 12, 7, true));
    Flush();
    QSignalSpy coloured(&m_app->Events(), &CShellEvents::entryColoursChanged);
    m_bar->RunDateCommand(CmdId::Style5, 2026, 12, 7);
    ASSERT_EQ(coloured.count(), 1);
    EXPECT_EQ(coloured.at(0), (QList<QVariant>{2026, 12, 7}));
    const STitleColours style = TitleStyles::StyleColours(CmdId::Style5);
    ASSERT_TRUE(Row(12, 7));
    EXPECT_EQ(Row(12, 7)->colours, style);
    EXPECT_EQ(m_app->Documents()->Find(2026, 12, 7)->Header().Colours(), style);
    CEntryRecord entry;
    ASSERT_NE(m_app->Store().ReadEntry(CDateKey::Day(2026, 12, 7), &entry), 0u);
    EXPECT_EQ(entry.colours, style);
}

TEST_F(DayBarTest, DateCommandsOpenCopyAndDelete) {
    StartBar([](CDiaryStore& store) { SaveDay(store, 2026, 11, 20); });
    // Opened from the menu: kept.
    m_bar->RunDateCommand(CmdId::OpenDay, 2026, 11, 20);
    Flush();
    CChildFrame* w = m_app->Documents()->Find(2026, 11, 20);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Doc().Kept());
    // Links by kind of entry.
    const struct {
        int command, y, m, d;
        const char16_t* link;
    } links[] = {{CmdId::CopyDiaryLink, 2026, 11, 20, u"【日記:2026/11/20】"},
                 {CmdId::CopyMonthNoteLink, 2026, 11, 0, u"【日記:2026/11】"},
                 {CmdId::CopyYearNoteLink, 2026, 0, 0, u"【日記:2026】"}};
    for (const auto& l : links) {
        m_bar->RunDateCommand(l.command, l.y, l.m, l.d);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(l.link));
    }
    // Delete asks, and Yes removes the entry, its window and its mark.
    m_ui->answers = {EAnswer::Yes};
    m_bar->RunDateCommand(CmdId::DeleteEntry, 2026, 11, 20);
    Flush();
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskDeleteEntry});
    EXPECT_EQ(m_app->Documents()->Find(2026, 11, 20), nullptr);
    ASSERT_TRUE(Row(11, 20));
    EXPECT_FALSE(Row(11, 20)->hasEntry);
}

TEST_F(DayBarTest, YearMonthDialogMovesTheBar) {
    StartBar();
    m_dialogs->yearMonths = {CDateCaption::SDate{2019, 4, 0}};
    m_bar->RunDateCommand(CmdId::ChooseYearMonth, 2026, 12, 0);
    ASSERT_EQ(m_dialogs->yearMonthsShown.size(), 1u);
    EXPECT_EQ(m_dialogs->yearMonthsShown[0], (CDateCaption::SDate{2026, 12, 0}));
    EXPECT_EQ(m_bar->DisplayedYear(), 2019);
    EXPECT_EQ(m_bar->DisplayedMonth(), 4);
}

}  // namespace

namespace {

// An attachment opened from the sidebar leaves the store as a file in the program's
// temporary folder (one folder per date), is listed for the clean-up at exit and goes to the
// desktop; two days' attachments of the same name do not overwrite each other.
TEST_F(DayBarTest, AttachmentOpensAsATemporaryFile) {
    const QString source = Folder(QStringLiteral("in")) + QStringLiteral("/memo.txt");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first");
    }
    StartBar([&](CDiaryStore& store) {
        ASSERT_TRUE(store.AddAttachment(source, CDateKey::Day(2026, 12, 1), 1));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("second");
        f.close();
        ASSERT_TRUE(store.AddAttachment(source, CDateKey::Day(2026, 12, 2), 1));
    });
    const CFakeOpener opener(QStringLiteral("xdg-open"));
    m_bar->RunDateCommand(CmdId::OpenWithApp, 2026, 12, 1, 1u);
    m_bar->RunDateCommand(CmdId::OpenWithApp, 2026, 12, 2, 1u);
    ASSERT_TRUE(OpenersEnded());
    // The two openers run side by side: either may have recorded its file first.
    const QStringList opened = opener.Arguments();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    QList<QByteArray> contents;
    for (const QString& path : opened) {
        EXPECT_TRUE(path.startsWith(m_app->TemporaryFolder()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        contents << f.readAll();
        EXPECT_TRUE(m_app->TemporaryFiles().contains(path));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first", "second"}));
    // Without an attachment number nothing is opened.
    m_bar->RunDateCommand(CmdId::OpenWithApp, 2026, 12, 1);
    ASSERT_TRUE(OpenersEnded());
    EXPECT_EQ(opener.Arguments().size(), 2);
    EXPECT_TRUE(m_ui->messages.empty());
}

// The day list's copy item puts the pressed attachment on the clipboard as a file written to
// the temporary folder, naming it in the program's own format too; the link item copies its
// picture link (a file link for a file). Neither writes to the store, so both work in a
// read-only store; an attachment that is gone leaves the clipboard alone.
TEST_F(DayBarTest, AttachmentCopiesAsAFileAndAsALink) {
    const QString folder = Folder(QStringLiteral("in"));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QString photo = write("photo.jpg", QByteArray(3000, 'p'));
    const QString memo = write("memo.txt", "memo text");
    m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    StartBar([&](CDiaryStore& store) {
        ASSERT_TRUE(store.AddAttachment(photo, CDateKey::Day(2026, 12, 1), 2));
        ASSERT_TRUE(store.AddAttachment(memo, CDateKey::Day(2026, 12, 1), 7));
        ASSERT_TRUE(store.AddAttachment(memo, CDateKey::Month(2026, 11), 1));
    });
    ASSERT_TRUE(m_app->IsReadOnlyStore());
    QClipboard* clipboard = QGuiApplication::clipboard();

    const struct {
        int y, m, d;
        std::uint32_t number;
        const char16_t* link;
    } links[] = {{2026, 12, 1, 2, u"【添付画像:2026/12/01-002】"},
                 {2026, 12, 1, 7, u"【添付ファイル:2026/12/01-007】"},
                 {2026, 11, 0, 1, u"【添付ファイル:2026/11-001】"}};
    for (const auto& l : links) {
        clipboard->setText(QStringLiteral("before"));
        m_bar->RunDateCommand(CmdId::CopyPictureLink, l.y, l.m, l.d, l.number);
        EXPECT_EQ(clipboard->text(), QString::fromUtf16(l.link));
    }
    clipboard->setText(QStringLiteral("before"));
    m_bar->RunDateCommand(CmdId::CopyPictureLink, 2026, 12, 1, 3u);
    m_bar->RunDateCommand(CmdId::CopyPictureLink, 2026, 12, 1);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    const struct {
        int y, m, d;
        std::uint32_t number;
        QByteArray bytes;
    } copies[] = {{2026, 12, 1, 2, QByteArray(3000, 'p')}, {2026, 11, 0, 1, "memo text"}};
    for (const auto& c : copies) {
        SCOPED_TRACE(c.number);
        m_bar->RunDateCommand(CmdId::CopyAttachment, c.y, c.m, c.d, c.number);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_TRUE(data);
        ASSERT_EQ(data->urls().size(), 1);
        const QString path = data->urls()[0].toLocalFile();
        EXPECT_TRUE(path.startsWith(m_app->TemporaryFolder()));
        EXPECT_TRUE(m_app->TemporaryFiles().contains(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
        EXPECT_EQ(CAttachmentClipboard::ReadCopied(data),
                  (CAttachmentClipboard::SCopied{CDateKey::Day(c.y, c.m, c.d), {c.number}}));
    }
    // A number the date does not have: the store says so and the clipboard stays.
    m_ui->Clear();
    clipboard->setText(QStringLiteral("before"));
    m_bar->RunDateCommand(CmdId::CopyAttachment, 2026, 12, 1, 3u);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::AttachmentBroken});
}

// When the desktop cannot open the file, the user is told in the system's own words; the
// extracted file stays listed for the clean-up at exit.
TEST_F(DayBarTest, AnAttachmentThatCannotBeOpenedIsReported) {
    const QString source = Folder(QStringLiteral("in")) + QStringLiteral("/notes.xyz");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes");
    }
    StartBar([&](CDiaryStore& store) { ASSERT_TRUE(store.AddAttachment(source, CDateKey::Day(2026, 12, 1), 1)); });
    const struct {
        const char* name;
        QString opener;  // empty: the desktop has no opener
        QString errorText;
        QString shown;
    } cases[] = {
        {"no program for the type",
         QStringLiteral("xdg-open"),
         QStringLiteral("xdg-open: no method available for opening 'notes.xyz'\n"),
         QStringLiteral("xdg-open: no method available for opening 'notes.xyz'")},
        {"no opener at all", {}, {}, QStringLiteral("xdg-open: ") + QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CFakeOpener opener(c.opener, c.errorText, 3);
        m_ui->Clear();
        m_app->TemporaryFiles().clear();
        m_bar->RunDateCommand(CmdId::OpenWithApp, 2026, 12, 1, 1u);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_ui->messages.empty(); }, 20000));
        ASSERT_TRUE(OpenersEnded());
        ASSERT_EQ(m_ui->messages.size(), 1u);
        EXPECT_EQ(m_ui->messages[0].id, 0);  // a text of the system's, not of the string table
        EXPECT_EQ(m_ui->messages[0].text, c.shown);
        ASSERT_EQ(m_app->TemporaryFiles().size(), 1);
        const QString written = m_app->TemporaryFiles().first();
        EXPECT_TRUE(written.endsWith(QStringLiteral("/notes.xyz")));
        EXPECT_TRUE(QFile::exists(written));
        if (!c.opener.isEmpty()) {
            EXPECT_EQ(opener.Arguments(), QStringList{written});
        }
    }
}

}  // namespace

namespace {

// The inner edge resizes the bar, held between the narrow and the widest width; a drag from
// elsewhere onto the other half of the main window docks the bar there.
TEST_F(DayBarTest, InnerEdgeResizesAndADragMovesTheBarAcross) {
    StartBar();
    const int dpi = m_app->Dpi();
    QWidget* strip = Frame().SideBar();
    const int edge = m_bar->width() - 2;
    QTest::mousePress(m_bar, Qt::LeftButton, {}, QPoint(edge, 100));
    QTest::mouseMove(m_bar, QPoint(edge + 40, 100));
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, QPoint(edge + 40, 100));
    EXPECT_EQ(strip->width(), edge + 40);
    QTest::mousePress(m_bar, Qt::LeftButton, {}, QPoint(m_bar->width() - 2, 100));
    QTest::mouseMove(m_bar, QPoint(5, 100));
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, QPoint(5, 100));
    EXPECT_EQ(strip->width(), CAppSettings::Scaled(CDayBar::kNarrowWidth, dpi));

    ASSERT_EQ(m_app->Settings().dayBarLeft, 1);
    const QPoint inside(m_bar->width() / 2, 10);
    const QPoint farRight = m_bar->mapFrom(&Frame(), QPoint(Frame().width() - 20, 200));
    QTest::mousePress(m_bar, Qt::LeftButton, {}, inside);
    QTest::mouseMove(m_bar, farRight);
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, farRight);
    EXPECT_EQ(m_app->Settings().dayBarLeft, 0);
    Flush();
    EXPECT_GT(strip->x(), Frame().MdiClient()->x());
}

}  // namespace

namespace {

// However the list is scrolled and however the year or the month is changed afterwards, the
// calendar shows a month of which the list shows rows, and the calendar's moves start from
// what the list shows: the list scrolled up from December 2019 to July, the year arrow shows
// July of the other year, the month arrows August or June of 2019.
TEST_F(DayBarTest, CalendarAndListShowTheSameMonthWhicheverWayTheyMove) {
    StartBar();
    using FStep = std::function<void()>;
    const FStep wheel = [this]() { Wheel(50 * 120); };
    const FStep monthButton = [this]() {
        for (int i = 0; i < 5; ++i) QTest::mouseClick(m_bar->Button(CmdId::DayListPreviousMonth), Qt::LeftButton);
        Settle();
    };
    const FStep thumb = [this]() { DragThumbTo(7, 2); };
    auto arrow = [this](int command) {
        return FStep([this, command]() { QTest::mouseClick(m_bar->Calendar()->ArrowButton(command), Qt::LeftButton); });
    };
    auto menuCommand = [this](int command) {
        return FStep([this, command]() { ASSERT_TRUE(m_bar->Calendar()->RunCommand(command)); });
    };
    const FStep none = []() {};
    struct SCase {
        const char* name;
        FStep scroll;
        FStep move;
        int year, month;  // what the calendar shows afterwards
    };
    const SCase cases[] = {
        {"wheel", wheel, none, 2019, 0},
        {"month button", monthButton, none, 2019, 0},
        {"thumb", thumb, none, 2019, 7},
        {"thumb, then the previous-year arrow", thumb, arrow(CmdId::CalendarPreviousYear), 2018, 7},
        {"thumb, then the next-year arrow", thumb, arrow(CmdId::CalendarNextYear), 2020, 7},
        {"thumb, then the next-month arrow", thumb, arrow(CmdId::CalendarNextMonth), 2019, 8},
        {"thumb, then the previous-month arrow", thumb, arrow(CmdId::CalendarPreviousMonth), 2019, 6},
        {"thumb, then the year menu's previous year", thumb, menuCommand(CmdId::MoveToPreviousYear), 2018, 7},
        {"thumb, then a year item", thumb, menuCommand(MonthYearMenus::YearCommands()[0]), 2004, 7},
        {"wheel, then the previous-year arrow", wheel, arrow(CmdId::CalendarPreviousYear), 2018, 0},
        {"month button, then the next-year arrow", monthButton, arrow(CmdId::CalendarNextYear), 2020, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_bar->ShowMonth(2019, 12, 20);
        ASSERT_EQ(LastDayInView(), std::pair(12, 20));
        c.scroll();
        c.move();
        EXPECT_EQ(m_bar->DisplayedYear(), c.year);
        EXPECT_EQ(m_bar->Index().Year(), c.year);
        if (c.month != 0) {
            EXPECT_EQ(m_bar->DisplayedMonth(), c.month);
        }
        EXPECT_TRUE(ListShowsDisplayedMonth())
            << m_bar->DisplayedMonth() << " beside " << FirstDayInView().first << "/" << FirstDayInView().second
            << ".." << LastDayInView().first << "/" << LastDayInView().second;
    }
}

// The calendar's arrows and the month popup bring the month's first row to the top, even
// when part of the month is already in view; a click on a row of the list changes the month
// without moving the list.
TEST_F(DayBarTest, MonthChangesBringTheFirstRowToTheTopButAClickedRowStays) {
    StartBar();
    struct SCase {
        const char* name;
        int command;
        int month;
    };
    const SCase cases[] = {
        {"previous-month arrow", CmdId::CalendarPreviousMonth, 11},
        {"month menu's previous month", CmdId::MoveToPreviousMonth, 11},
        {"month item", CmdId::ShowMonth11, 11},
        {"month item of the month shown", CmdId::ShowMonth12, 12},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Today's row last: late November is in view above December.
        m_bar->ShowMonth(2026, 12, 13);
        ASSERT_EQ(FirstDayInView().first, 11);
        ASSERT_TRUE(m_bar->Calendar()->RunCommand(c.command));
        EXPECT_EQ(m_bar->DisplayedMonth(), c.month);
        EXPECT_EQ(FirstDayInView(), std::pair(c.month, 1));
    }

    m_bar->ShowMonth(2026, 12, 13);
    const int position = m_bar->DayList()->Position();
    const auto [month, day] = FirstDayInView();
    ASSERT_EQ(month, 11);
    const int row = m_bar->Index().RowOf(month, day);
    const QPoint inRow(m_bar->DayList()->width() / 2, m_bar->DayList()->RowRect(row).center().y());
    QTest::mouseClick(m_bar->DayList(), Qt::LeftButton, {}, inRow);
    m_bar->DayList()->FirePendingClick();
    Flush();
    EXPECT_EQ(m_bar->DisplayedMonth(), 11);
    EXPECT_EQ(m_bar->DayList()->Position(), position);
}

// "今日" opens today's entry and brings the sidebar to today: its row the last one in view,
// the calendar on its month.
TEST_F(DayBarTest, TodayButtonOpensTodayAndMovesTheSidebar) {
    StartBar();
    m_bar->ShowMonth(2019, 7, 15);
    QTest::mouseClick(m_bar->Button(CmdId::OpenToday), Qt::LeftButton);
    Flush();
    EXPECT_NE(m_app->Documents()->Find(2026, 12, 13), nullptr);
    EXPECT_EQ(m_bar->DisplayedYear(), 2026);
    EXPECT_EQ(m_bar->DisplayedMonth(), 12);
    const CDayWnd& list = *m_bar->DayList();
    const int row = m_bar->Index().RowOf(12, 13);
    EXPECT_EQ(list.Position(), (row + 1) * list.RowHeight() - list.height());
    EXPECT_EQ(LastDayInView(), std::pair(12, 13));
}

// A click on the calendar gives it the focus, and the sidebar saves the modified diaries
// first: the click below opens nothing, yet the entry typed into is in the store.
TEST_F(DayBarTest, ClickOnTheCalendarSavesModifiedDiaries) {
    StartBar();
    ASSERT_TRUE(Frame().OpenDiary(2026, 12, 5, true));
    Flush();
    CChildFrame* w = m_app->Documents()->Find(2026, 12, 5);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(&Frame());
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    // The focus elsewhere in the bar, then the entry changes.
    m_bar->setFocus(Qt::OtherFocusReason);
    w->View().setPlainText(QStringLiteral("カレンダーを押す前"));
    ASSERT_TRUE(w->IsModified());
    CCalenderCtl* calendar = m_bar->Calendar();
    // On the weekday header: no day, no popup.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(calendar->width() / 2, calendar->Scaled(27)));
    Flush();
    EXPECT_TRUE(calendar->hasFocus());
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(m_app->Store().ReadPlainText(CDateKey::Day(2026, 12, 5)).value_or(QString()),
              QStringLiteral("カレンダーを押す前"));
}

}  // namespace
