// The two bars on their own, with a command router whose commands record what ran: the
// command bar's buttons (commands, tooltips, geometry, density classes, states, hover, the
// painted bands), the format bar's boxes (completion typed through the input method, the
// Enter rules, sizes that are no size, the clipboard menu) and the colour picker.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/bars/baricons.h"
#include "shell/bars/cmdbar.h"
#include "shell/bars/cmdbtn.h"
#include "shell/bars/colorsel.h"
#include "shell/bars/combobtn.h"
#include "shell/bars/editbar.h"
#include "shell/bars/fontconbobox.h"
#include "shell/bars/fontsizecombo.h"
#include "shell/common/commandrouter.h"
#include "shell/common/commandtable.h"

namespace {

void Commit(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

class BarsTest : public ::testing::Test {
protected:
    BarsTest() : m_router([] { return nullptr; }, [] { return false; }) {}
    // Wires `commands` to record their runs in m_ran.
    void Record(const std::vector<int>& commands) {
        for (int command : commands) m_router.Wire(command, [this, command] { m_ran.push_back(command); });
    }

    CCommandRouter m_router;
    CAppSettings m_settings;
    std::vector<int> m_ran;
};

// The seven density classes and the icon size each is drawn at; every button's icon is drawn
// (not empty) in every class.
TEST_F(BarsTest, IconsExistForEveryDensityClass) {
    const struct {
        int dpi, densityClass;
    } cases[] = {{72, 0}, {96, 0}, {97, 1}, {120, 1}, {121, 2}, {144, 2}, {168, 3}, {192, 4}, {216, 5}, {217, 6}, {384, 6}};
    for (const auto& c : cases) EXPECT_EQ(CBarIcons::DensityClass(c.dpi), c.densityClass) << c.dpi;

    std::vector<int> commands(CCmdBar::Commands().begin(), CCmdBar::Commands().end());
    commands.insert(commands.end(), CEditBar::EffectCommands().begin(), CEditBar::EffectCommands().end());
    commands.push_back(CmdId::TextColour);
    int previousSide = 0;
    for (int k = 0; k < CBarIcons::kDensityClasses; ++k) {
        const int side = CBarIcons::IconSize(k);
        EXPECT_GT(side, previousSide) << "class " << k;
        previousSide = side;
        for (int command : commands) {
            const QImage icon = CBarIcons::Icon(command, side).toImage();
            ASSERT_EQ(icon.width(), side);
            int inked = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) inked += qAlpha(icon.pixel(x, y)) > 0;
            EXPECT_GT(inked, side) << "command " << command << " class " << k;
        }
    }
}

// Button i runs its command through the router, shows the command's tooltip and sits at
// 15 + i × 38 − 2, top 4, 32 × 32, scaled by the screen.
TEST_F(BarsTest, CommandBarButtonsRunTheirCommandsAtTheirPlaces) {
    const std::vector<int> commands(CCmdBar::Commands().begin(), CCmdBar::Commands().end());
    Record(commands);
    for (int dpi : {96, 144}) {
        m_ran.clear();
        CCmdBar bar(m_router, 1, dpi);
        bar.resize(800, CAppSettings::Scaled(40, dpi));
        EXPECT_EQ(bar.DensityClass(), CBarIcons::DensityClass(dpi));
        for (int i = 0; i < CCmdBar::kButtonCount; ++i) {
            CCmdBtn* button = bar.Button(i);
            const int left = 15 + i * 38 - 2;
            EXPECT_EQ(button->geometry(), QRect(CAppSettings::Scaled(left, dpi), CAppSettings::Scaled(4, dpi),
                                                CAppSettings::Scaled(32, dpi), CAppSettings::Scaled(32, dpi)))
                << i << " at " << dpi;
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
            EXPECT_TRUE(bar.SetButtonState(i, true, false));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(m_ran, commands);
    }
    CCmdBar bar(m_router, 1, 96);
    const struct {
        int index;
        const char* tooltip;
    } tips[] = {{0, "切り取り(Ctrl+X)"}, {4, "やり直し(Ctrl+Y)"}, {5, "日記が存在する日のみサイドバーに表示(F6)"},
                {9, "前を検索(Shift+F3)"}, {14, "直前の日記に戻る(Shift+Ctrl+←)"}};
    for (const auto& t : tips) EXPECT_EQ(bar.Button(t.index)->toolTip(), QString::fromUtf8(t.tooltip));
}

// A disabled button runs nothing; a state change repaints once, the same state again not;
// the mouse over an enabled button highlights it until it leaves.
TEST_F(BarsTest, ButtonStatesRepaintOnlyWhenChangedAndHoverHighlights) {
    Record({CmdId::EditCut});
    CCmdBar bar(m_router, 1, 96);
    CCmdBtn* cut = bar.Button(0);
    QTest::mouseClick(cut, Qt::LeftButton);
    EXPECT_TRUE(m_ran.empty());

    const int before = cut->StateRepaints();
    EXPECT_TRUE(bar.SetButtonState(0, true, false));
    EXPECT_FALSE(bar.SetButtonState(0, true, false));
    EXPECT_TRUE(bar.SetButtonState(0, true, true));
    EXPECT_TRUE(cut->IsPressed());
    EXPECT_FALSE(bar.SetButtonState(0, true, true));
    EXPECT_EQ(cut->StateRepaints(), before + 2);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(cut, &enter);
    EXPECT_TRUE(cut->IsHighlighted());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cut, &leave);
    EXPECT_FALSE(cut->IsHighlighted());
}

// The bar's background: the scheme's base colour, a whiter band where a band runs, and the
// base colour again in the 2-pixel strip at the right edge.
TEST_F(BarsTest, CommandBarPaintsTheBandsOfItsScheme) {
    CCmdBar bar(m_router, 0, 96);  // yellow: 0xFFFFFFE6, bands of opacity 120
    bar.resize(700, 40);
    for (int i = 0; i < CCmdBar::kButtonCount; ++i) bar.Button(i)->hide();
    const QImage image = bar.grab().toImage();
    const QColor base = QColor::fromRgba(0xFFFFFFE6u);
    // x = 100 lies between the band starting at -150 and the one at 150 along the top.
    EXPECT_EQ(image.pixelColor(100, 1), base);
    // The band from 150 is brightest at its middle, 150 + 65 along the gradient.
    // (blue 230 of the base, white of opacity 120 over it)
    EXPECT_GT(image.pixelColor(215, 1).blue(), base.blue() + 8);
    EXPECT_EQ(image.pixelColor(699, 20), base);
    EXPECT_EQ(image.pixelColor(698, 20), base);
}

class FontBoxTest : public BarsTest {
protected:
    void SetUp() override {
        m_box = std::make_unique<CFontConboBox>(m_router.Commands(), 96);
        m_box->SetFaces({QStringLiteral("Arial"), QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳ Ｐゴシック"),
                         QStringLiteral("メイリオ"), QStringLiteral("Ver.2")});
        m_box->setEditText(QString());
        m_box->show();
        m_box->activateWindow();
        m_box->lineEdit()->setFocus();
    }
    QLineEdit* Edit() { return m_box->lineEdit(); }
    // Where keys and input-method events arrive while the box has the focus: the box itself
    // (its edit field's focus goes to it), which hands them on to the edit field.
    QWidget* Focused() { return m_box.get(); }
    std::unique_ptr<CFontConboBox> m_box;
};

// "Ｍ" typed through the input method completes the first face that begins with it and
// leaves the rest selected after the caret; Backspace then removes the completion without
// completing again; typed Latin letters complete regardless of case.
TEST_F(FontBoxTest, TypingCompletesTheFirstMatchingFace) {
    ASSERT_EQ(Edit()->focusProxy(), m_box.get());
    Commit(Focused(), QStringLiteral("Ｍ"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("Ｓ ゴシック"));
    EXPECT_EQ(Edit()->cursorPosition(), 1);

    Edit()->clear();
    QTest::keyClicks(Focused(), "ari");
    EXPECT_EQ(Edit()->text(), QStringLiteral("Arial"));
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("al"));
    QTest::keyClick(Focused(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), QStringLiteral("Ari"));
    EXPECT_FALSE(Edit()->hasSelectedText());

    // "." completes nothing, even where a face would match: "Ver" completes "Ver.2", the
    // typed "." replaces the completed part and the text stays "Ver.".
    Edit()->clear();
    QTest::keyClicks(Focused(), "Ver");
    EXPECT_EQ(Edit()->text(), QStringLiteral("Ver.2"));
    QTest::keyClick(Focused(), Qt::Key_Period);
    EXPECT_EQ(Edit()->text(), QStringLiteral("Ver."));
}

// Enter applies a name only when it is a face of the list exactly; choosing from the list
// applies at once.
TEST_F(FontBoxTest, EnterAppliesOnlyAFaceOfTheList) {
    QSignalSpy chosen(m_box.get(), &CFontConboBox::faceChosen);
    const struct {
        const char* text;
        bool applied;
    } cases[] = {{"メイリオ", true}, {"メイリ", false}, {"arial", false}, {"Arial", true}, {"Nowhere Sans", false}};
    for (const auto& c : cases) {
        chosen.clear();
        Edit()->setText(QString::fromUtf8(c.text));
        QTest::keyClick(Focused(), Qt::Key_Return);
        ASSERT_EQ(chosen.size(), c.applied ? 1 : 0) << c.text;
        if (c.applied) {
            EXPECT_EQ(chosen.front().front().toString(), QString::fromUtf8(c.text));
        }
    }
    chosen.clear();
    emit m_box->activated(2);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("ＭＳ Ｐゴシック"));
}

// The box's clipboard menu: cut and copy greyed without a selection, paste greyed without
// text on the clipboard; its copy copies the box's selection.
TEST_F(FontBoxTest, ContextMenuGreysByTheSelectionAndTheClipboard) {
    auto states = [this]() {
        std::vector<std::pair<int, bool>> out;
        const auto menu = m_box->MakeContextMenu();
        for (QAction* a : menu->actions()) out.emplace_back(a->data().toInt(), a->isEnabled());
        return out;
    };
    QGuiApplication::clipboard()->clear();
    Edit()->setText(QStringLiteral("Arial"));
    Edit()->deselect();
    using P = std::pair<int, bool>;
    EXPECT_EQ(states(), (std::vector<P>{{CmdId::FontBoxCut, false}, {CmdId::FontBoxCopy, false}, {CmdId::FontBoxPaste, false}}));
    Edit()->setSelection(0, 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(states(), (std::vector<P>{{CmdId::FontBoxCut, true}, {CmdId::FontBoxCopy, true}, {CmdId::FontBoxPaste, true}}));

    const auto menu = m_box->MakeContextMenu();
    const QStringList texts = {menu->actions()[0]->text(), menu->actions()[1]->text(), menu->actions()[2]->text()};
    EXPECT_EQ(texts, (QStringList{QStringLiteral("切り取り"), QStringLiteral("コピー"), QStringLiteral("貼り付け")}));
    menu->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ari"));
}

// Enter in the size box applies the leading number of the text; 0, letters or nothing apply
// nothing. Closing the list applies what the box holds. The input method is off in the box.
TEST_F(BarsTest, SizeBoxAppliesOnlyANumberAboveZero) {
    CFontSizeCombo box(m_router.Commands());
    box.show();
    QSignalSpy chosen(&box, &CFontSizeCombo::sizeChosen);
    const struct {
        const char* text;
        int points;  // 0: nothing applied
    } cases[] = {{"12", 12}, {"0", 0}, {"abc", 0}, {"", 0}, {"00", 0}, {" 9", 9}, {"14pt", 14}, {"-3", 0}};
    for (const auto& c : cases) {
        chosen.clear();
        box.lineEdit()->setText(QString::fromUtf8(c.text));
        QTest::keyClick(&box, Qt::Key_Return);
        if (c.points == 0) {
            EXPECT_EQ(chosen.size(), 0) << c.text;
        } else {
            ASSERT_EQ(chosen.size(), 1) << c.text;
            EXPECT_EQ(chosen.front().front().toInt(), c.points);
        }
    }
    // Closing the list applies what the box holds; a list that was never open applies nothing.
    chosen.clear();
    box.hidePopup();
    EXPECT_EQ(chosen.size(), 0);
    box.showPopup();
    box.setCurrentIndex(box.findText(QStringLiteral("36")));
    box.hidePopup();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 36);
    EXPECT_FALSE(box.lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    QStringList sizes;
    for (int i = 0; i < box.count(); ++i) sizes << box.itemText(i);
    EXPECT_EQ(sizes.join(u','), QStringLiteral("8,9,10,11,12,14,16,18,20,22,24,26,28,36,48,72"));
}

// The format bar: controls at their places, no diary shows FONT/HEIGHT / 10 and FONT/NAME
// disabled; the arrow's picker gives its colour to the button and EDIT/SELECTED_COLOR and runs
// the colour command; the colour button runs it too.
TEST_F(BarsTest, FormatBarPlacesItsControlsAndItsColourPickerSetsTheColour) {
    Record({CmdId::TextColour});
    m_settings.fontHeight = 110;
    m_settings.fontName = QStringLiteral("ＭＳ Ｐゴシック");
    CEditBar bar(m_settings, m_router, 96);
    bar.resize(600, 28);
    bar.show();
    EXPECT_EQ(bar.NameBox()->geometry().left(), 5);
    EXPECT_EQ(bar.NameBox()->geometry().right() + 1, 150);
    EXPECT_EQ(bar.SizeBox()->geometry().left(), 152);
    EXPECT_EQ(bar.SizeBox()->geometry().right() + 1, 200);
    const struct {
        int command, left;
    } buttons[] = {{CmdId::Bold, 208}, {CmdId::Italic, 241}, {CmdId::Underline, 274}, {CmdId::StrikeOut, 307}};
    for (const auto& b : buttons) EXPECT_EQ(bar.EffectButton(b.command)->geometry(), QRect(b.left, 2, 22, 22));
    EXPECT_EQ(bar.ColourButton()->geometry(), QRect(340, 2, 22, 22));
    EXPECT_EQ(bar.ColourArrow()->geometry(), QRect(362, 2, 12, 22));
    EXPECT_EQ(bar.EffectButton(CmdId::Bold)->toolTip(), QStringLiteral("太字"));
    EXPECT_EQ(bar.ColourButton()->toolTip(), QStringLiteral("フォントの色"));

    EXPECT_EQ(bar.SizeBox()->currentText(), QStringLiteral("11"));
    EXPECT_EQ(bar.NameBox()->currentText(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_FALSE(bar.SizeBox()->isEnabled());
    EXPECT_FALSE(bar.ColourButton()->isEnabled());

    bar.ShowState({});
    QTest::mouseClick(bar.ColourArrow(), Qt::LeftButton);
    CColorSel* picker = bar.ColourPicker();
    ASSERT_TRUE(picker);
    const QPoint below = bar.ColourArrow()->mapToGlobal(QPoint(0, bar.ColourArrow()->height()));
    EXPECT_EQ(picker->frameGeometry().topLeft(), below);
    const int cell = 13;
    const QColor colour = CColorSel::Colours()[cell];
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->CellRect(cell).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bar.ColourPicker());
    EXPECT_EQ(m_settings.editSelectedColor, colour.red() | (colour.green() << 8) | (colour.blue() << 16));
    EXPECT_EQ(bar.SelectedColour(), colour);
    EXPECT_EQ(m_ran, std::vector<int>{CmdId::TextColour});
    QTest::mouseClick(bar.ColourButton(), Qt::LeftButton);
    EXPECT_EQ(m_ran, (std::vector<int>{CmdId::TextColour, CmdId::TextColour}));
}

}  // namespace
