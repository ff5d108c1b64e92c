#include "shell/common/passwordtextbox.h"

#include <QValidator>

#include "core/store/diarystore.h"

namespace {

// Accepts the texts the store can keep as a password; every shorter text of one is one too,
// so a password can be typed character by character.
class CStorablePasswordValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return CDiaryStore::IsStorablePassword(input) ? Acceptable : Invalid;
    }
};

}  // namespace

CPasswordTextBox::CPasswordTextBox(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setMaxLength(kMaxLength);
    setValidator(new CStorablePasswordValidator(this));
    // Passwords are typed directly, never through an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                        Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    connect(this, &QLineEdit::textEdited, this, &CPasswordTextBox::CharacterTyped);
}
