// CTabStrip: the tab strip at the top of a diary window's header.
//
// It draws the application's tab list (the context's, captions and widths computed by the
// main frame) from the first visible tab on, marks the active, pinned and modified
// tabs, ends every tab with a close mark and keeps the right-most 50 pixels for the two
// buttons that scroll by one tab (1083 left, 1084 right). The mouse activates a tab, toggles
// its pin (second click inside the context's tab-click window, or a click on the tab that was
// already active), closes it from its close mark and drags it to another place in the list.
// A click on the close mark of an inactive tab closes that tab's diary without activating it.
// What belongs to the document (opening the tab's diary, closing it, the kept flag) leaves
// through signals. All sizes are for 96 dpi and scaled by the application's dpi.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QWidget>

#include "core/resources/commandids.h"

class CDiaryContext;
class QToolButton;

class CTabStrip : public QWidget {
    Q_OBJECT
public:
    // Unscaled sizes.
    static constexpr int kHeight = 23;
    static constexpr int kLeft = 4;           // the first tab starts here
    static constexpr int kTabTop = 3;         // tabs start this far below the strip's top
    static constexpr int kScrollArea = 50;    // right-most area with the scroll buttons
    static constexpr int kCloseWidth = 14;    // the close mark at the end of each tab
    static constexpr int kScrollLeftId = CmdId::TabScrollLeft;
    static constexpr int kScrollRightId = CmdId::TabScrollRight;

    // Colours of the strip and its marks (tests check painted pixels against them).
    static constexpr QRgb kStripColour = 0xFFF0F0FF;     // RGB(240,240,255)
    static constexpr QRgb kTabColour = 0xFFD6D6E8;       // an inactive tab
    static constexpr QRgb kHoverColour = 0xFFE4E4F8;     // the tab under the pointer
    static constexpr QRgb kActiveColour = 0xFFFFFFFF;    // the active tab
    static constexpr QRgb kActiveMarkColour = 0xFF0066CC;    // band along the active tab's top
    static constexpr QRgb kPinnedMarkColour = 0xFFE87000;    // bar in a pinned tab's left margin
    static constexpr QRgb kModifiedMarkColour = 0xFFD00000;  // line under an unsaved tab's text
    static constexpr QRgb kCloseHotColour = 0xFFE81123;      // close mark under the pointer
    static constexpr QRgb kBorderColour = 0xFF808080;

    explicit CTabStrip(CDiaryContext& context, QWidget* parent = nullptr);

    // Where tab `index` is drawn, in strip coordinates; an empty rectangle for a tab before
    // the first visible one or starting at or beyond the scroll area.
    QRect TabRect(int index) const;
    // The close mark of tab `index` (the last 14 scaled pixels of its rectangle).
    QRect CloseRect(int index) const;
    // The tab at `pos`, -1 over no tab and over the scroll buttons.
    int TabAt(const QPoint& pos) const;
    // The room the tabs have: the strip's width minus the scroll area.
    int TabAreaWidth() const;

    int HoverTab() const { return m_hover; }
    bool CloseHot() const { return m_closeHot; }
    void ClearHover();

    // Scroll by one tab (1083 / 1084); false when nothing moved or a step is already running.
    bool ScrollLeft();
    bool ScrollRight();
    // Moves the first visible tab so that the active tab is shown.
    void ScrollToActive();
    // True while a scroll step of any strip runs: documents and the main window do not
    // close meanwhile.
    static bool ScrollStepRunning();

    // Toggles the pin of tab `index` and announces it.
    void TogglePin(int index);

    QToolButton* ScrollLeftButton() const { return m_left; }
    QToolButton* ScrollRightButton() const { return m_right; }

signals:
    void tabActivated(int year, int month, int day);
    void tabCloseRequested(int year, int month, int day);
    void pinToggled(int index);
    // Right button released on tab `index` at `globalPos`.
    void tabMenuRequested(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int S(int size) const;
    bool IsModified(int index) const;
    void UpdateHover(const QPoint& pos);
    void RepaintEveryStrip();

    // A press of the left button on a tab, followed until the release.
    struct SPress {
        bool active = false;      // a press is being followed
        QPoint pos;               // where it happened
        int index = -1;           // where the pressed tab is now (follows reordering)
        bool wasActive = false;   // the tab was the active one before the press
        bool reordered = false;   // the press moved the tab to another place
        bool pinToggled = false;  // the press was a second click and toggled the pin
        bool closeOnly = false;   // on the close mark of an inactive tab: nothing but its close
    };

    CDiaryContext& m_context;
    QToolButton* m_left = nullptr;
    QToolButton* m_right = nullptr;
    int m_hover = -1;
    bool m_closeHot = false;
    SPress m_press;
    // The tab of the last click that opened the tab-click window, by its date.
    int m_clickYear = -1, m_clickMonth = -1, m_clickDay = -1;
};
