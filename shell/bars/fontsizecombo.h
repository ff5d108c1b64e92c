// CFontSizeCombo: the format bar's font size box (control CtrlId::FontSize).
//
// It offers the sizes 8 to 72 points. Enter applies the typed text; closing the list applies
// the chosen entry, or the typed text when nothing was chosen. The text is read as an
// integer (its leading digits); 0 or no number applies nothing. Applying a size is the
// sizeChosen signal with the size in points. The input method stays off in the box, whatever
// it is elsewhere. Nothing here can fail.
#pragma once

#include <optional>

#include "shell/bars/barcombobox.h"

class CFontSizeCombo : public CBarComboBox {
    Q_OBJECT
public:
    explicit CFontSizeCombo(const CCommandTable& commands, QWidget* parent = nullptr);

    // The points a typed text stands for: its leading digits; nothing for 0 or no digits.
    static std::optional<int> PointsOf(const QString& text);

    void showPopup() override;
    void hidePopup() override;

signals:
    void sizeChosen(int points);

protected:
    void OnEnter() override;

private:
    void Apply(const QString& text);

    bool m_listOpen = false;
};
