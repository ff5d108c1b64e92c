// CCmdBtn: an icon button of the command bar and the format bar.
//
// It carries one command number and shows its icon with a highlight while the mouse is over
// it (until the mouse leaves) and a pressed look while it is held down or toggled on. Its
// enabled and pressed states are set from outside (the bars' refresh); SetState tells
// whether anything changed so that only changed buttons are redrawn. It never takes the
// focus, so that the body keeps its selection while a button is clicked.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class CCmdBtn : public QAbstractButton {
    Q_OBJECT
public:
    CCmdBtn(int command, QWidget* parent = nullptr);

    int Command() const { return m_command; }
    void SetIcon(const QPixmap& icon);
    // Sets the enabled and toggled-on states; true (and a repaint) when either changed.
    bool SetState(bool enabled, bool pressed);
    bool IsPressed() const { return m_pressed; }
    bool IsHighlighted() const { return m_hover; }
    // Number of repaints the state changes asked for (what the refresh redraws).
    int StateRepaints() const { return m_stateRepaints; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_command;
    QPixmap m_icon;
    bool m_pressed = false;
    bool m_hover = false;
    int m_stateRepaints = 0;
};
