// CMDIClient: the client area of the main window that holds the diary windows.
//
// Its background shows, from the top, a light band as high as a diary window's tab strip
// plus three pixels with a grey line one pixel below the tab strip, then the main window's
// background colour (MAIN_WINDOW/BACK_COLOR), so the area looks the same with or without
// a diary window open.
#pragma once

#include <QColor>
#include <QMdiArea>

class CMDIClient : public QMdiArea {
    Q_OBJECT
public:
    static constexpr int kTabStripHeight = 23;  // unscaled

    explicit CMDIClient(QWidget* parent = nullptr);

    void SetScale(int dpi);
    // 0x00BBGGRR, as the settings keep colours.
    void SetBackColor(int colorRef);
    int BandHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_dpi = 96;
    QColor m_back;
};
