// CEditBar: the format bar — font name box, font size box, bold, italic, underline and
// strike-out buttons, the text colour button and its drop-down arrow with the colour picker.
//
// The effect buttons and the colour button run their commands (CmdId::Bold, CmdId::Italic,
// CmdId::Underline, CmdId::StrikeOut, CmdId::TextColour) through the command router; a face
// or a size applied in the boxes is announced (faceChosen, sizeChosen in twips) for the main
// frame to pass on to the active body editor. The colour button shows EDIT/SELECTED_COLOR; a
// colour picked in the picker becomes that setting and the button's colour and is applied at
// once through CmdId::TextColour. The bar takes no part in the menus' command updates: the
// main frame's refresh hands it the selection's state (ShowState) or the state without a diary
// window (ShowNoDiary), and only what changed is redrawn. Nothing here can fail.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <optional>

class CAppSettings;
class CCmdBtn;
class CColorSel;
class CComboBtn;
class CCommandRouter;
class CFontConboBox;
class CFontSizeCombo;
class CBarComboBox;

class CEditBar : public QWidget {
    Q_OBJECT
public:
    // What the bar shows of the active body editor's selection.
    struct SState {
        std::optional<QString> face;  // nothing: faces are mixed (the box keeps its text)
        std::optional<int> twips;     // nothing: sizes are mixed (the box keeps its text)
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
    };
    // The effect buttons' commands, left to right.
    static const std::array<int, 4>& EffectCommands();

    CEditBar(CAppSettings& settings, CCommandRouter& router, int dpi, QWidget* parent = nullptr);

    CFontConboBox* NameBox() const { return m_name; }
    CFontSizeCombo* SizeBox() const { return m_size; }
    CCmdBtn* EffectButton(int command) const;
    CCmdBtn* ColourButton() const { return m_colour; }
    CComboBtn* ColourArrow() const { return m_arrow; }
    // The picker while it is open.
    CColorSel* ColourPicker() const { return m_picker; }

    // A diary window is active: its selection's state; boxes, effect and colour buttons on.
    void ShowState(const SState& state);
    // No diary window: FONT/HEIGHT / 10 and FONT/NAME in the disabled boxes, the buttons
    // disabled and not pressed.
    void ShowNoDiary();
    // The box (name or size) that has the focus, if any.
    CBarComboBox* FocusedBox() const;
    // Opens the colour picker below the arrow's left edge.
    void OpenColourPicker();
    // Makes `colour` the button's colour and EDIT/SELECTED_COLOR.
    void SetSelectedColour(const QColor& colour);
    QColor SelectedColour() const;

signals:
    void faceChosen(const QString& face);
    void sizeChosen(int twips);

private:
    void SetBoxesEnabled(bool enabled);

    CAppSettings& m_settings;
    CCommandRouter& m_router;
    int m_dpi;
    int m_iconSide;
    CFontConboBox* m_name = nullptr;
    CFontSizeCombo* m_size = nullptr;
    std::array<CCmdBtn*, 4> m_effects{};
    CCmdBtn* m_colour = nullptr;
    CComboBtn* m_arrow = nullptr;
    CColorSel* m_picker = nullptr;
};
