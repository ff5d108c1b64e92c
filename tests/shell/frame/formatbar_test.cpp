// The command bar and the format bar in the running program: the refresh (timer 2) from the
// active body editor, what the format bar's boxes and buttons do to the body, the clipboard
// commands while a box has the focus, and the bars' visibility.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include "core/resources/commandids.h"
#include "shell/bars/cmdbar.h"
#include "shell/bars/cmdbtn.h"
#include "shell/bars/colorsel.h"
#include "shell/bars/combobtn.h"
#include "shell/bars/editbar.h"
#include "shell/bars/fontconbobox.h"
#include "shell/bars/fontsizecombo.h"
#include "shell/common/commandtable.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivaneview.h"
#include "tests/support/shellfixture.h"

namespace {

class FormatBarTest : public RunningAppFixture {
protected:
    void StartBars() {
        m_change = [](CAppSettings& s) {
            s.fontName = QStringLiteral("DejaVu Sans");
            s.fontHeight = 110;
        };
        StartRunning({}, QSize(1000, 700));
        ASSERT_TRUE(m_app);
        Frame().activateWindow();
    }
    CChildFrame* OpenWithText(const char* text) {
        if (!Frame().OpenDiary(2026, 12, 9, true)) return nullptr;
        Flush();
        CChildFrame* w = m_app->Documents()->Find(2026, 12, 9);
        if (!w) return nullptr;
        w->View().setFocus();
        QTest::keyClicks(&w->View(), text);
        return w;
    }
    void Select(CLumivaneView& view, int from, int to) {
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    CEditBar& Bar() { return *Frame().FormatBar(); }
    CCmdBar& Commands() { return *Frame().CommandBar(); }
    CCmdBtn& Button(int command) { return *Bar().EffectButton(command); }
};

// With no diary window the size box shows FONT/HEIGHT / 10 and the name box FONT/NAME, both
// disabled; the effect and colour buttons and cut, copy, paste, undo and redo are disabled.
TEST_F(FormatBarTest, WithoutADiaryWindowTheBarsShowTheBodyFontDisabled) {
    StartBars();
    Frame().RefreshBarStates();
    EXPECT_EQ(Bar().SizeBox()->currentText(), QStringLiteral("11"));
    EXPECT_FALSE(Bar().SizeBox()->isEnabled());
    EXPECT_EQ(Bar().NameBox()->currentText(), QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(Bar().NameBox()->isEnabled());
    for (int command : CEditBar::EffectCommands()) {
        EXPECT_FALSE(Button(command).isEnabled());
        EXPECT_FALSE(Button(command).IsPressed());
    }
    EXPECT_FALSE(Bar().ColourButton()->isEnabled());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Commands().Button(i)->isEnabled()) << i;
    // A second refresh with nothing changed redraws nothing.
    const int repaints = Commands().Button(0)->StateRepaints() + Button(CmdId::Bold).StateRepaints();
    Frame().RefreshBarStates();
    EXPECT_EQ(Commands().Button(0)->StateRepaints() + Button(CmdId::Bold).StateRepaints(), repaints);
}

// The size box follows a selection of one size and keeps its text for a mixed one; the same
// for the name box; the box with the focus is left alone.
TEST_F(FormatBarTest, BoxesShowTheSelectionsSizeAndFaceOnlyWhenTheyAreOne) {
    StartBars();
    CChildFrame* w = OpenWithText("aaaa bbbb");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    Select(view, 0, 4);
    view.SetSizeTwips(200);
    view.SetFaceName(QStringLiteral("DejaVu Serif"));
    Select(view, 5, 9);
    view.SetSizeTwips(240);

    const struct {
        int from, to;
        const char* size;
        const char* face;
    } cases[] = {
        {5, 9, "12", "DejaVu Sans"}, {0, 9, "12", "DejaVu Sans"},   // mixed: both boxes as they were
        {0, 4, "10", "DejaVu Serif"}, {2, 7, "10", "DejaVu Serif"}, // mixed again
        {6, 6, "12", "DejaVu Sans"},                                // the caret: the typing format
    };
    for (const auto& c : cases) {
        Select(view, c.from, c.to);
        Frame().RefreshBarStates();
        EXPECT_EQ(Bar().SizeBox()->currentText(), QString::fromUtf8(c.size)) << c.from << "-" << c.to;
        EXPECT_EQ(Bar().NameBox()->currentText(), QString::fromUtf8(c.face)) << c.from << "-" << c.to;
        EXPECT_TRUE(Bar().SizeBox()->isEnabled());
    }
    Bar().SizeBox()->lineEdit()->setFocus();
    Bar().SizeBox()->lineEdit()->setText(QStringLiteral("3"));
    Select(view, 0, 4);
    Frame().RefreshBarStates();
    EXPECT_EQ(Bar().SizeBox()->currentText(), QStringLiteral("3"));
}

// Each effect button is pressed exactly while the whole selection has the effect, and a click
// on it (which leaves the focus in the body) turns the effect on for the whole selection, or
// off when it is pressed.
TEST_F(FormatBarTest, EffectButtonsFollowTheSelectionAndToggleIt) {
    StartBars();
    CChildFrame* w = OpenWithText("plain marked");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    for (int command : CEditBar::EffectCommands()) {
        SCOPED_TRACE(command);
        Select(view, 6, 12);
        Frame().RefreshBarStates();
        ASSERT_FALSE(Button(command).IsPressed());
        QTest::mouseClick(&Button(command), Qt::LeftButton);
        EXPECT_TRUE(view.hasFocus());
        Frame().RefreshBarStates();
        EXPECT_TRUE(Button(command).IsPressed());
        Select(view, 0, 5);
        Frame().RefreshBarStates();
        EXPECT_FALSE(Button(command).IsPressed());
        Select(view, 3, 9);  // part plain, part with the effect
        Frame().RefreshBarStates();
        EXPECT_FALSE(Button(command).IsPressed());
        Select(view, 7, 9);
        Frame().RefreshBarStates();
        EXPECT_TRUE(Button(command).IsPressed());
        // Pressed: the click takes the effect off again.
        Select(view, 6, 12);
        QTest::mouseClick(&Button(command), Qt::LeftButton);
        Frame().RefreshBarStates();
        EXPECT_FALSE(Button(command).IsPressed());
    }
    // Every other button stays as it was: only bold etc. were toggled on and off.
    Select(view, 0, 12);
    const CLumivaneView::SFormatState state = view.SelectionFormat();
    EXPECT_FALSE(state.bold || state.italic || state.underline || state.strikeOut);
}

// A size typed into the size box and a face typed into the name box reach the selection and
// hand the focus back to the body; "0", letters and a face not in the list change nothing.
TEST_F(FormatBarTest, TypedSizesAndFacesReachTheSelection) {
    StartBars();
    CChildFrame* w = OpenWithText("word");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    Bar().NameBox()->SetFaces({QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});

    const struct {
        bool sizeBox;
        const char* typed;
        int twips;
        const char* face;
    } cases[] = {
        {true, "0", 220, "DejaVu Sans"},          {true, "abc", 220, "DejaVu Sans"},
        {true, "14", 280, "DejaVu Sans"},         {false, "DejaVu Sera", 280, "DejaVu Sans"},
        {false, "DejaVu Serif", 280, "DejaVu Serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Select(view, 0, 4);
        Frame().RefreshBarStates();
        QLineEdit* edit = c.sizeBox ? Bar().SizeBox()->lineEdit() : Bar().NameBox()->lineEdit();
        edit->setFocus();
        edit->clear();
        // Keys go where the window system sends them: to the widget with the focus.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClicks(focused, c.typed);
        QTest::keyClick(focused, Qt::Key_Return);
        const CLumivaneView::SFormatState state = view.SelectionFormat();
        EXPECT_EQ(state.twips.value_or(0), c.twips);
        EXPECT_EQ(state.face.value_or(QString()), QString::fromUtf8(c.face));
    }
    EXPECT_TRUE(view.hasFocus());
}

// The arrow's picker colours the selection and becomes EDIT/SELECTED_COLOR; the colour button
// then gives that colour to another selection.
TEST_F(FormatBarTest, PickedColourColoursTheSelectionAndStaysOnTheButton) {
    StartBars();
    CChildFrame* w = OpenWithText("one two");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    Select(view, 0, 3);
    Frame().RefreshBarStates();
    QTest::mouseClick(Bar().ColourArrow(), Qt::LeftButton);
    CColorSel* picker = Bar().ColourPicker();
    ASSERT_TRUE(picker);
    const int cell = 16;  // red
    const QColor red = CColorSel::Colours()[cell];
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->CellRect(cell).center());
    Flush();
    EXPECT_EQ(m_app->Settings().editSelectedColor, red.red() | (red.green() << 8) | (red.blue() << 16));
    auto colourAt = [&view](int position) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        return cursor.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt(2), red);
    EXPECT_NE(colourAt(6), red);
    Select(view, 4, 7);
    QTest::mouseClick(Bar().ColourButton(), Qt::LeftButton);
    EXPECT_EQ(colourAt(6), red);
}

// Copy, cut and paste go to the format bar's box while it has the focus, whether they come
// from the keys or the command bar, and to the body otherwise.
TEST_F(FormatBarTest, ClipboardCommandsReachTheFocusedBoxFirst) {
    StartBars();
    CChildFrame* w = OpenWithText("body text");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    Select(view, 0, 4);
    QLineEdit* name = Bar().NameBox()->lineEdit();
    Frame().RefreshBarStates();
    name->setFocus();
    name->setText(QStringLiteral("Face Name"));
    name->setSelection(0, 4);

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Face"));

    QGuiApplication::clipboard()->clear();
    name->setSelection(5, 4);
    EXPECT_TRUE(Frame().RunCommand(CmdId::EditCopy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Name"));
    EXPECT_TRUE(Frame().RunCommand(CmdId::EditCut));
    EXPECT_EQ(name->text(), QStringLiteral("Face "));
    EXPECT_TRUE(Frame().RunCommand(CmdId::EditPaste));
    EXPECT_EQ(name->text(), QStringLiteral("Face Name"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("body text"));

    view.setFocus();
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(Frame().RunCommand(CmdId::EditCopy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("body"));
}

// The command bar's editing buttons follow the body: undo after typing, cut and copy with a
// selection, the entry-days button pressed as DAYBAR/EXIST_ONLY.
TEST_F(FormatBarTest, CommandBarButtonsFollowTheBody) {
    StartBars();
    CChildFrame* w = OpenWithText("abc");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    enum { kCut, kCopy, kPaste, kUndo, kRedo, kEntryDays };
    QGuiApplication::clipboard()->clear();
    Select(view, 3, 3);
    Frame().RefreshBarStates();
    EXPECT_FALSE(Commands().Button(kPaste)->isEnabled());
    Frame().RefreshBarStates();
    EXPECT_FALSE(Commands().Button(kCut)->isEnabled());
    EXPECT_FALSE(Commands().Button(kCopy)->isEnabled());
    EXPECT_TRUE(Commands().Button(kUndo)->isEnabled());
    EXPECT_FALSE(Commands().Button(kRedo)->isEnabled());
    Select(view, 0, 2);
    Frame().RefreshBarStates();
    EXPECT_TRUE(Commands().Button(kCut)->isEnabled());
    EXPECT_TRUE(Commands().Button(kCopy)->isEnabled());
    QTest::mouseClick(Commands().Button(kCopy), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
    Frame().RefreshBarStates();
    EXPECT_TRUE(Commands().Button(kPaste)->isEnabled());
    QTest::mouseClick(Commands().Button(kUndo), Qt::LeftButton);
    Frame().RefreshBarStates();
    EXPECT_TRUE(Commands().Button(kRedo)->isEnabled());

    // The focus in the title field: its selection decides cut and copy.
    QLineEdit* title = w->Header().TitleField();
    title->setFocus();
    title->setText(QStringLiteral("t"));
    title->deselect();
    Frame().RefreshBarStates();
    EXPECT_FALSE(Commands().Button(kCopy)->isEnabled());
    EXPECT_FALSE(Commands().Button(kUndo)->isEnabled());

    for (int on : {1, 0}) {
        m_app->Settings().dayBarExistOnly = on;
        Frame().RefreshBarStates();
        EXPECT_EQ(Commands().Button(kEntryDays)->IsPressed(), on == 1);
    }
}

// 書式バー hides the format bar and records EDITBAR/VISIBLE; in plain-text mode the formatting
// commands are disabled and Ctrl+B changes nothing.
TEST_F(FormatBarTest, FormatBarHidesAndPlainTextModeTakesNoFormatting) {
    StartBars();
    EXPECT_FALSE(Bar().isHidden());
    EXPECT_TRUE(Frame().RunCommand(CmdId::ToggleFormatBar));
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_EQ(m_app->Settings().editBarVisible, 0);
    EXPECT_TRUE(Frame().RunCommand(CmdId::ToggleFormatBar));
    EXPECT_EQ(m_app->Settings().editBarVisible, 1);
    Finish(m_app);
    m_app.reset();
    Flush();

    {
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
        ASSERT_TRUE(store.SetPlainTextMode(true));
    }
    m_app = MakeApp();
    ASSERT_TRUE(m_app->InitInstance());
    Frame().show();
    Flush();
    EXPECT_TRUE(Bar().isHidden());
    CChildFrame* w = OpenWithText("abc");
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    Select(view, 0, 3);
    EXPECT_FALSE(Frame().RunCommand(CmdId::Bold));
    QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
    view.SetSizeTwips(400);
    view.SetTextColour(Qt::red);
    const CLumivaneView::SFormatState state = view.SelectionFormat();
    EXPECT_FALSE(state.bold);
    EXPECT_EQ(state.twips.value_or(0), 220);
}

}  // namespace
