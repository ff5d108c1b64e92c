// The body editor in a started application: the body font and window colour, loading and
// saving (RTF and text), the change reports, the insertion commands as single undo steps,
// copy and paste of the own format, pictures, files and attachments offered by pastes and
// drops, the links a double click activates, the web search, the context menu's items and
// their states, plain-text mode and read-only stores.
#include "shell/common/attachmentwork.h"
#include "shell/diary/lumivaneview.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>
#include <map>
#include <sys/stat.h>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/richtext/rtfreader.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandtable.h"
#include "tests/support/shellfixture.h"

using namespace Qt::StringLiterals;

namespace {

// A separator line of thirty dashes; the expected texts of the long-separator insertions are built
// from it, so each adds 30 to the caret arithmetic.
const QString kLong(30, u'-');
// A separator line of nineteen dashes, used the same way for the short separator and for the line
// a timeline puts before its time.
const QString kShort(19, u'-');
// The view's own clipboard format and its internal attachment format, turned into QString so they
// can be handed to QMimeData::setData and hasFormat.
const QString kFormatMime = QString::fromLatin1(CLumivaneView::kLumivaneFormatMime);
const QString kInternalMime = QString::fromLatin1(CLumivaneView::kInternalFormatMime);

// "plain bold" (the second word bold and red) and a second paragraph "next".
const QByteArray kBoldRedRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0\\fs24 plain \\b\\cf1 bold\\b0\\cf0\\par next}";

// The application clipboard. The fixture clears it before and after every test, so no test sees
// data left behind by another.
QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }

// Puts the anchor at `from` and the caret at `to`. Equal values leave a bare caret with no
// selection, which is how the tests place the insertion point.
void Select(CLumivaneView& view, int from, int to) {
    QTextCursor c = view.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(c);
}

// The character format of the character after `position`.
QTextCharFormat FormatAt(const CLumivaneView& view, int position) {
    // QTextCursor::charFormat gives the format of the character before the cursor, so standing one
    // past `position` reads the character that starts at `position`.
    QTextCursor c(view.document());
    c.setPosition(position + 1);
    return c.charFormat();
}

// The context menu's actions carry their command id in their data; this reads it back as an int.
int CommandOf(const QAction* a) { return a->data().toInt(); }

// Builds a 16-byte record of four little-endian 32-bit numbers and cuts it to `size` bytes. A size
// of 15, for example, gives a record one byte short of whole.
QByteArray InternalRecord(std::array<qint32, 4> numbers, int size = 16) {
    QByteArray data(16, '\0');
    for (int k = 0; k < 4; ++k) qToLittleEndian<qint32>(numbers[k], data.data() + 4 * k);
    return data.left(size);
}

class LumivaneViewTest : public StartedAppFixture {
protected:
    // Clears the clipboard after the fixture's own setup, so the tests that expect CanPaste to be
    // false with an empty clipboard start from one.
    void SetUp() override {
        StartedAppFixture::SetUp();
        Clipboard().clear();
    }
    void TearDown() override {
        // Every view is a child of the host widget, so resetting the host destroys all views
        // before the application is finished; no view outlives the application it was built from.
        m_host.reset();
        if (m_app) Finish(m_app);
        Clipboard().clear();
    }

    void StartApp() {
        // Starts the application only once per test. `m_fill` is read here, so PlainTextStore must
        // be called before the first StartApp or MakeView.
        if (!m_app) m_app = Start(m_fill);
    }
    // A body for 2024/01/05 in a shown window beside a line edit that can take the focus.
    CLumivaneView* MakeView(bool initialUpdate = true) {
        StartApp();
        // The host and its line edit are made on the first call only; later views in the same test
        // share the host, which is why a test can hold two views side by side.
        if (!m_host) {
            m_host = std::make_unique<QWidget>();
            m_host->resize(640, 480);
            m_other = new QLineEdit(m_host.get());
            m_other->setGeometry(0, 0, 200, 24);
            m_host->show();
        }
        // The view is built from the running application's context and the main frame's router, so
        // StartApp has to come first.
        auto* view = new CLumivaneView(m_app->Context(), Frame().Router(), m_host.get());
        view->setGeometry(0, 30, 600, 400);
        view->SetDate(2024, 1, 5);
        // Web addresses the view opens are only recorded, never opened; the callback's true return
        // lets the view treat the opening as done.
        view->openUrl = [this](const QUrl& url) {
            m_urls.push_back(url);
            return true;
        };
        view->show();
        Flush();
        // Passing false keeps the view in its state before InitialUpdate, which the change-report
        // test uses to show that nothing is reported until then.
        if (initialUpdate) view->InitialUpdate();
        return view;
    }
    CMainFrame& Frame() { return *m_app->MainFrame(); }
    CAppSettings& Settings() { return m_app->Settings(); }
    void ReadOnlyStore() {
        // Makes the program store file read-only for everyone through chmod 0444. The tests call
        // it before MakeView, so the hook is set before the application is started.
        m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    }
    void PlainTextStore() {
        // The fill runs against the store when the application starts and switches it to
        // plain-text mode; the assertion fails the test if the switch is refused.
        m_fill = [](CDiaryStore& store) { ASSERT_TRUE(store.SetPlainTextMode(true)); };
    }
    // Sends a key press and answers whether the view (or its parents) took it.
    static bool Key(QWidget* w, int key, Qt::KeyboardModifiers mods) {
        // The event is sent straight to the widget, not through the focus chain, so the answer
        // reflects whether the view itself or a parent accepted it.
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
    static void SetClipboard(std::function<void(QMimeData&)> fill) {
        // QClipboard::setMimeData takes ownership of the object, so it is created with new and not
        // deleted here.
        auto* mime = new QMimeData;
        fill(*mime);
        Clipboard().setMimeData(mime);
    }

    std::unique_ptr<CLumivaneApp> m_app;
    std::unique_ptr<QWidget> m_host;
    QLineEdit* m_other = nullptr;
    std::function<void(CDiaryStore&)> m_fill;
    std::vector<QUrl> m_urls;
};

// --- the body font, the window colour, wrapping ---------------------------------------------

struct SFontCase {
    // One body-font setup: the raw settings values, then what the editor should show for them.
    const char* name;
    QString family;
    // `height` is in tenths of a point and `colour` keeps red in its lowest byte; `points` and
    // `shown` are what those values become, for example 105 gives 10.5 points and 0x00336699 gives
    // the colour 0x99, 0x66, 0x33.
    int height, bold, italic, underline, strikeOut, colour;
    double points;
    bool isBold;
    QColor shown;
};
// Names each case in gtest output by its `name` field instead of a byte dump.
void PrintTo(const SFontCase& c, std::ostream* os) { *os << c.name; }

class BodyFontTest : public LumivaneViewTest, public ::testing::WithParamInterface<SFontCase> {};

TEST_P(BodyFontTest, TheSettingsFontIsTheDefaultForTypingLoadingAndEmptyLoads) {
    const SFontCase c = GetParam();
    StartApp();
    Settings().fontName = c.family;
    Settings().fontHeight = c.height;
    Settings().fontBold = c.bold;
    Settings().fontItalic = c.italic;
    Settings().fontUnderline = c.underline;
    Settings().fontStrikeOut = c.strikeOut;
    Settings().fontColor = c.colour;
    CLumivaneView* view = MakeView();

    // Checks one character format against every font field of the case, so the same rules apply to
    // the new view, typed text and each load.
    auto expectBody = [&c](const QTextCharFormat& f) {
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), c.family);
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.points);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.isBold);
        EXPECT_EQ(f.fontItalic(), c.italic != 0);
        EXPECT_EQ(f.fontUnderline(), c.underline != 0);
        EXPECT_EQ(f.fontStrikeOut(), c.strikeOut != 0);
        EXPECT_EQ(f.foreground().color(), c.shown);
    };
    {
        SCOPED_TRACE("new view");
        // A fresh view must already type in the settings font, and its document's default font
        // must match it too.
        expectBody(view->currentCharFormat());
        EXPECT_EQ(view->document()->defaultFont().family(), c.family);
        EXPECT_DOUBLE_EQ(view->document()->defaultFont().pointSizeF(), c.points);
    }
    {
        SCOPED_TRACE("typed");
        // The view is shown and has the fixture's focus handling, so the key clicks land in it;
        // both typed characters must carry the body font.
        QTest::keyClicks(view, "xy");
        EXPECT_EQ(view->toPlainText(), u"xy"_s);
        expectBody(FormatAt(*view, 1));
    }
    {
        SCOPED_TRACE("text loaded");
        // Text loading resets each character to the body font; "\r\n" makes two paragraphs, so
        // positions 0 and 2 are the "a" and the "b".
        view->SetBodyText(u"a\r\nb"_s);
        expectBody(FormatAt(*view, 0));
        expectBody(FormatAt(*view, 2));
        expectBody(view->currentCharFormat());
    }
    {
        SCOPED_TRACE("empty RTF after a bold one");
        ASSERT_TRUE(view->SetBodyRtf(kBoldRedRtf));
        // Placing the caret in the bold run makes bold the current format, so the next load has to
        // clear it rather than keep typing in bold.
        Select(*view, 7, 7);  // inside "bold"
        ASSERT_TRUE(view->currentCharFormat().fontWeight() >= QFont::Bold);
        // A valid RTF with no text leaves an empty document, whose current format must fall back
        // to the body font and not to the bold that was under the caret.
        ASSERT_TRUE(view->SetBodyRtf("{\\rtf1\\ansi }"));
        EXPECT_TRUE(view->document()->isEmpty());
        expectBody(view->currentCharFormat());
    }
    {
        SCOPED_TRACE("empty text after a bold RTF");
        ASSERT_TRUE(view->SetBodyRtf(kBoldRedRtf));
        Select(*view, 7, 7);
        // An empty text load must reset the current format in the same way as the empty RTF load.
        view->SetBodyText(QString());
        expectBody(view->currentCharFormat());
    }
}

// Three setups: the plain default, every style switched on with a colour, and a large red font
// that is not bold.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyFontTest,
    ::testing::Values(SFontCase{"Plain", u"Noto Sans CJK JP"_s, 110, 400, 0, 0, 0, 0, 11.0, false, QColor(0, 0, 0)},
                      SFontCase{"AllOn", u"Arial"_s, 105, 700, 1, 1, 1, 0x00336699, 10.5, true, QColor(0x99, 0x66, 0x33)},
                      SFontCase{"RedOnly", u"DejaVu Serif"_s, 240, 400, 0, 0, 0, 0x000000FF, 24.0, false, QColor(255, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

struct SColourCase {
    const char* name;
    // `specify` turns the own colour on; `colour` uses the same byte order as the font colour, so
    // 0x00204080 shows as 0x80, 0x40, 0x20.
    int specify;
    int colour;
    bool own;
    QColor base;
};
void PrintTo(const SColourCase& c, std::ostream* os) { *os << c.name; }

class WindowColourTest : public LumivaneViewTest, public ::testing::WithParamInterface<SColourCase> {};

TEST_P(WindowColourTest, InitialUpdatePaintsTheWindowColourWhenOneIsSpecified) {
    const SColourCase c = GetParam();
    StartApp();
    Settings().mainWindowColorSpecify = c.specify;
    Settings().mainWindowBackColor = c.colour;
    // The standard Base colour is read before the view exists, to compare against when no colour
    // is specified.
    const QColor standard = QApplication::palette().color(QPalette::Base);
    CLumivaneView* view = MakeView();
    const QColor expected = c.own ? c.base : standard;
    EXPECT_EQ(view->viewport()->palette().color(QPalette::Base), expected);
    // Grabbing renders the viewport; the pixel three in from the bottom-right corner lies outside
    // any text, so it shows the background itself.
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 3, shot.height() - 3)), expected);
}

// The same colour value is given in both cases; only the `specify` switch decides whether it is
// used.
INSTANTIATE_TEST_SUITE_P(Cases, WindowColourTest,
                         ::testing::Values(SColourCase{"Specified", 1, 0x00204080, true, QColor(0x80, 0x40, 0x20)},
                                           SColourCase{"NotSpecified", 0, 0x00204080, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumivaneViewTest, LongLinesWrapWithoutHorizontalScrolling) {
    CLumivaneView* view = MakeView();
    // A 400-character word with no break point, followed by fifty short words; the word wraps
    // instead of widening the view.
    QString line(400, u'w');
    for (int k = 0; k < 50; ++k) line += u" word"_s;
    view->SetBodyText(line);
    (void)view->viewport()->grab();  // lays the text out
    // With wrapping the horizontal scroll bar never gets a range, and the one paragraph must take
    // more than three laid-out lines.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view->document()->firstBlock().layout()->lineCount(), 3);
}

// --- loading, saving and change reports -----------------------------------------------------

TEST_F(LumivaneViewTest, ChangesAreReportedAfterInitialUpdateOnlyAndNeverForLoading) {
    // The view is built without InitialUpdate, so at first neither loading nor typing is reported.
    CLumivaneView* view = MakeView(false);
    QSignalSpy changed(view, &CLumivaneView::bodyChanged);
    view->SetBodyText(u"abc"_s);
    QTest::keyClicks(view, "x");
    // Loading leaves the caret at the start, so the typed "x" lands in front of the loaded text.
    ASSERT_EQ(view->toPlainText(), u"xabc"_s);
    EXPECT_FALSE(view->IsReady());
    EXPECT_EQ(changed.count(), 0);

    view->InitialUpdate();
    EXPECT_TRUE(view->IsReady());
    // InitialUpdate leaves an unmodified document with no undo history, even though text was typed
    // before it.
    EXPECT_FALSE(view->document()->isModified());
    EXPECT_FALSE(view->document()->isUndoAvailable());
    view->SetBodyText(u"one\r\ntwo"_s);
    ASSERT_TRUE(view->SetBodyRtf(kBoldRedRtf));
    // Text that is no RTF is refused with false; the count check below shows that a refused load
    // is not reported as a change either.
    EXPECT_FALSE(view->SetBodyRtf("not rtf"));
    view->SetBodyText(u"one\r\ntwo"_s);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(view->document()->isUndoAvailable());  // loading is no undo step

    QTest::keyClicks(view, "z");
    // The caret is again at the start after the last load, and "\r\n" shows as "\n" in
    // toPlainText.
    EXPECT_EQ(view->toPlainText(), u"zone\ntwo"_s);
    EXPECT_EQ(changed.count(), 1);

    // A formatting change alone is a change of the body.
    Select(*view, 1, 4);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Merging a bold format over the selected "one" changes no character of the text, yet it
    // counts as the second change report.
    view->mergeCurrentCharFormat(bold);
    EXPECT_EQ(changed.count(), 2);
    // Moving the caret is not.
    Select(*view, 0, 0);
    EXPECT_EQ(changed.count(), 2);
}

struct STextCase {
    const char* name;
    QString stored;
    // `text` is the editor's plain text, where paragraphs are joined by "\n"; `bodyText` is the
    // stored form, joined by "\r\n".
    QString text;      // toPlainText
    QString bodyText;  // what BodyText gives back
    // The paragraph count; an empty document still has one block, and a trailing line break adds
    // an empty last block.
    int blocks;
};
void PrintTo(const STextCase& c, std::ostream* os) { *os << c.name; }

class BodyTextTest : public LumivaneViewTest, public ::testing::WithParamInterface<STextCase> {};

TEST_P(BodyTextTest, EveryKindOfLineBreakLoadsAsAParagraphAndSavesAsCrLf) {
    const STextCase c = GetParam();
    CLumivaneView* view = MakeView();
    view->SetBodyText(c.stored);
    EXPECT_EQ(view->toPlainText(), c.text);
    EXPECT_EQ(view->document()->blockCount(), c.blocks);
    EXPECT_EQ(view->BodyText(), c.bodyText);
}

// In "Mixed", "\r\n", "\r" and "\n" each end a paragraph, giving four blocks that save as "\r\n";
// in "EmptyLines" the trailing break gives the fourth, empty block.
INSTANTIATE_TEST_SUITE_P(Cases, BodyTextTest,
                         ::testing::Values(STextCase{"Mixed", u"a\r\nb\rc\nd"_s, u"a\nb\nc\nd"_s, u"a\r\nb\r\nc\r\nd"_s, 4},
                                           STextCase{"EmptyLines", u"\r\n\r\nx\r\n"_s, u"\n\nx\n"_s, u"\r\n\r\nx\r\n"_s, 4},
                                           STextCase{"OneLine", u"日記\tです"_s, u"日記\tです"_s, u"日記\tです"_s, 1},
                                           STextCase{"Empty", QString(), QString(), QString(), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumivaneViewTest, ALineSeparatorInAParagraphSavesAsCrLfToo) {
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"ab"_s);
    QTextCursor c(view->document());
    c.setPosition(1);
    // A Unicode line separator keeps "a" and "b" in one block; the block-count assertion proves
    // that before the save is checked.
    c.insertText(QString(QChar::LineSeparator));
    ASSERT_EQ(view->document()->blockCount(), 1);
    EXPECT_EQ(view->BodyText(), u"a\r\nb"_s);
}

TEST_F(LumivaneViewTest, RtfLoadsWithItsFormatsAndComesBackTheSame) {
    CLumivaneView* view = MakeView();
    // Positions 0 and 7 are the "p" of "plain" and the "o" of "bold", one on each side of the
    // format change.
    ASSERT_TRUE(view->SetBodyRtf(kBoldRedRtf));
    EXPECT_EQ(view->toPlainText(), u"plain bold\nnext"_s);
    EXPECT_EQ(view->textCursor().position(), 0);
    EXPECT_LT(FormatAt(*view, 0).fontWeight(), int(QFont::Bold));
    EXPECT_GE(FormatAt(*view, 7).fontWeight(), int(QFont::Bold));
    EXPECT_EQ(FormatAt(*view, 7).foreground().color(), QColor(255, 0, 0));

    CLumivaneView* again = MakeView();
    // A second view loads what the first one saves, so the round trip must keep both the bold
    // weight and the red colour of "bold".
    ASSERT_TRUE(again->SetBodyRtf(view->BodyRtf()));
    EXPECT_EQ(again->toPlainText(), view->toPlainText());
    EXPECT_GE(FormatAt(*again, 7).fontWeight(), int(QFont::Bold));
    EXPECT_EQ(FormatAt(*again, 7).foreground().color(), QColor(255, 0, 0));
}

TEST_F(LumivaneViewTest, RtfTheReaderRefusesLeavesTheBodyEmpty) {
    CLumivaneView* view = MakeView();
    QSignalSpy changed(view, &CLumivaneView::bodyChanged);
    // Three refused inputs: words without an RTF header, a group that is never closed, and nothing
    // at all.
    for (const QByteArray& rtf : {QByteArray("plain words"), QByteArray("{\\rtf1 never closed"), QByteArray()}) {
        SCOPED_TRACE(rtf.constData());
        // Each round first loads text, so the assertions show that a refused RTF empties the body
        // rather than leaving the earlier text in place.
        view->SetBodyText(u"old text"_s);
        EXPECT_FALSE(view->SetBodyRtf(rtf));
        EXPECT_TRUE(view->document()->isEmpty());
        EXPECT_EQ(view->BodyText(), QString());
    }
    // None of the loads, refused or not, counts as a change.
    EXPECT_EQ(changed.count(), 0);
}

// --- insertion commands ---------------------------------------------------------------------

struct SInsertCase {
    const char* name;
    QString before;
    // `anchor` and `caret` set the selection before the command; when they are equal there is no
    // selection, only an insertion point.
    int anchor, caret;  // the selection before the command
    void (*command)(CLumivaneView&);
    QString after;
    int caretAfter;
    // `focuses` says whether the command must move the focus into the view; `sepBefore` and
    // `sepAfter` are the separator-line settings, both 1 unless a case gives others.
    bool focuses = true;
    int sepBefore = 1, sepAfter = 1;
};
void PrintTo(const SInsertCase& c, std::ostream* os) { *os << c.name; }

class InsertTest : public LumivaneViewTest, public ::testing::WithParamInterface<SInsertCase> {};

TEST_P(InsertTest, TheCommandIsOneUndoStepThatParagraphsItsLineBreaks) {
    const SInsertCase c = GetParam();
    StartApp();
    Settings().etcSepBeforeLine = c.sepBefore;
    Settings().etcSepAfterLine = c.sepAfter;
    CLumivaneView* view = MakeView();
    view->SetBodyText(c.before);
    Select(*view, c.anchor, c.caret);
    // The focus is moved into the line edit first, so a command that focuses the view has to take
    // it back.
    m_other->setFocus();
    ASSERT_EQ(m_host->focusWidget(), m_other);
    QSignalSpy changed(view, &CLumivaneView::bodyChanged);

    c.command(*view);
    EXPECT_EQ(view->toPlainText(), c.after);
    // Each '\n' of the insertion is a paragraph of its own, not a line break inside one.
    EXPECT_EQ(view->document()->blockCount(), c.after.count(u'\n') + 1);
    EXPECT_FALSE(view->textCursor().hasSelection());
    EXPECT_EQ(view->textCursor().position(), c.caretAfter);
    // At least one report is required, not exactly one, because a command may change the body in
    // more than one step.
    EXPECT_GE(changed.count(), 1);
    if (c.focuses) {
        EXPECT_EQ(m_host->focusWidget(), view);
    }

    ASSERT_TRUE(view->document()->isUndoAvailable());
    view->undo();
    EXPECT_EQ(view->toPlainText(), c.before);
    // After one undo nothing is left to undo, so the whole command was one step and the load
    // before it was none.
    EXPECT_FALSE(view->document()->isUndoAvailable());  // nothing but the command was undone
    view->redo();
    EXPECT_EQ(view->toPlainText(), c.after);
}

const QString kStamp = u"2026/12/13(日) 10:00:00"_s;  // the fixture's clock

// The caret after each command is traced from the text: a long separator after "abc" gives 3 + 1 +
// 30 + 2 = 36, the end of the text; the short one with both settings 0 replaces "XY" and stops
// after its break at 2 + 19 + 1 = 22. After "abc" and three empty lines a timeline ends at 3 + 2 +
// 19 + 1 + 10 = 35, while ContinueWriting trims those empty lines to leave "abc\n" with the caret
// at 4. The line-break command does not move the focus.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertTest,
    ::testing::Values(
        SInsertCase{"LongSeparatorWithBreaksAround", u"abc"_s, 3, 3,
                    [](CLumivaneView& v) { v.InsertSeparator(true); }, u"abc\n"_s + kLong + u"\n\n"_s, 3 + 1 + 30 + 2},
        SInsertCase{"ShortSeparatorReplacesTheSelection", u"abXYcd"_s, 2, 4,
                    [](CLumivaneView& v) { v.InsertSeparator(false); }, u"ab"_s + kShort + u"\ncd"_s, 2 + 19 + 1,
                    true, 0, 0},
        SInsertCase{"DateAndTimeAtTheCaret", u"日記"_s, 1, 1, [](CLumivaneView& v) { v.InsertDateTime(); },
                    u"日"_s + kStamp + u"記"_s, 1 + int(kStamp.size())},
        SInsertCase{"TimelineOnAnEmptyBody", QString(), 0, 0, [](CLumivaneView& v) { v.InsertTimeline(); },
                    u"10:00:00\n\n"_s, 10},
        SInsertCase{"TimelineAfterThreeEmptyLines", u"abc\n\n\n"_s, 1, 1,
                    [](CLumivaneView& v) { v.InsertTimeline(); },
                    u"abc\n\n"_s + kShort + u"\n10:00:00\n\n"_s, 3 + 2 + 19 + 1 + 10},
        SInsertCase{"ContinueWritingAfterThreeEmptyLines", u"abc\n\n\n"_s, 0, 0,
                    [](CLumivaneView& v) { v.ContinueWriting(); }, u"abc\n"_s, 4},
        SInsertCase{"ContinueWritingAfterText", u"abc"_s, 0, 2, [](CLumivaneView& v) { v.ContinueWriting(); },
                    u"abc\n"_s, 4},
        SInsertCase{"LineBreakReplacesTheSelection", u"abcd"_s, 1, 3,
                    [](CLumivaneView& v) { v.InsertLineBreak(); }, u"a\nd"_s, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumivaneViewTest, ACommandAfterTypingIsUndoneWithoutTheTyping) {
    CLumivaneView* view = MakeView();
    // Typing forms its own undo history before the commands run.
    QTest::keyClicks(view, "abc");
    view->InsertTimeline();
    // The timeline's insertion is undone in a single step and leaves the typed "abc" in place; the
    // date and time insertion is checked the same way afterwards.
    ASSERT_EQ(view->toPlainText(), u"abc\n\n"_s + kShort + u"\n10:00:00\n\n"_s);
    view->undo();
    EXPECT_EQ(view->toPlainText(), u"abc"_s);
    view->InsertDateTime();
    view->undo();
    EXPECT_EQ(view->toPlainText(), u"abc"_s);
}

TEST_F(LumivaneViewTest, ContinueWritingOnAnEmptyBodyChangesNothing) {
    CLumivaneView* view = MakeView();
    QSignalSpy changed(view, &CLumivaneView::bodyChanged);
    // On an empty body there is nothing to continue, so no text, no undo step and no report may
    // follow.
    view->ContinueWriting();
    EXPECT_TRUE(view->document()->isEmpty());
    EXPECT_FALSE(view->document()->isUndoAvailable());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LumivaneViewTest, AReadOnlyStoreRefusesEveryChange) {
    ReadOnlyStore();
    CLumivaneView* view = MakeView();
    ASSERT_TRUE(m_app->IsReadOnlyStore());
    // A read-only store makes the editor read-only and turns drops off.
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_FALSE(view->acceptDrops());
    view->SetBodyText(u"abc\n\n"_s);  // loading still shows the entry
    Select(*view, 1, 2);
    SetClipboard([](QMimeData& m) { m.setText(u"pasted"_s); });
    // Watches for picture offers, so that a picture pasted into a read-only store is shown to be
    // refused rather than offered.
    QSignalSpy offered(view, &CLumivaneView::pictureOffered);

    view->InsertSeparator(true);
    view->InsertSeparator(false);
    view->InsertDateTime();
    view->InsertTimeline();
    view->ContinueWriting();
    view->InsertLineBreak();
    // Both a text paste and a picture paste are tried; neither may change the text or offer
    // anything.
    view->paste();
    SetClipboard([](QMimeData& m) { m.setImageData(QImage(4, 4, QImage::Format_RGB32)); });
    view->paste();
    EXPECT_EQ(view->toPlainText(), u"abc\n\n"_s);
    EXPECT_FALSE(view->document()->isUndoAvailable());
    EXPECT_EQ(offered.count(), 0);
    // Even with a picture in the clipboard, pasting is not possible in a read-only store.
    EXPECT_FALSE(view->CanPaste());
}

// --- clipboard, pastes and drops ------------------------------------------------------------

TEST_F(LumivaneViewTest, CopyGivesOurRtfBesidePlainTextAndPasteKeepsTheFormats) {
    CLumivaneView* view = MakeView();
    ASSERT_TRUE(view->SetBodyRtf(kBoldRedRtf));
    view->selectAll();
    // Copying the whole body puts the plain text and the view's own RTF format side by side on the
    // clipboard.
    view->copy();
    const QMimeData* clip = Clipboard().mimeData();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->text(), u"plain bold\nnext"_s);
    ASSERT_TRUE(clip->hasFormat(kFormatMime));
    EXPECT_TRUE(clip->data(kFormatMime).startsWith("{\\rtf"));

    CLumivaneView* target = MakeView();
    target->SetBodyText(u"[]"_s);
    // The caret stands between the brackets, so the pasted text must arrive inside them.
    Select(*target, 1, 1);
    ASSERT_TRUE(target->CanPaste());
    target->paste();
    EXPECT_EQ(target->toPlainText(), u"[plain bold\nnext]"_s);
    // In the target, position 8 is the "o" of the pasted "bold" and position 2 is the "l" of
    // "plain", so the pasted formats stay as they were in the source.
    EXPECT_GE(FormatAt(*target, 8).fontWeight(), int(QFont::Bold));
    EXPECT_EQ(FormatAt(*target, 8).foreground().color(), QColor(255, 0, 0));
    EXPECT_LT(FormatAt(*target, 2).fontWeight(), int(QFont::Bold));
}

// Text without a format of its own (typed after everything was deleted) is copied in the
// format it shows: the body font and colour.
TEST_F(LumivaneViewTest, CopiedTextCarriesTheFormatItShows) {
    StartApp();
    Settings().fontName = u"DejaVu Serif"_s;
    // A height of 95 tenths is 9.5 points, which the copied RTF states as 19 half-points.
    Settings().fontHeight = 95;
    Settings().fontBold = 700;
    Settings().fontColor = 0x00336699;
    CLumivaneView* view = MakeView();
    ASSERT_TRUE(view->SetBodyRtf(kBoldRedRtf));
    view->setFocus();
    // Ctrl+A and Delete empty the body, so "typed" is entered with no format of its own.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClicks(view, "typed");
    view->selectAll();
    view->copy();
    // The copied format is read back with the RTF reader; one run means the whole text carries a
    // single format.
    const std::optional<CRichText> copied = CRtfReader::Read(Clipboard().mimeData()->data(kFormatMime));
    ASSERT_TRUE(copied.has_value());
    ASSERT_EQ(copied->RunCount(), 1);
    const SCharFormat& f = copied->Paragraphs().front().runs.front().format;
    EXPECT_EQ(f.family, u"DejaVu Serif"_s);
    EXPECT_EQ(f.halfPoints, 19);
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.colour, std::optional<std::uint32_t>(0x00336699));
}

TEST_F(LumivaneViewTest, OurFormatThatTheReaderRefusesPastesItsText) {
    CLumivaneView* view = MakeView();
    SetClipboard([](QMimeData& m) {
        // The own format holds bytes the RTF reader refuses, so the paste falls back to the plain
        // text offered beside it.
        m.setData(kFormatMime, "broken");
        m.setText(u"the text"_s);
    });
    view->paste();
    EXPECT_EQ(view->toPlainText(), u"the text"_s);
}

TEST_F(LumivaneViewTest, PlainTextModeCopiesAndPastesPlainTextOnly) {
    PlainTextStore();
    StartApp();
    ASSERT_TRUE(m_app->PlainTextMode());
    // 0x00008000 shows as the colour 0, 0x80, 0, which the pasted text must take on.
    Settings().fontColor = 0x00008000;
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"copy me"_s);
    view->selectAll();
    view->copy();
    ASSERT_NE(Clipboard().mimeData(), nullptr);
    EXPECT_EQ(Clipboard().mimeData()->text(), u"copy me"_s);
    // In plain-text mode the copy carries no own format, only text.
    EXPECT_FALSE(Clipboard().mimeData()->hasFormat(kFormatMime));

    // Our format from a rich body: only its text arrives, in the body font.
    SetClipboard([](QMimeData& m) {
        m.setData(kFormatMime, kBoldRedRtf);
        m.setText(u"plain bold"_s);
    });
    view->SetBodyText(QString());
    view->paste();
    EXPECT_EQ(view->toPlainText(), u"plain bold"_s);
    // Position 7 is the "o" of "bold", which is bold and red in the RTF but arrives in the body
    // font.
    EXPECT_LT(FormatAt(*view, 7).fontWeight(), int(QFont::Bold));
    EXPECT_EQ(FormatAt(*view, 7).foreground().color(), QColor(0, 0x80, 0));

    // Our format alone is nothing a plain-text body takes.
    SetClipboard([](QMimeData& m) { m.setData(kFormatMime, kBoldRedRtf); });
    // A clipboard holding only the own format has no text, so a plain-text body cannot take it.
    EXPECT_FALSE(view->CanPaste());
}

struct SOfferCase {
    const char* name;
    std::function<void(QMimeData&)> fill;
    // The numbers of picture offers, internal attachment offers and file-drop offers the paste
    // must emit.
    int pictures, internals, fileDrops;
    QString textAfter;  // the body "[]" with the caret between the brackets
    // The attachments an internal-format offer names.
    std::vector<AttachmentWork::SAttachmentRef> refs = {{2024, 1, 5, 3}};
};
void PrintTo(const SOfferCase& c, std::ostream* os) { *os << c.name; }

class OfferTest : public LumivaneViewTest, public ::testing::WithParamInterface<SOfferCase> {};

// The body is "[]" with the caret between the brackets, so anything that is inserted shows up
// inside them.
TEST_P(OfferTest, PastesOfferPicturesFilesAndAttachmentsInsteadOfInsertingThem) {
    const SOfferCase c = GetParam();
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"[]"_s);
    Select(*view, 1, 1);
    QSignalSpy pictures(view, &CLumivaneView::pictureOffered);
    QSignalSpy internals(view, &CLumivaneView::internalAttachmentDropped);
    QSignalSpy files(view, &CLumivaneView::filesDropped);
    SetClipboard(c.fill);
    // Every case can be pasted, including those that only emit an offer and insert no text.
    EXPECT_TRUE(view->CanPaste());
    view->paste();
    EXPECT_EQ(view->toPlainText(), c.textAfter);
    ASSERT_EQ(pictures.count(), c.pictures);
    ASSERT_EQ(internals.count(), c.internals);
    ASSERT_EQ(files.count(), c.fileDrops);
    if (c.pictures) {
        // The offered picture must be the clipboard's 8 by 6 image.
        EXPECT_EQ(pictures[0][0].value<QImage>().size(), QSize(8, 6));
    }
    if (c.internals) {
        // The internal data is handed on as bytes; parsing it must give the case's records in
        // order.
        EXPECT_EQ(AttachmentWork::ParseInternalFormat(internals[0][0].toByteArray()), c.refs);
    }
    if (c.fileDrops) {
        // Only local files are passed on: the web address between them is left out, and the two
        // local paths keep their order.
        EXPECT_EQ(files[0][0].toStringList(), (QStringList{u"/tmp/a.txt"_s, u"/tmp/写真 1.png"_s}));
    }
}

// A small blue picture whose size, 8 by 6, is checked on every picture offer.
const QImage kPicture = [] {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::blue);
    return img;
}();

// Text beside a picture wins and is inserted with no offer. Internal records win over text, and
// each 16-byte group is one attachment, so the three bytes "xyz" left over make no record. A
// 15-byte record is not taken, so its text is pasted. Web addresses alone are pasted as their
// text, and "\r\n" becomes one paragraph break.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferTest,
    ::testing::Values(
        SOfferCase{"PictureWithoutText", [](QMimeData& m) { m.setImageData(kPicture); }, 1, 0, 0, u"[]"_s},
        SOfferCase{"PictureWithText",
                   [](QMimeData& m) {
                       m.setImageData(kPicture);
                       m.setText(u"caption"_s);
                   },
                   0, 0, 0, u"[caption]"_s},
        SOfferCase{"InternalAttachment",
                   [](QMimeData& m) {
                       m.setData(kInternalMime, InternalRecord({2024, 1, 5, 3}));
                       m.setText(u"ignored"_s);
                   },
                   0, 1, 0, u"[]"_s},
        SOfferCase{"SeveralInternalRecordsGoTogether",
                   [](QMimeData& m) {
                       // Two groups, as a picture pane copies two attachments; a stray tail is ignored.
                       m.setData(kInternalMime, InternalRecord({2024, 1, 5, 3}) + InternalRecord({2023, 12, 0, 7}) + "xyz");
                   },
                   0, 1, 0, u"[]"_s, {{2024, 1, 5, 3}, {2023, 12, 0, 7}}},
        SOfferCase{"ShortInternalRecordIsNoAttachment",
                   [](QMimeData& m) {
                       m.setData(kInternalMime, InternalRecord({2024, 1, 5, 3}, 15));
                       m.setText(u"text"_s);
                   },
                   0, 0, 0, u"[text]"_s},
        SOfferCase{"LocalFiles",
                   [](QMimeData& m) {
                       m.setUrls({QUrl::fromLocalFile(u"/tmp/a.txt"_s), QUrl(u"https://example.org/x"_s),
                                  QUrl::fromLocalFile(u"/tmp/写真 1.png"_s)});
                       m.setText(u"ignored"_s);
                   },
                   0, 0, 1, u"[]"_s},
        SOfferCase{"WebAddressesOnlyPasteTheirText",
                   [](QMimeData& m) {
                       m.setUrls({QUrl(u"https://example.org/x"_s)});
                       m.setText(u"https://example.org/x"_s);
                   },
                   0, 0, 0, u"[https://example.org/x]"_s},
        SOfferCase{"TextOverTwoLines", [](QMimeData& m) { m.setText(u"a\r\nb"_s); }, 0, 0, 0, u"[a\nb]"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumivaneViewTest, NothingTheBodyTakesCannotBePasted) {
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"abc"_s);
    // The clipboard was emptied in SetUp.
    EXPECT_FALSE(view->CanPaste());  // empty clipboard
    // An unknown type is all the clipboard holds, so there is nothing to paste, and pasting
    // changes nothing.
    SetClipboard([](QMimeData& m) { m.setData(u"application/x-other"_s, "data"); });
    EXPECT_FALSE(view->CanPaste());
    view->paste();
    EXPECT_EQ(view->toPlainText(), u"abc"_s);
}

TEST_F(LumivaneViewTest, ControlVWithAPictureOffersItOnce) {
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"abc"_s);
    QSignalSpy offered(view, &CLumivaneView::pictureOffered);
    SetClipboard([](QMimeData& m) { m.setImageData(kPicture); });
    // Ctrl+V is accepted and offers the picture once, leaving the text as it was.
    EXPECT_TRUE(Key(view, Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(offered.count(), 1);
    EXPECT_EQ(view->toPlainText(), u"abc"_s);

    SetClipboard([](QMimeData& m) { m.setText(u"x"_s); });
    Select(*view, 0, 0);
    // With text on the clipboard, the same key inserts it at the caret and makes no new offer.
    Key(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->toPlainText(), u"xabc"_s);
    EXPECT_EQ(offered.count(), 1);
}

TEST_F(LumivaneViewTest, DroppedFilesAreOfferedNotInserted) {
    CLumivaneView* view = MakeView();
    // Drops are on because the store can be written.
    ASSERT_TRUE(view->acceptDrops());
    view->SetBodyText(u"abc"_s);
    QSignalSpy files(view, &CLumivaneView::filesDropped);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(u"/tmp/d.jpg"_s)});
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drag has to be accepted on entering before the drop event is handled; both events go to
    // the viewport, where a text edit takes drops.
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    ASSERT_EQ(files.count(), 1);
    // The dropped file is reported as its local path, and nothing is inserted.
    EXPECT_EQ(files[0][0].toStringList(), QStringList{u"/tmp/d.jpg"_s});
    EXPECT_EQ(view->toPlainText(), u"abc"_s);
}

// --- keys -----------------------------------------------------------------------------------

struct SKey {
    int key;
    Qt::KeyboardModifiers mods;
};

TEST_F(LumivaneViewTest, PlainTextModeSwallowsTheFormattingKeys) {
    PlainTextStore();
    CLumivaneView* view = MakeView();
    ASSERT_TRUE(m_app->PlainTextMode());
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Bold, italic, underline, alignments, Ctrl+Delete, the font-size keys and Ctrl+P, all of
    // which the plain-text body must swallow.
    const SKey keys[] = {{Qt::Key_B, ctrl},         {Qt::Key_I, ctrl},          {Qt::Key_U, ctrl},
                         {Qt::Key_E, ctrl},         {Qt::Key_J, ctrl},          {Qt::Key_R, ctrl},
                         {Qt::Key_L, ctrl},         {Qt::Key_Delete, ctrl},     {Qt::Key_Plus, ctrlShift},
                         {Qt::Key_Period, ctrlShift}, {Qt::Key_Comma, ctrlShift}, {Qt::Key_P, ctrl}};
    for (const SKey& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | int(k.mods)).toString().toStdString());
        // The body and the caret are reset for each key, so no key's result hides the next one's.
        view->SetBodyText(u"abc def"_s);
        Select(*view, 0, 0);
        // Each key counts as handled, yet neither the text nor the caret moves.
        EXPECT_TRUE(Key(view, k.key, k.mods));
        EXPECT_EQ(view->toPlainText(), u"abc def"_s);
        EXPECT_EQ(view->textCursor().position(), 0);
    }
    // Other keys still work.
    Select(*view, 0, 0);
    // Typing still works after all the swallowed keys.
    QTest::keyClicks(view, "x");
    EXPECT_EQ(view->toPlainText(), u"xabc def"_s);
}

TEST_F(LumivaneViewTest, RichModePassesFormattingKeysOnButSwallowsControlP) {
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"abc def"_s);
    Select(*view, 0, 0);
    Key(view, Qt::Key_Delete, Qt::ControlModifier);  // the editor's delete to the next word
    // Ctrl+Delete deletes "abc " from the caret at 0, leaving "def".
    EXPECT_EQ(view->toPlainText(), u"def"_s);
    // Ctrl+B goes unaccepted in rich mode, while Ctrl+P is accepted and changes nothing.
    EXPECT_FALSE(Key(view, Qt::Key_B, Qt::ControlModifier));  // not the body's: left to the frame
    EXPECT_TRUE(Key(view, Qt::Key_P, Qt::ControlModifier));
    EXPECT_EQ(view->toPlainText(), u"def"_s);
}

// --- links ----------------------------------------------------------------------------------

struct SLinkCase {
    // What the caret's link should lead to: nothing, a web address, a diary entry, a picture, a
    // file or a short picture number.
    enum EWhat { kNone, kUrl, kDiary, kPicture, kFile, kShort };
    const char* name;
    QString text;
    int caret;
    EWhat what;
    int start = 0, length = 0;  // the selected span
    QString url = {};
    // For diary links, only the first three numbers are used.
    std::array<int, 4> numbers{};  // y, m, d, number (diary: y, m, d)
};
void PrintTo(const SLinkCase& c, std::ostream* os) { *os << c.name; }

class LinkTest : public LumivaneViewTest, public ::testing::WithParamInterface<SLinkCase> {};

TEST_P(LinkTest, TheLinkAtTheCaretIsSelectedAndActivated) {
    const SLinkCase c = GetParam();
    CLumivaneView* view = MakeView();
    view->SetBodyText(c.text);
    Select(*view, c.caret, c.caret);
    QSignalSpy pictures(view, &CLumivaneView::pictureLinkActivated);
    QSignalSpy files(view, &CLumivaneView::fileLinkActivated);
    QSignalSpy shorts(view, &CLumivaneView::shortPictureLinkActivated);

    // The call answers true only when a link was found and acted on.
    EXPECT_EQ(view->ActivateLinkAtCaret(), c.what != SLinkCase::kNone);
    const auto& n = c.numbers;
    EXPECT_EQ(m_urls, c.what == SLinkCase::kUrl ? std::vector<QUrl>{QUrl(c.url)} : std::vector<QUrl>{});
    decltype(m_opened) opened;
    // A diary link must open exactly one entry with the link's date; every other case opens none.
    if (c.what == SLinkCase::kDiary) opened.emplace_back(n[0], n[1], n[2], true);
    EXPECT_EQ(m_opened, opened);
    EXPECT_EQ(pictures.count(), c.what == SLinkCase::kPicture ? 1 : 0);
    EXPECT_EQ(files.count(), c.what == SLinkCase::kFile ? 1 : 0);
    EXPECT_EQ(shorts.count(), c.what == SLinkCase::kShort ? 1 : 0);
    if (c.what == SLinkCase::kPicture) {
        EXPECT_EQ(pictures[0], (QList<QVariant>{n[0], n[1], n[2], n[3]}));
    }
    if (c.what == SLinkCase::kFile) {
        EXPECT_EQ(files[0], (QList<QVariant>{n[0], n[1], n[2], n[3]}));
    }
    if (c.what == SLinkCase::kShort) {
        // A short picture link passes on only its number.
        EXPECT_EQ(shorts[0], (QList<QVariant>{n[3]}));
    }
    if (c.what == SLinkCase::kNone) {
        // Without a link the caret is left as it was, with nothing selected; with one, the link's
        // span is selected.
        EXPECT_FALSE(view->textCursor().hasSelection());
    } else {
        EXPECT_EQ(view->textCursor().selectionStart(), c.start);
        EXPECT_EQ(view->textCursor().selectionEnd(), c.start + c.length);
    }
}

// Spans are counted in characters: "【日記:2024/01/05】" is 1 + 2 + 1 + 10 + 1 = 15 long and starts
// after "前" at 1; "【添付画像:2024/01-003】" is 1 + 4 + 1 + 7 + 1 + 3 + 1 = 18;
// "【添付ファイル:2024/01/05-002】" is 23. The year and month links use 0 for the parts they leave out,
// and month 13 is no valid date.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkTest,
    ::testing::Values(
        SLinkCase{"WebAddressOf15", u"see http://a.jp/abc now"_s, 8, SLinkCase::kUrl, 4, 15, u"http://a.jp/abc"_s},
        SLinkCase{"HttpsAddressOnItsOwnLine", u"x\nhttps://example.org/p?q=1\ny"_s, 2, SLinkCase::kUrl, 2, 25,
                  u"https://example.org/p?q=1"_s},
        SLinkCase{"WordOf8IsNoAddress", u"see http://a now"_s, 6, SLinkCase::kNone},
        SLinkCase{"OtherSchemeIsNotOpened", u"httpxx://aaaaaaaaa"_s, 3, SLinkCase::kNone},
        SLinkCase{"AddressWithoutHostIsNotOpened", u"http:aaaaaaaaaaaaaaa"_s, 3, SLinkCase::kNone},
        SLinkCase{"DiaryLink", u"前【日記:2024/01/05】後"_s, 3, SLinkCase::kDiary, 1, 15, {}, {2024, 1, 5, 0}},
        SLinkCase{"YearNoteDiaryLink", u"【日記:2024】"_s, 0, SLinkCase::kDiary, 0, 9, {}, {2024, 0, 0, 0}},
        SLinkCase{"InvalidDiaryDate", u"【日記:2024/13/05】"_s, 4, SLinkCase::kNone},
        SLinkCase{"MonthNotePicture", u"【添付画像:2024/01-003】"_s, 2, SLinkCase::kPicture, 0, 18, {}, {2024, 1, 0, 3}},
        SLinkCase{"ShortPicture", u"a 【添付画像:007】"_s, 5, SLinkCase::kShort, 2, 10, {}, {0, 0, 0, 7}},
        SLinkCase{"DayFile", u"【添付ファイル:2024/01/05-002】"_s, 9, SLinkCase::kFile, 0, 23, {}, {2024, 1, 5, 2}},
        SLinkCase{"PlainWord", u"just words"_s, 2, SLinkCase::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

class DoubleClickTest : public LumivaneViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DoubleClickTest, DoubleClickActivatesTheLinkOrSelectsTheWord) {
    CLumivaneView* view = MakeView();
    // The same body loaded as text or as RTF; either way it is laid out and can be hit.
    if (GetParam()) {
        ASSERT_TRUE(view->SetBodyRtf("{\\rtf1\\ansi\\uc0 word \\u12304\\u26085\\u35352:2024/01/05\\u12305}"));
    } else {
        view->SetBodyText(u"word 【日記:2024/01/05】"_s);
    }
    ASSERT_EQ(view->toPlainText(), u"word 【日記:2024/01/05】"_s);
    (void)view->viewport()->grab();  // lays the text out
    // The middle of the character at `pos`.
    auto pointAt = [view](int pos) {
        // A cursor rectangle marks a gap between characters, so the middle of a character lies
        // halfway between the gaps on either side of it.
        QTextCursor a(view->document()), b(view->document());
        a.setPosition(pos);
        b.setPosition(pos + 1);
        return QPoint((view->cursorRect(a).center().x() + view->cursorRect(b).center().x()) / 2,
                      view->cursorRect(a).center().y());
    };
    // Checks that the layout puts position 1 to the left of position 10, so the two clicks hit
    // different characters.
    ASSERT_LT(pointAt(1).x(), pointAt(10).x());
    // Position 10 lies inside the diary link, which runs from position 5 to 19; a double click
    // there opens the entry and selects the whole link.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pointAt(10));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], std::make_tuple(2024, 1, 5, true));
    EXPECT_EQ(view->textCursor().selectedText(), u"【日記:2024/01/05】"_s);

    // Position 1 is inside "word", so the default double click selects the word and opens nothing.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pointAt(1));
    EXPECT_EQ(view->textCursor().selectedText(), u"word"_s);
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_urls.empty());
}

INSTANTIATE_TEST_SUITE_P(Loads, DoubleClickTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Rtf" : "Text"); });

// --- web search and the diary link ----------------------------------------------------------

struct SSearchCase {
    const char* name;
    QString text;
    int from, to;
    bool tooLong;
    // An empty `query` means nothing may be opened; otherwise it is the text the opened address
    // must carry.
    QString query;  // the decoded query of the address opened; empty: nothing opened
};
void PrintTo(const SSearchCase& c, std::ostream* os) { *os << c.name; }

class SearchTest : public LumivaneViewTest, public ::testing::WithParamInterface<SSearchCase> {};

TEST_P(SearchTest, TheSelectionIsSearchedUpToOneHundredCharacters) {
    const SSearchCase c = GetParam();
    CLumivaneView* view = MakeView();
    // Clears the messages collected so far, so only the search's own message is compared.
    m_ui->Clear();
    view->SetBodyText(c.text);
    Select(*view, c.from, c.to);
    view->WebSearch(BodyEdits::ESearchService::kGoogle);
    // A selection over the limit shows the text-too-long message and opens nothing.
    EXPECT_EQ(m_ui->MessageIds(), c.tooLong ? std::vector<int>{StrId::TextTooLong} : std::vector<int>{});
    if (c.query.isEmpty()) {
        EXPECT_TRUE(m_urls.empty());
        return;
    }
    ASSERT_EQ(m_urls.size(), 1u);
    EXPECT_EQ(m_urls[0], *BodyEdits::WebSearchUrl(BodyEdits::ESearchService::kGoogle, c.query));
    // The decoded query has to be exactly "q=" and the selected text.
    EXPECT_EQ(m_urls[0].query(QUrl::FullyDecoded), u"q="_s + c.query);
}

// Selecting 10 to 110 takes 100 characters, which are searched; 10 to 111 takes 101, which is
// refused. The two-line case selects all five characters, and the query keeps the break as "\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(SSearchCase{"HundredCharacters", QString(120, u'a'), 10, 110, false, QString(100, u'a')},
                      SSearchCase{"HundredAndOne", QString(120, u'a'), 10, 111, true, {}},
                      SSearchCase{"NothingSelected", u"abc"_s, 1, 1, false, {}},
                      SSearchCase{"TwoLines", u"日記\nです"_s, 0, 5, false, u"日記\nです"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumivaneViewTest, CopyDiaryLinkPutsTheLinkOfTheEntryAsText) {
    CLumivaneView* view = MakeView();
    view->CopyDiaryLink();
    // The date set by MakeView becomes a diary link, given as text only.
    EXPECT_EQ(Clipboard().text(), u"【日記:2024/01/05】"_s);
    // Day 0 gives the month's form of the link, with no day part.
    view->SetDate(2024, 2, 0);
    view->CopyDiaryLink();
    EXPECT_EQ(Clipboard().text(), u"【日記:2024/02】"_s);
    EXPECT_FALSE(Clipboard().mimeData()->hasFormat(kFormatMime));
}

// --- the context menu -----------------------------------------------------------------------

const std::vector<int> kMenuCommands = {CmdId::EditUndo, CmdId::EditCut, CmdId::EditCopy, CmdId::EditPaste, CmdId::EditSelectAll, CmdId::InsertSeparator, CmdId::InsertShortSeparator,
                                        CmdId::AttachFile, CmdId::CopyDiaryLink, CmdId::SidebarToEntry, CmdId::SearchGoogle};

struct SMenuCase {
    const char* name;
    QString text;
    int from, to;
    // `typed` adds one typed character to the body, which gives the undo history an entry.
    bool typed;
    bool clipboardText;
    bool readOnly;
    // Lists only the commands that must be disabled or set in a particular way; a command not
    // listed must be enabled.
    std::map<int, bool> enabled;
};
void PrintTo(const SMenuCase& c, std::ostream* os) { *os << c.name; }

class ContextMenuTest : public LumivaneViewTest, public ::testing::WithParamInterface<SMenuCase> {};

TEST_P(ContextMenuTest, ItemsAreGreyedByTheSelectionTheHistoryTheClipboardAndTheStore) {
    const SMenuCase c = GetParam();
    if (c.readOnly) ReadOnlyStore();
    CLumivaneView* view = MakeView();
    ASSERT_EQ(m_app->IsReadOnlyStore(), c.readOnly);
    view->SetBodyText(c.text);
    if (c.typed) QTest::keyClicks(view, "t");
    Select(*view, c.from, c.to);
    if (c.clipboardText) SetClipboard([](QMimeData& m) { m.setText(u"clip"_s); });

    const auto menu = view->MakeContextMenu();
    // The menu is found by this object name when it is opened with a right click.
    EXPECT_EQ(menu->objectName(), u"エディットVIEW"_s);
    std::vector<int> commands;
    std::vector<int> separatorsAfter;
    QHash<int, QAction*> items;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            // Records the command just before each separator, or 0 for a separator at the top, so
            // the expected list shows where the groups break.
            separatorsAfter.push_back(commands.empty() ? 0 : commands.back());
            continue;
        }
        commands.push_back(CommandOf(a));
        items[CommandOf(a)] = a;
        // Each action's object name is "id" followed by its command number.
        EXPECT_EQ(a->objectName(), u"id"_s + QString::number(CommandOf(a)));
    }
    EXPECT_EQ(commands, kMenuCommands);
    EXPECT_EQ(separatorsAfter, (std::vector<int>{CmdId::EditUndo, CmdId::EditSelectAll, CmdId::SidebarToEntry}));
    EXPECT_EQ(items[CmdId::EditUndo]->text(), u"元に戻す(&U)\tCtrl+Z"_s);
    EXPECT_EQ(items[CmdId::CopyDiaryLink]->text(), u"日記リンク文字列をコピー(&L)"_s);
    for (int command : kMenuCommands) {
        SCOPED_TRACE(command);
        const auto rule = c.enabled.find(command);
        // A command missing from the case's map must be enabled.
        EXPECT_EQ(items[command]->isEnabled(), rule == c.enabled.end() ? true : rule->second);
    }
}

// With nothing selected, cut, copy and search are off, while the clipboard's text keeps paste on.
// Typing turns undo on. An empty body also turns off select all. In a read-only store, copy and
// search still follow the selection and the other items stay on, while undo, cut, paste and both
// separators are off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextMenuTest,
    ::testing::Values(
        SMenuCase{"NothingSelected", u"abc"_s, 1, 1, false, true, false,
                  {{CmdId::EditUndo, false}, {CmdId::EditCut, false}, {CmdId::EditCopy, false}, {CmdId::SearchGoogle, false}}},
        SMenuCase{"Selection", u"abc"_s, 0, 2, false, false, false, {{CmdId::EditUndo, false}, {CmdId::EditPaste, false}}},
        SMenuCase{"AfterTyping", u"abc"_s, 0, 0, true, true, false,
                  {{CmdId::EditCut, false}, {CmdId::EditCopy, false}, {CmdId::SearchGoogle, false}}},
        SMenuCase{"EmptyText", QString(), 0, 0, false, false, false,
                  {{CmdId::EditUndo, false}, {CmdId::EditCut, false}, {CmdId::EditCopy, false}, {CmdId::EditPaste, false}, {CmdId::EditSelectAll, false}, {CmdId::SearchGoogle, false}}},
        SMenuCase{"ReadOnlyStoreWithSelection", u"abc"_s, 0, 2, false, true, true,
                  {{CmdId::EditUndo, false}, {CmdId::EditCut, false}, {CmdId::EditPaste, false}, {CmdId::InsertSeparator, false}, {CmdId::InsertShortSeparator, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumivaneViewTest, ContextMenuItemsDoTheirWork) {
    CLumivaneView* view = MakeView();
    std::vector<int> ran;
    // The two commands the view forwards to the frame are wired to record their ids, so the test
    // can see that the menu reached them.
    for (int command : {CmdId::AttachFile, CmdId::SidebarToEntry}) Frame().Wire(command, [&ran, command]() { ran.push_back(command); });
    // A new menu is built for each trigger, so its actions match the view's state at that moment.
    auto trigger = [view](int command) {
        const auto menu = view->MakeContextMenu();
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && CommandOf(a) == command) a->trigger();
    };
    view->SetBodyText(u"abc"_s);
    Select(*view, 0, 3);
    trigger(CmdId::SearchGoogle);
    ASSERT_EQ(m_urls.size(), 1u);
    // The selected "abc" is searched, then copied, cut and pasted back, which leaves the body as
    // it began.
    EXPECT_EQ(m_urls[0].query(QUrl::FullyDecoded), u"q=abc"_s);
    trigger(CmdId::EditCopy);
    EXPECT_EQ(Clipboard().text(), u"abc"_s);
    trigger(CmdId::EditCut);
    EXPECT_EQ(view->toPlainText(), QString());
    trigger(CmdId::EditPaste);
    EXPECT_EQ(view->toPlainText(), u"abc"_s);
    trigger(CmdId::EditSelectAll);
    EXPECT_EQ(view->textCursor().selectedText(), u"abc"_s);
    Select(*view, 3, 3);
    // With both separator settings 0, each separator line comes with no break before it and only
    // its own break after.
    Settings().etcSepBeforeLine = 0;
    Settings().etcSepAfterLine = 0;
    trigger(CmdId::InsertShortSeparator);
    EXPECT_EQ(view->toPlainText(), u"abc"_s + kShort + u"\n"_s);
    trigger(CmdId::InsertSeparator);
    EXPECT_EQ(view->toPlainText(), u"abc"_s + kShort + u"\n"_s + kLong + u"\n"_s);
    // Undo takes away only the long separator, the last insertion.
    trigger(CmdId::EditUndo);
    EXPECT_EQ(view->toPlainText(), u"abc"_s + kShort + u"\n"_s);
    trigger(CmdId::CopyDiaryLink);
    EXPECT_EQ(Clipboard().text(), u"【日記:2024/01/05】"_s);
    trigger(CmdId::AttachFile);
    trigger(CmdId::SidebarToEntry);
    EXPECT_EQ(ran, (std::vector<int>{CmdId::AttachFile, CmdId::SidebarToEntry}));
}

TEST_F(LumivaneViewTest, RightClickShowsTheContextMenu) {
    CLumivaneView* view = MakeView();
    view->SetBodyText(u"abc"_s);
    const QPoint at(20, 20);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &e);
    QMenu* menu = nullptr;
    // The menu is a top-level popup, so it is looked for among the application's top-level widgets
    // and picked by visibility and object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == u"エディットVIEW"_s) menu = m;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CommandOf(menu->actions().value(0)), CmdId::EditUndo);
    // The open menu is closed and pending events are processed, so it is gone before the next test
    // starts.
    menu->close();
    Flush();
}

// --- focus ----------------------------------------------------------------------------------

TEST_F(LumivaneViewTest, FocusIsAnnouncedExceptWhenAPopupTakesIt) {
    CLumivaneView* view = MakeView();
    QSignalSpy gained(view, &CLumivaneView::focusGained);
    QSignalSpy lost(view, &CLumivaneView::focusLost);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(view, &in);
    EXPECT_EQ(gained.count(), 1);
    // A focus loss caused by a popup is not announced as focus lost; a focus loss for any other
    // reason, here Tab, is announced once.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(view, &popup);
    EXPECT_EQ(lost.count(), 0);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(view, &out);
    EXPECT_EQ(lost.count(), 1);
}

}  // namespace
