// CFirstPaint: lets a window that was just shown reach the screen before start-up goes on.
//
// A window shown on X11 paints only once the server has mapped it and sent its expose; until
// start-up returns to the message loop that never happens, so whatever start-up does after
// the show (opening the store, restoring the sticky notes) would keep the window blank.
// WaitForPaint runs the message loop, without the user's input, until the window has painted
// or a time limit passed. Keys and clicks that arrive meanwhile stay queued and reach the
// program afterwards in their order; nothing is dropped.
//
// Contract on failure: a window that is hidden, minimised or not painted in time is not
// waited for beyond the limit; start-up simply goes on and the window paints later.
#pragma once

#include <chrono>

class QWidget;

class CFirstPaint {
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{250};

    // True once `window` (a top-level window just shown) has received its first paint.
    [[nodiscard]] static bool WaitForPaint(QWidget& window, std::chrono::milliseconds limit = kDefaultLimit);
};
