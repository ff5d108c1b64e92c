// CProgressWnd: the captioned pop-up progress window with a cancel button that every long
// operation shows, and PumpProgress, which keeps the program alive while such an operation
// runs on the user-interface thread.
//
// The text of the operation is the window's caption and stands above the bar as well, since
// a window manager may show no caption at all. The window is as high as its text, bar and
// button need. It shows itself when constructed and disappears when destroyed; the
// operation calls PumpProgress after each step and stops when it answers kPumpCancel. Sizes
// are scaled by the vertical logical dpi of the screen (CAppSettings::Scaled, each constant
// by itself).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "core/resources/controlids.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressWnd : public QWidget {
    Q_OBJECT

public:
    // Control number of the cancel button (IDCANCEL).
    static constexpr int kCancelId = CtrlId::Cancel;

    // Client size and the children's rectangles at `dpi` for a text `textHeight` pixels high
    // and a button that needs `buttonHeight` pixels: from the top, the text, the bar and the
    // cancel button, with scaled margins around them and no empty band below.
    struct SLayout {
        QSize client;
        QRect text;
        QRect bar;
        QRect cancel;
    };
    static SLayout LayoutFor(int dpi, int textHeight, int buttonHeight);

    // Centred over `owner`; without an owner centred on the desktop and kept on top.
    CProgressWnd(QWidget* owner, const QString& caption);
    ~CProgressWnd() override;

    void SetPercent(int percent);
    int Percent() const;
    bool CancelPressed() const { return m_cancelPressed; }

    QLabel* Text() const { return m_text; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelPressed = false;
};

inline constexpr int kPumpGoOn = 1;
inline constexpr int kPumpCancel = 2;

// Sets the bar to `percent`, then handles the pending events: painting, timers and other
// non-input events go through, as does input for `wnd` and its cancel button; mouse, key,
// wheel, touch and close events for every other window are discarded. Returns kPumpGoOn,
// or kPumpCancel once the cancel button has been pressed.
int PumpProgress(CProgressWnd& wnd, int percent);
