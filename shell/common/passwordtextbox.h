// CPasswordTextBox: the password edit box of the password dialogs. Characters are echoed as
// bullets, at most 10 are accepted, and the input method stays off; every character typed
// is reported at once, so a dialog can check the entry without waiting for Enter.
#pragma once

#include <QLineEdit>

class CPasswordTextBox : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 10;

    explicit CPasswordTextBox(QWidget* parent = nullptr);

signals:
    // After every change the user made by typing (not after setText).
    void CharacterTyped(const QString& text);
};
