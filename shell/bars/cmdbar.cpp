/*
 * Builds the command bar: one CCmdBtn per entry of Commands(), at its ButtonRect scaled for the
 * screen, with an icon sized for the density class chosen once in the constructor. Clicks go to
 * the router's RunCommand. Enabled and pressed states change only through SetButtonState. The
 * background is painted by the bar scheme of the current style colour.
 */
#include "shell/bars/cmdbar.h"

#include <QAction>
#include <QPainter>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/bars/baricons.h"
#include "shell/bars/cmdbtn.h"
#include "shell/common/barscheme.h"
#include "shell/common/commandrouter.h"
#include "shell/common/commandtable.h"

namespace {
constexpr int kButtonSide = 32;
constexpr int kButtonTop = 4;
// Button i starts at x = 13 + 38i: button 2 at 89 and button 14 at 545, and the 32-unit squares
// leave 6 units between neighbours.
constexpr int kFirstLeft = 15 - 2;
constexpr int kPitch = 30 + 8;
}  // namespace

const std::array<int, CCmdBar::kButtonCount>& CCmdBar::Commands() {
    // The order here is the left-to-right order of the buttons and so the index SetButtonState
    // takes.
    static const std::array<int, kButtonCount> commands = {
        CmdId::EditCut,  CmdId::EditCopy,      CmdId::EditPaste, CmdId::EditUndo,      CmdId::EditRedo,
        CmdId::FilterEntryDays, CmdId::FilterPictureDays, CmdId::Find, CmdId::FindNext, CmdId::FindPrevious,
        CmdId::NextEntry, CmdId::PreviousEntry, CmdId::AddTimeline, CmdId::ContinueWriting, CmdId::GoBack};
    return commands;
}

QRect CCmdBar::ButtonRect(int index) { return QRect(kFirstLeft + index * kPitch, kButtonTop, kButtonSide, kButtonSide); }

CCmdBar::CCmdBar(CCommandRouter& router, int styleColor, int dpi, QWidget* parent)
    : QWidget(parent), m_router(router), m_styleColor(styleColor), m_dpi(dpi),
      m_densityClass(CBarIcons::DensityClass(dpi)) {
    const int iconSide = CBarIcons::IconSize(m_densityClass);
    for (int i = 0; i < kButtonCount; ++i) {
        const int command = Commands()[std::size_t(i)];
        // Parented to the bar, so Qt deletes the buttons with it; m_buttons only keeps pointers.
        auto* button = new CCmdBtn(command, this);
        const QRect r = ButtonRect(i);
        // Each of x, y, width and height goes separately through CAppSettings::Scaled with the
        // screen's dpi.
        button->setGeometry(CAppSettings::Scaled(r.x(), dpi), CAppSettings::Scaled(r.y(), dpi),
                            CAppSettings::Scaled(r.width(), dpi), CAppSettings::Scaled(r.height(), dpi));
        // The icon side is fixed here; nothing in this file redraws the icons afterwards.
        button->SetIcon(CBarIcons::Icon(command, iconSide));
        // A command missing from the table gets no tooltip.
        if (const QAction* action = m_router.Commands().Action(command)) button->setToolTip(action->toolTip());
        // Disabled until the first refresh says otherwise.
        button->SetState(false, false);
        // The command is captured by value; the router's result is dropped.
        connect(button, &CCmdBtn::clicked, this, [this, command]() { (void)m_router.RunCommand(command); });
        m_buttons[std::size_t(i)] = button;
    }
}

bool CCmdBar::SetButtonState(int index, bool enabled, bool pressed) {
    // An out-of-range index changes nothing and reports no change.
    if (index < 0 || index >= kButtonCount) return false;
    return m_buttons[std::size_t(index)]->SetState(enabled, pressed);
}

void CCmdBar::SetStyleColor(int styleColor) {
    // An unchanged style colour skips the repaint.
    if (styleColor == m_styleColor) return;
    m_styleColor = styleColor;
    update();
}

void CCmdBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CBarScheme::ForStyle(m_styleColor).PaintBands(painter, rect());
}
