// CProgressWnd: the captioned pop-up progress window with a cancel button that every long
// operation shows, and PumpProgress, which keeps the program alive while such an operation
// runs on the user-interface thread.
//
// The window shows itself when constructed and disappears when destroyed; the operation
// calls PumpProgress after each step and stops when it answers kPumpCancel. Sizes are
// scaled by the vertical logical dpi of the screen (CAppSettings::Scaled, each constant by
// itself).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "core/resources/controlids.h"

class QProgressBar;
class QPushButton;

class CProgressWnd : public QWidget {
    Q_OBJECT

public:
    // Control number of the cancel button (IDCANCEL).
    static constexpr int kCancelId = CtrlId::Cancel;

    // Client size and the children's rectangles at `dpi`.
    struct SLayout {
        QSize client;
        QRect bar;
        QRect cancel;
    };
    static SLayout LayoutFor(int dpi);

    // Centred over `owner`; without an owner centred on the desktop and kept on top.
    CProgressWnd(QWidget* owner, const QString& caption);
    ~CProgressWnd() override;

    void SetPercent(int percent);
    int Percent() const;
    bool CancelPressed() const { return m_cancelPressed; }

    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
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
