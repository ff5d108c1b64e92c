// A diary window for frame tests: a date, a modified flag and a save that works or fails as
// the test says.
#pragma once

#include "shell/common/diaryframebase.h"

// A diary window with a scripted save.
class CFakeDiary : public CDiaryFrameBase {
public:
    CFakeDiary(int y, int m, int d) : m_y(y), m_m(m), m_d(d) { setAttribute(Qt::WA_DeleteOnClose); }
    int Year() const override { return m_y; }
    int Month() const override { return m_m; }
    int Day() const override { return m_d; }
    bool IsModified() const override { return modified; }
    bool SaveDiary() override {
        ++saves;
        if (saveWorks) modified = false;
        return saveWorks;
    }
    bool CloseDiary() override {
        close();
        return true;
    }

    bool modified = false;
    bool saveWorks = true;
    int saves = 0;

private:
    int m_y, m_m, m_d;
};
