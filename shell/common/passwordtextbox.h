// CPasswordTextBox: the password edit box of the password dialogs. Characters are echoed as
// bullets, at most 10 are accepted, and the input method stays off; every character typed
// is reported at once, so a dialog can check the entry without waiting for Enter.
//
// The box takes only what the store can keep as a password (CDiaryStore::IsStorablePassword:
// characters CP932 has, 11 bytes of it at most, so that six full-width characters do not
// fit): a key or a paste that would make the text anything else is refused, and the text
// stays as it was.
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
