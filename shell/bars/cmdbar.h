// CCmdBar: the command bar, a row of fifteen icon buttons under the menu.
//
// Left to right: cut, copy, paste, undo, redo, entry days only, picture days only, find, find
// next, find previous, next entry, previous entry, time line, write on, back. Each button runs
// its command through the command router and shows the command's tooltip. Button i is 32 × 32
// at top 4 and starts at x = 15 + i × 38 − 2 (scaled by the screen); its icon is drawn for
// the density class of the screen when the bar is made. The background is the scheme of
// STYLE/COLOR with its slanted bands. The bar takes no part in the command updates of the
// menus: the main frame's refresh sets every button's state through SetButtonState.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

class CCmdBtn;
class CCommandRouter;

class CCmdBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 15;
    // The commands of the buttons, left to right.
    static const std::array<int, kButtonCount>& Commands();
    // Unscaled geometry of button i.
    static QRect ButtonRect(int index);

    // `styleColor` is STYLE/COLOR; `dpi` the screen's dots per inch.
    CCmdBar(CCommandRouter& router, int styleColor, int dpi, QWidget* parent = nullptr);

    CCmdBtn* Button(int index) const { return m_buttons[std::size_t(index)]; }
    int DensityClass() const { return m_densityClass; }
    // Sets button i's enabled and pressed state; true when it changed (and is redrawn).
    bool SetButtonState(int index, bool enabled, bool pressed);
    void SetStyleColor(int styleColor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CCommandRouter& m_router;
    int m_styleColor;
    int m_dpi;
    int m_densityClass;
    std::array<CCmdBtn*, kButtonCount> m_buttons{};
};
