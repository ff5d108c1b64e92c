// CComboBtn: the drop-down arrow beside the format bar's colour button (control
// CtrlId::ColourArrow). A click opens the colour picker below the arrow's left edge; it
// never takes the focus.
#pragma once

#include <QAbstractButton>

class CComboBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit CComboBtn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};
