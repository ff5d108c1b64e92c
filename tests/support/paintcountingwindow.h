// CPaintCountingWindow: a plain window that counts its paint events, for tests of what lets
// a window paint (and when).
#pragma once

#include <QWidget>

class CPaintCountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
