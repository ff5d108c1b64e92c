/*
 * Builds the format bar's controls at fixed places scaled for the resolution. It wires the boxes'
 * signals out of the bar and the buttons to the command router, then leaves the bar in its
 * no-diary state. On each refresh ShowState or ShowNoDiary touch a control only where its text or
 * enabled state differs. The text colour lives in the settings as a packed integer, and opening
 * the picker closes the one already open.
 */
#include "shell/bars/editbar.h"

#include <QLineEdit>
#include <QPointer>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/bars/baricons.h"
#include "shell/bars/cmdbtn.h"
#include "shell/bars/colorsel.h"
#include "shell/bars/combobtn.h"
#include "shell/bars/fontconbobox.h"
#include "shell/bars/fontsizecombo.h"
#include "shell/common/commandrouter.h"
#include "shell/common/commandtable.h"

namespace {
// Unscaled places of the controls.
constexpr int kBoxTop = 3;
// These are units before scaling; a box spans right minus left, so the name box is 145 wide and
// the size box 48, both kEditHeight + 2 tall.
constexpr int kNameLeft = 5, kNameRight = 150;
constexpr int kSizeLeft = 152, kSizeRight = 200;
constexpr int kEditHeight = 20;
constexpr int kButtonTop = 2;
constexpr int kButtonSide = 22;
// These are 33 apart for 22-wide buttons; the colour button follows at 340 and the arrow at 340 +
// 22 = 362, 12 wide.
constexpr int kEffectLefts[] = {208, 241, 274, 307};
constexpr int kColourLeft = 340;
constexpr int kArrowWidth = 12;
constexpr int kPickerCell = 16;

// Red comes from the lowest byte, green from the next and blue from the third, and the top byte is
// ignored. 0x563412 gives red 0x12, green 0x34, blue 0x56; ToColorRef packs it back the same way.
QColor FromColorRef(int c) {
    const auto v = std::uint32_t(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int ToColorRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
}  // namespace

const std::array<int, 4>& CEditBar::EffectCommands() {
    static const std::array<int, 4> commands = {CmdId::Bold, CmdId::Italic, CmdId::Underline, CmdId::StrikeOut};
    return commands;
}

CEditBar::CEditBar(CAppSettings& settings, CCommandRouter& router, int dpi, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_router(router), m_dpi(dpi),
      m_iconSide(CBarIcons::SmallIconSize(CBarIcons::DensityClass(dpi))) {
    auto scaled = [dpi](int size) { return CAppSettings::Scaled(size, dpi); };
    const CCommandTable& commands = router.Commands();

    m_name = new CFontConboBox(commands, dpi, this);
    m_name->setGeometry(scaled(kNameLeft), scaled(kBoxTop), scaled(kNameRight - kNameLeft), scaled(kEditHeight + 2));
    m_size = new CFontSizeCombo(commands, this);
    m_size->setGeometry(scaled(kSizeLeft), scaled(kBoxTop), scaled(kSizeRight - kSizeLeft), scaled(kEditHeight + 2));
    connect(m_name, &CFontConboBox::faceChosen, this, &CEditBar::faceChosen);
    // The size box works in points and the signal in twips, 20 to a point: 12 points go out as
    // 240.
    connect(m_size, &CFontSizeCombo::sizeChosen, this, [this](int points) { emit sizeChosen(points * 20); });

    const auto tooltip = [&commands](int command) {
        const QAction* action = commands.Action(command);
        return action ? action->toolTip() : QString();
    };
    // Index i ties kEffectLefts, EffectCommands and the pressed flags in ShowState together, so
    // all three must keep one order.
    for (std::size_t i = 0; i < m_effects.size(); ++i) {
        const int command = EffectCommands()[i];
        auto* button = new CCmdBtn(command, this);
        button->setGeometry(scaled(kEffectLefts[i]), scaled(kButtonTop), scaled(kButtonSide), scaled(kButtonSide));
        button->SetIcon(CBarIcons::Icon(command, m_iconSide));
        button->setToolTip(tooltip(command));
        connect(button, &CCmdBtn::clicked, this, [this, command]() { (void)m_router.RunCommand(command); });
        m_effects[i] = button;
    }
    m_colour = new CCmdBtn(CmdId::TextColour, this);
    m_colour->setGeometry(scaled(kColourLeft), scaled(kButtonTop), scaled(kButtonSide), scaled(kButtonSide));
    m_colour->setToolTip(tooltip(CmdId::TextColour));
    m_colour->SetIcon(CBarIcons::Icon(CmdId::TextColour, m_iconSide, SelectedColour()));
    connect(m_colour, &CCmdBtn::clicked, this, [this]() { (void)m_router.RunCommand(CmdId::TextColour); });

    m_arrow = new CComboBtn(this);
    m_arrow->setGeometry(scaled(kColourLeft + kButtonSide), scaled(kButtonTop), scaled(kArrowWidth), scaled(kButtonSide));
    connect(m_arrow, &CComboBtn::clicked, this, &CEditBar::OpenColourPicker);

    ShowNoDiary();
}

CCmdBtn* CEditBar::EffectButton(int command) const {
    for (std::size_t i = 0; i < m_effects.size(); ++i)
        if (EffectCommands()[i] == command) return m_effects[i];
    return nullptr;
}

void CEditBar::SetBoxesEnabled(bool enabled) {
    if (m_name->isEnabled() != enabled) m_name->setEnabled(enabled);
    if (m_size->isEnabled() != enabled) m_size->setEnabled(enabled);
}

void CEditBar::ShowState(const SState& state) {
    SetBoxesEnabled(true);
    // What the user is typing in a box is left alone.
    if (state.twips && !m_size->hasFocus()) {
        // Sizes are shown in whole points, truncated: 250 twips show as 12.
        const QString text = QString::number(*state.twips / 20);
        if (m_size->currentText() != text) m_size->setEditText(text);
    }
    if (state.face && !m_name->hasFocus() && m_name->currentText() != *state.face) {
        // A face missing from the list still goes into the edit field; only a face found exactly
        // selects its entry.
        const int index = m_name->findText(*state.face, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) m_name->setCurrentIndex(index);
        m_name->setEditText(*state.face);
    }
    const bool pressed[] = {state.bold, state.italic, state.underline, state.strikeOut};
    // Each effect button is enabled and pressed as its flag says; the colour button is enabled but
    // never pressed.
    for (std::size_t i = 0; i < m_effects.size(); ++i) (void)m_effects[i]->SetState(true, pressed[i]);
    (void)m_colour->SetState(true, false);
    if (!m_arrow->isEnabled()) m_arrow->setEnabled(true);
}

void CEditBar::ShowNoDiary() {
    // The stored height divided by 10 and truncated: 125 shows as 12.
    const QString size = QString::number(m_settings.fontHeight / 10);
    if (m_size->currentText() != size) m_size->setEditText(size);
    if (m_name->currentText() != m_settings.fontName) m_name->setEditText(m_settings.fontName);
    SetBoxesEnabled(false);
    for (CCmdBtn* button : m_effects) (void)button->SetState(false, false);
    (void)m_colour->SetState(false, false);
    if (m_arrow->isEnabled()) m_arrow->setEnabled(false);
}

CBarComboBox* CEditBar::FocusedBox() const {
    // The focus may sit on the box's line edit rather than the box itself, so both are checked.
    if (m_name->hasFocus() || m_name->lineEdit()->hasFocus()) return m_name;
    if (m_size->hasFocus() || m_size->lineEdit()->hasFocus()) return m_size;
    return nullptr;
}

QColor CEditBar::SelectedColour() const { return FromColorRef(m_settings.editSelectedColor); }

void CEditBar::SetSelectedColour(const QColor& colour) {
    m_settings.editSelectedColor = ToColorRef(colour);
    m_colour->SetIcon(CBarIcons::Icon(CmdId::TextColour, m_iconSide, colour));
}

void CEditBar::OpenColourPicker() {
    if (m_picker) m_picker->close();
    auto* picker = new CColorSel(CAppSettings::Scaled(kPickerCell, m_dpi), this);
    m_picker = picker;
    connect(picker, &CColorSel::colourPicked, this, [this](const QColor& colour) {
        SetSelectedColour(colour);
        (void)m_router.RunCommand(CmdId::TextColour);
    });
    // The pointer is cleared only if it still names this picker, so the late destruction of an
    // earlier picker leaves a newer one in place.
    connect(picker, &QObject::destroyed, this, [this, picker]() {
        if (m_picker == picker) m_picker = nullptr;
    });
    picker->show();
    // Placed once shown, so that a window frame the platform adds is counted.
    picker->move(m_arrow->mapToGlobal(QPoint(0, m_arrow->height())));
}
