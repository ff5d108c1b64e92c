/*
 * Builds the password prompt and records how it was closed. m_checked starts as the stored
 * password and changes only when the data-settings callback returns a non-empty password;
 * OnCharacterTyped compares each typed text with it. Each way of closing leaves a different
 * result: OK stores the box text, a switch to a store without a password clears the text and sets
 * m_noComparisonNeeded, and Cancel leaves both as they were.
 */
#include "shell/dialogs/passworddlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "shell/common/passwordtextbox.h"

CPasswordDlg::CPasswordDlg(const QString& password, bool withoutEnter,
                           std::function<std::optional<QString>()> dataSettings, QWidget* parent)
    : CInputMethodOffDialog(parent),
      m_checked(password),
      m_withoutEnter(withoutEnter),
      m_dataSettings(std::move(dataSettings)) {
    setWindowTitle(DialogCaption(kDialogId));

    auto* label = new QLabel(ControlCaption(kDialogId, CtrlId::Password::PasswordLabel), this);
    m_edit = new CPasswordTextBox(this);
    SetControlId(m_edit, kPasswordId);
    label->setBuddy(m_edit);

    auto* ok = new QPushButton(ControlCaption(kDialogId, CtrlId::Password::Ok), this);
    SetControlId(ok, CtrlId::Password::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ControlCaption(kDialogId, CtrlId::Password::Cancel), this);
    SetControlId(cancel, CtrlId::Password::Cancel);
    auto* data = new QPushButton(ControlCaption(kDialogId, kDataSettingsId), this);
    SetControlId(data, kDataSettingsId);
    // The button is not auto-default, so Enter in the password box triggers OK (the default)
    // rather than this button.
    data->setAutoDefault(false);
    // The button is shown only when a callback was passed; an empty std::function hides it.
    data->setVisible(bool(m_dataSettings));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(data);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(m_edit, &CPasswordTextBox::CharacterTyped, this, &CPasswordDlg::OnCharacterTyped);
    connect(ok, &QPushButton::clicked, this, &CPasswordDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(data, &QPushButton::clicked, this, &CPasswordDlg::OnDataSettings);
    m_edit->setFocus();
}

CPasswordDlg::~CPasswordDlg() = default;


void CPasswordDlg::OnCharacterTyped(const QString& text) {
    // Example: with m_checked "abcdef" (6 characters) and the option on, typing the sixth
    // character makes the text equal and OK runs at once; with "abcde" (5 characters) the user has
    // to press OK.
    if (m_withoutEnter && m_checked.size() >= kMinLengthWithoutEnter && text == m_checked) OnOk();
}

void CPasswordDlg::OnOk() {
    m_entered = m_edit->text();
    accept();
}

void CPasswordDlg::OnDataSettings() {
    if (!m_dataSettings) return;
    const std::optional<QString> password = m_dataSettings();
    // An empty optional means nothing changed, so the prompt stays open with the same password to
    // compare against.
    if (!password) return;  // the location did not change
    // An empty password means the new store has none: the dialog closes itself as accepted with an
    // empty text, and the caller learns from NoComparisonNeeded() that it must not compare.
    if (password->isEmpty()) {
        m_noComparisonNeeded = true;
        m_entered.clear();
        accept();
        return;
    }
    // The new store's password replaces the one compared against; the text already in the box is
    // not cleared.
    m_checked = *password;
    m_edit->setFocus(Qt::OtherFocusReason);
}
