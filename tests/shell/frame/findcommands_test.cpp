// The search in the running program: the search dialog's input checks and settings, find
// next in the diary window and across the store, the list search with its progress windows,
// and the update rule of the find commands.
#include <QAction>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTreeWidget>

#include "core/resources/commandids.h"
#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "shell/common/commandtable.h"
#include "shell/common/dialogcontrols.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/diaryfinder.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/diary/pictureview.h"
#include "tests/support/picturemaker.h"
#include "tests/support/shellfixture.h"

namespace {

// Fixture for search tests on a running program whose window is 1000 by 700. The search dialog
// belongs to the application's finder, so its fields, histories and position persist between
// commands within one test.
class FindCommands : public RunningAppFixture {
protected:
    // Saves an entry with a title and a plain-text body under the key, and fails the test at once
    // if the store refuses it.
    static void Put(CDiaryStore& store, CDateKey key, const QString& title, const QString& body) {
        SEntryContent c;
        c.entry.title = title;
        c.plainText = body;
        ASSERT_TRUE(store.SaveEntry(key, c));
    }
    void StartWith(const std::function<void(CDiaryStore&)>& fill) {
        StartRunning(fill, QSize(1000, 700));
    }
    CDiaryFinder& Finder() { return *m_app->Finder(); }
    CFindDlg& Dialog() { return Finder().Dialog(); }
    template <class T>
    T* Control(int id) {
        // Looks up a dialog control by id and reports a missing one together with its id; the
        // caller then receives null.
        T* c = FindControl<T>(&Dialog(), id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    // The second text is always set, so a call with one text clears any second text left over from
    // earlier input.
    void SetTexts(const QString& t1, const QString& t2 = {}) {
        Control<QComboBox>(CtrlId::Find::SearchText)->setEditText(t1);
        Control<QComboBox>(CtrlId::Find::SearchText2)->setEditText(t2);
    }
    CChildFrame* Active() { return m_app->Documents()->Active(); }
    // The active window's date and its body selection, "YYYYMMDD:start+length".
    QString Where() {
        // With no active window the result is "none". For example, a one-character selection
        // starting at offset 7 gives the key text followed by ":7+1".
        CChildFrame* w = Active();
        if (!w) return QStringLiteral("none");
        const QTextCursor c = w->View().textCursor();
        return w->Doc().Key().ToText() + u':' + QString::number(c.selectionStart()) + u'+' +
               QString::number(c.selectionEnd() - c.selectionStart());
    }
    // Command states are refreshed first, so the action reflects the current settings. A command
    // that has no action counts as disabled.
    bool Enabled(int command) {
        Frame().UpdateCommandStates();
        QAction* a = Frame().Commands().Action(command);
        return a && a->isEnabled();
    }
};

TEST_F(FindCommands, FindNextIsEnabledOnlyWithASearchText) {
    StartWith({});
    // Without a search text, find next and find previous stay disabled while find itself is
    // enabled.
    EXPECT_FALSE(Enabled(CmdId::FindNext));
    EXPECT_FALSE(Enabled(CmdId::FindPrevious));
    EXPECT_TRUE(Enabled(CmdId::Find));
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    EXPECT_TRUE(Dialog().isVisible());
    SetTexts(QStringLiteral("雨"));
    // A passing input check stores the text, and that alone enables both find commands.
    ASSERT_TRUE(Dialog().CheckInput());
    EXPECT_TRUE(Enabled(CmdId::FindNext));
    EXPECT_TRUE(Enabled(CmdId::FindPrevious));
}

TEST_F(FindCommands, InputChecksStopAtTheFaultyField) {
    StartWith({});
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    struct SCase {
        const char* text;
        bool range;
        std::array<const char*, 6> period;
        int message;
        int focus;
    };
    // The cases follow the order of the checks: a missing text; a from-year missing although a
    // to-year is given; the year 1899; a day without a month; month 13; the 29th of February in a
    // non-leap year; the 31st of April in the to-date; and a start after the end, which focuses
    // the from-year. The last two cases pass, one with a year-only range and one with the period
    // turned off.
    const SCase cases[] = {
        {"", false, {"", "", "", "", "", ""}, StrId::SearchTextRequired, CtrlId::Find::SearchText},
        {"雨", true, {"", "", "", "2024", "", ""}, StrId::YearRequired, CtrlId::Find::FromYear},
        {"雨", true, {"1899", "", "", "2024", "", ""}, StrId::YearTooEarly, CtrlId::Find::FromYear},
        {"雨", true, {"2024", "", "3", "2024", "", ""}, StrId::MonthRequired, CtrlId::Find::FromMonth},
        {"雨", true, {"2024", "13", "", "2024", "", ""}, StrId::MonthInvalid, CtrlId::Find::FromMonth},
        {"雨", true, {"2023", "2", "29", "2024", "", ""}, StrId::DayInvalid, CtrlId::Find::FromDay},
        {"雨", true, {"2024", "", "", "2024", "4", "31"}, StrId::DayInvalid, CtrlId::Find::ToDay},
        {"雨", true, {"2024", "5", "", "2024", "4", ""}, StrId::StartAfterEnd, CtrlId::Find::FromYear},
        {"雨", true, {"2024", "", "", "2024", "3", ""}, 0, 0},
        {"雨", false, {"x", "", "", "", "", ""}, 0, 0},  // the period off is not checked
    };
    const int periodIds[6] = {CtrlId::Find::FromYear, CtrlId::Find::FromMonth, CtrlId::Find::FromDay,
                              CtrlId::Find::ToYear,   CtrlId::Find::ToMonth,   CtrlId::Find::ToDay};
    for (const auto& c : cases) {
        m_ui->Clear();
        SetTexts(QString::fromUtf8(c.text));
        Control<QCheckBox>(CtrlId::Find::Range)->setChecked(c.range);
        // Every period field is set from the case, empty ones included, so no value from an
        // earlier case remains.
        for (int i = 0; i < 6; ++i) Control<QLineEdit>(periodIds[i])->setText(QString::fromUtf8(c.period[std::size_t(i)]));
        const bool ok = Dialog().CheckInput();
        EXPECT_EQ(ok, c.message == 0) << c.message;
        if (c.message == 0) {
            EXPECT_TRUE(m_ui->messages.empty());
            continue;
        }
        EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{c.message});
        QWidget* focus = Dialog().focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus may be on the control itself or on a widget directly inside it.
        EXPECT_TRUE(focus->objectName() == ControlObjectName(c.focus) ||
                    (focus->parentWidget() && focus->parentWidget()->objectName() == ControlObjectName(c.focus)))
            << "message " << c.message << " focus " << focus->objectName().toStdString();
    }
    // The last good check wrote the settings and the histories.
    EXPECT_EQ(m_app->Settings().findText, QStringLiteral("雨"));
    // "雨" passed the check in the last two cases, yet it appears only once in the history.
    EXPECT_EQ(Dialog().History(false), QStringList{QStringLiteral("雨")});
}

TEST_F(FindCommands, HistoriesKeepTenDifferentTextsMostRecentFirst) {
    StartWith({});
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    // Twelve different first texts are checked, while the second text cycles through three values.
    for (int i = 0; i < 12; ++i) {
        SetTexts(QStringLiteral("t%1").arg(i), QStringLiteral("s%1").arg(i % 3));
        ASSERT_TRUE(Dialog().CheckInput());
    }
    // Checking t5 again moves it to the front without a second copy. The ten kept entries are then
    // t5 followed by t11 down to t2 without t5, so t0 and t1 are gone.
    SetTexts(QStringLiteral("t5"));
    ASSERT_TRUE(Dialog().CheckInput());
    const QStringList h = Dialog().History(false);
    EXPECT_EQ(h.size(), 10);
    EXPECT_EQ(h.first(), QStringLiteral("t5"));
    EXPECT_EQ(h.count(QStringLiteral("t5")), 1);
    EXPECT_FALSE(h.contains(QStringLiteral("t0")));
    // The second history holds only its three distinct texts, most recent first. The empty second
    // text of the last check was not added.
    EXPECT_EQ(Dialog().History(true), (QStringList{QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("s0")}));
    EXPECT_EQ(Control<QComboBox>(CtrlId::Find::SearchText)->count(), 10);
}

TEST_F(FindCommands, FindNextWalksTheWindowThenTheStoreAndStopsAtTheLast) {
    StartWith([](CDiaryStore& s) {
        // The first day's body "雨が二回、また雨" matches at offsets 0 and 7. The second day has no match,
        // and the third day matches in its title and at offset 1 of "小雨".
        Put(s, CDateKey::Day(2024, 1, 1), QStringLiteral("晴れ"), QStringLiteral("雨が二回、また雨"));
        Put(s, CDateKey::Day(2024, 1, 2), QStringLiteral("曇り"), QStringLiteral("何もなし"));
        Put(s, CDateKey::Day(2024, 1, 3), QStringLiteral("雨の日"), QStringLiteral("小雨"));
    });
    ASSERT_TRUE(Frame().OpenDiary(2024, 1, 1, false));
    m_app->Settings().findText = QStringLiteral("雨");
    // The search starts at the beginning of the open window's body.
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    EXPECT_EQ(Where(), QStringLiteral("20240101:0+1"));
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    EXPECT_EQ(Where(), QStringLiteral("20240101:7+1"));
    // The window has no more: the next date with a match, its title ranking first.
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->Doc().Key(), CDateKey::Day(2024, 1, 3));
    EXPECT_EQ(Active()->Header().TitleField()->selectedText(), QStringLiteral("雨"));
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    EXPECT_EQ(Where(), QStringLiteral("20240103:1+1"));
    // The last match of the last entry: 218, nothing moves.
    m_ui->Clear();
    // Past the last match, TextNotFound is reported and the selection stays where it was.
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TextNotFound});
    EXPECT_EQ(Where(), QStringLiteral("20240103:1+1"));
    // Upwards: the title of this date, then back to the first date from its end.
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindPrevious));
    EXPECT_EQ(Active()->Doc().Key(), CDateKey::Day(2024, 1, 3));
    EXPECT_EQ(Active()->Header().TitleField()->selectedText(), QStringLiteral("雨"));
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindPrevious));
    EXPECT_EQ(Where(), QStringLiteral("20240101:7+1"));
}

TEST_F(FindCommands, WithoutOverDayTheWindowEndsTheSearch) {
    StartWith([](CDiaryStore& s) {
        Put(s, CDateKey::Day(2024, 1, 1), QString(), QStringLiteral("雨"));
        Put(s, CDateKey::Day(2024, 1, 3), QString(), QStringLiteral("雨"));
    });
    ASSERT_TRUE(Frame().OpenDiary(2024, 1, 1, false));
    m_app->Settings().findText = QStringLiteral("雨");
    // With findOverDay set to 0, the search stays inside the open window, so the third day's match
    // is never reached.
    m_app->Settings().findOverDay = 0;
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    EXPECT_EQ(Where(), QStringLiteral("20240101:0+1"));
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TextNotFound});
    EXPECT_EQ(Where(), QStringLiteral("20240101:0+1"));
}

TEST_F(FindCommands, FindFromTheDialogWithoutAWindowSearchesTheStoreAndHidesAfterClose) {
    StartWith([](CDiaryStore& s) {
        Put(s, CDateKey::Day(2023, 5, 1), QString(), QStringLiteral("雨と傘"));
        Put(s, CDateKey::Day(2024, 5, 1), QString(), QStringLiteral("ただの雨"));
    });
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    // With And and NotContain, an entry must contain the first text but not the second. The
    // earlier entry holds "傘", so "雨" at offset 3 of "ただの雨" in the later entry is selected.
    SetTexts(QStringLiteral("雨"), QStringLiteral("傘"));
    Control<QCheckBox>(CtrlId::Find::And)->setChecked(true);
    Control<QRadioButton>(CtrlId::Find::NotContain)->setChecked(true);
    Control<QCheckBox>(CtrlId::Find::CloseAfterSearch)->setChecked(true);
    // OK searches the store because no window is open, then opens the match. The dialog hides
    // because close-after-search is checked, and the three choices are saved to the settings.
    Control<QPushButton>(CtrlId::Ok)->click();
    EXPECT_EQ(Where(), QStringLiteral("20240501:3+1"));
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(m_app->Settings().findAnd, 1);
    EXPECT_EQ(m_app->Settings().findContain, 0);
    EXPECT_EQ(m_app->Settings().findAfterClose, 1);
}

TEST_F(FindCommands, ListSearchShowsSortedRowsCountAndGrowsTheDialog) {
    StartWith([](CDiaryStore& s) {
        Put(s, CDateKey::Day(2024, 3, 3), QStringLiteral("雨の日"), QStringLiteral("朝から雨が降っている"));
        // Besides the day entry, the store holds entries keyed by a whole year and by a whole
        // month.
        Put(s, CDateKey::Year(2024), QString(), QStringLiteral("雨の多い年"));
        Put(s, CDateKey::Month(2024, 3), QString(), QStringLiteral("三月の雨"));
    });
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    Dialog().resize(500, 300);
    const QSize before = Dialog().size();
    SetTexts(QStringLiteral("雨"));
    m_ui->Clear();
    Control<QPushButton>(CtrlId::Find::ListSearch)->click();
    QTreeWidget* list = Control<QTreeWidget>(CtrlId::Find::Results);
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    // Rows are sorted by key, with the year before the month before the day. The day appears
    // twice, once for its title and once for its body, giving four rows.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2024年|雨の多い年"), QStringLiteral("2024年03月|三月の雨"),
                                 QStringLiteral("2024年03月03日|雨の日"),
                                 QStringLiteral("2024年03月03日|朝から雨が降っている")}));
    EXPECT_EQ(Control<QLabel>(CtrlId::Find::ResultCount)->text(), QStringLiteral("4件"));
    // A non-empty list makes the dialog at least the scaled list height, while its width stays as
    // it was.
    EXPECT_GE(Dialog().height(), CAppSettings::Scaled(CFindDlg::kListMinHeight, m_app->Dpi()));
    EXPECT_EQ(Dialog().width(), before.width());
    // Two progress windows were opened and closed, and no message was shown.
    EXPECT_EQ(m_ui->progressOpened, 2);  // 178, then 303
    EXPECT_EQ(m_ui->progressClosed, 2);
    EXPECT_TRUE(m_ui->messages.empty());

    // A double click opens the entry and shows the body match.
    Dialog().OpenResult(3);
    // Row 3 is the day's body row, so "雨" at offset 3 of "朝から雨が降っている" is selected.
    EXPECT_EQ(Where(), QStringLiteral("20240303:3+1"));
    // With the texts changed since, only the entry opens.
    SetTexts(QStringLiteral("降"));
    // After the texts have changed, row 1, the month entry, opens with nothing selected. Its key
    // text ends in 00 because it has no day.
    Dialog().OpenResult(1);
    EXPECT_EQ(Where(), QStringLiteral("20240300:0+0"));
}

TEST_F(FindCommands, ListSearchWithoutResultsKeepsTheDialogSize) {
    StartWith([](CDiaryStore& s) { Put(s, CDateKey::Day(2024, 3, 3), QStringLiteral("晴れ"), QStringLiteral("晴れ")); });
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    Dialog().resize(500, 300);
    const QSize before = Dialog().size();
    SetTexts(QStringLiteral("雨"));
    m_ui->Clear();
    Control<QPushButton>(CtrlId::Find::ListSearch)->click();
    // No match gives TextNotFound and an empty list, and the dialog keeps its earlier size.
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TextNotFound});
    EXPECT_EQ(Dialog().size(), before);
    EXPECT_EQ(Control<QTreeWidget>(CtrlId::Find::Results)->topLevelItemCount(), 0);
}

TEST_F(FindCommands, CancelOfTheListKeepsTheRowsPutInSoFar) {
    StartWith([](CDiaryStore& s) {
        // All thirty-one days match, so the list is still growing when the cancel comes.
        for (int d = 1; d <= 31; ++d) Put(s, CDateKey::Day(2024, 1, d), QString(), QStringLiteral("雨"));
    });
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    SetTexts(QStringLiteral("雨"));
    m_ui->Clear();
    // Pumps: the search at 0% and 100%, then the list at 0% and after each row.
    m_ui->cancelAtPump = 5;
    Control<QPushButton>(CtrlId::Find::ListSearch)->click();
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::Cancelled});
    EXPECT_EQ(Control<QTreeWidget>(CtrlId::Find::Results)->topLevelItemCount(), 3);
    EXPECT_EQ(Control<QLabel>(CtrlId::Find::ResultCount)->text(), QStringLiteral("3件"));
}

TEST_F(FindCommands, OpenFillsTheSelectionAndRemembersThePosition) {
    StartWith([](CDiaryStore& s) { Put(s, CDateKey::Day(2024, 3, 3), QString(), QStringLiteral("今日は雨だった")); });
    // With no window open, the dialog fills its search text from the last text in the settings.
    m_app->Settings().findText = QStringLiteral("前回");
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    EXPECT_EQ(Control<QComboBox>(CtrlId::Find::SearchText)->currentText(), QStringLiteral("前回"));
    // The first opening places the dialog, so findWinPosX no longer holds -1.
    EXPECT_NE(m_app->Settings().findWinPosX, -1);  // centred once, then remembered
    // Hiding remembers where the user moved it.
    Dialog().move(40, 50);
    Dialog().hide();
    // Hiding the dialog writes the position it was moved to into the settings.
    EXPECT_EQ(m_app->Settings().findWinPosX, 40);
    EXPECT_EQ(m_app->Settings().findWinPosY, 50);
    ASSERT_TRUE(Frame().OpenDiary(2024, 3, 3, false));
    QTextCursor c = Active()->View().textCursor();
    // Selecting from offset 3 to 4 of "今日は雨だった" covers "雨". On the next opening the selection
    // replaces the stored text, and the dialog returns to the saved position.
    c.setPosition(3);
    c.setPosition(4, QTextCursor::KeepAnchor);
    Active()->View().setTextCursor(c);
    ASSERT_TRUE(Frame().RunCommand(CmdId::Find));
    EXPECT_EQ(Control<QComboBox>(CtrlId::Find::SearchText)->currentText(), QStringLiteral("雨"));
    EXPECT_EQ(Dialog().pos(), QPoint(40, 50));
}

}  // namespace

// A match in an attachment name selects that attachment alone in the picture pane, which
// becomes the active pane; the next search goes on after it, in this window and across dates.
TEST_F(FindCommands, AttachmentNameMatchesAreSelectedInThePicturePane) {
    const QString folder = Folder(QStringLiteral("files"));
    auto file = [&folder](const QString& name, const QByteArray& bytes) {
        QFile f(folder + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A decodable JPEG whose name contains "雨" is made, plus two text files. "a.txt" does not
    // match; "雨具.txt", attached to the next day, does.
    const QString picture = file(QStringLiteral("雨の日.jpg"),
                                 PictureMaker::Encode(PictureMaker::Photo(120, 80, 2), "jpeg", 85));
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("雨具.txt"), "b");
    StartWith([&](CDiaryStore& s) {
        Put(s, CDateKey::Day(2024, 6, 1), QStringLiteral("晴れ"), QStringLiteral("晴れ"));
        // On the first day the non-matching file is attachment number 1 and the picture is number
        // 2. The next day's file is number 1.
        ASSERT_TRUE(s.AddAttachment(a, CDateKey::Day(2024, 6, 1), 1));
        ASSERT_TRUE(s.AddAttachment(picture, CDateKey::Day(2024, 6, 1), 2));
        ASSERT_TRUE(s.AddAttachment(b, CDateKey::Day(2024, 6, 2), 1));
    });
    ASSERT_TRUE(Frame().OpenDiary(2024, 6, 1, false));
    Flush();
    ASSERT_TRUE(Active());
    m_app->Settings().findText = QStringLiteral("雨");
    m_app->Settings().findOverDay = 1;
    // Returns the attachment numbers selected in the active window's picture pane.
    auto selected = [this]() {
        std::vector<std::uint32_t> numbers = Active()->Pictures().SelectedNumbers();
        return numbers;
    };
    // From the title field: the attachment names come first.
    Active()->Header().FocusTitle();
    Flush();
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    Flush();
    EXPECT_EQ(Active()->Doc().Key(), CDateKey::Day(2024, 6, 1));
    EXPECT_EQ(selected(), std::vector<std::uint32_t>{2});
    // The picture alone is selected and focused, the pane holds keyboard focus, and the finder
    // records number 2 as the found attachment.
    EXPECT_EQ(Active()->Pictures().FocusedNumber(), 2u);
    EXPECT_TRUE(Active()->Pictures().hasFocus());
    EXPECT_EQ(Finder().FoundAttachment(), 2u);
    // Nothing after it here: the next date's attachment, selected in its pane.
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    Flush();
    ASSERT_TRUE(Active());
    EXPECT_EQ(Active()->Doc().Key(), CDateKey::Day(2024, 6, 2));
    EXPECT_EQ(selected(), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(Active()->Pictures().hasFocus());
    // Upwards from there: back to the picture of the first date.
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindPrevious));
    Flush();
    ASSERT_TRUE(Active());
    EXPECT_EQ(Active()->Doc().Key(), CDateKey::Day(2024, 6, 1));
    EXPECT_EQ(selected(), std::vector<std::uint32_t>{2});
    // A click on the first cell moves the position: going down finds the picture again.
    Active()->Pictures().ClickCell(0, Qt::NoModifier);
    Active()->Pictures().setFocus();
    Flush();
    ASSERT_TRUE(Frame().RunCommand(CmdId::FindNext));
    Flush();
    EXPECT_EQ(Active()->Doc().Key(), CDateKey::Day(2024, 6, 1));
    EXPECT_EQ(selected(), std::vector<std::uint32_t>{2});
}
