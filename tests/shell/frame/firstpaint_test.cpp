// CFirstPaint: the wait returns once a window just shown has painted, and does not wait for
// a window that cannot paint (never shown, hidden again, minimised).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

#include "shell/frame/firstpaint.h"
#include "tests/support/paintcountingwindow.h"

namespace {

TEST(FirstPaintTest, WaitsForTheFirstPaintOfAShownWindowOnly) {
    struct SCase {
        const char* name;
        std::function<void(QWidget&)> show;
        bool painted;
    };
    const std::vector<SCase> cases = {
        {"shown", [](QWidget& w) { w.show(); }, true},
        {"never shown", [](QWidget&) {}, false},
        {"shown and hidden again", [](QWidget& w) { w.show(); w.hide(); }, false},
        {"shown minimised", [](QWidget& w) { w.showMinimized(); }, false},
    };
    // Far beyond any real paint: a case that waits it out has waited for nothing.
    const std::chrono::milliseconds limit{20000};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPaintCountingWindow window;
        window.resize(320, 200);
        c.show(window);
        QElapsedTimer clock;
        clock.start();
        const bool painted = CFirstPaint::WaitForPaint(window, limit);
        EXPECT_EQ(painted, c.painted);
        if (c.painted) {
            EXPECT_GT(window.paints, 0);
        }
        EXPECT_LT(clock.elapsed(), limit.count() / 2);
    }
}

}  // namespace
