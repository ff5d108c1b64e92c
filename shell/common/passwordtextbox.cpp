#include "shell/common/passwordtextbox.h"

CPasswordTextBox::CPasswordTextBox(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setMaxLength(kMaxLength);
    // Passwords are typed directly, never through an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                        Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    connect(this, &QLineEdit::textEdited, this, &CPasswordTextBox::CharacterTyped);
}
