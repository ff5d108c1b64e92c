/*
 * Builds three password boxes in a form and checks them on OK against the stored password passed
 * in. OnOk stops at the first check that fails, shows the message through ShowFieldError with the
 * focus on the box concerned, and accepts only when all checks pass. NewPassword reads the box
 * directly, so its value counts only after OK.
 */
#include "shell/dialogs/pwchangedlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/stringids.h"
#include "shell/common/passwordtextbox.h"
#include "core/store/uiport.h"

CPwChangeDlg::CPwChangeDlg(const QString& stored, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_stored(stored), m_ui(ui) {
    setWindowTitle(DialogCaption(kDialogId));

    auto* form = new QFormLayout;
    // Each call creates a box, gives it its control number and adds a labelled row, so the rows
    // appear in the order of the calls below.
    const auto addBox = [&](int id) {
        auto* box = new CPasswordTextBox(this);
        SetControlId(box, id);
        form->addRow(new QLabel(ControlCaption(kDialogId, id), this), box);
        return box;
    };
    m_current = addBox(kCurrentId);
    m_new = addBox(kNewId);
    m_confirm = addBox(kConfirmId);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CPwChangeDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_current->setFocus();
}

CPwChangeDlg::~CPwChangeDlg() = default;

QString CPwChangeDlg::NewPassword() const { return m_new->text(); }


void CPwChangeDlg::OnOk() {
    if (m_current->text() != m_stored) {
        ShowFieldError(m_ui, StrId::WrongCurrentPassword, m_current);
        return;
    }
    if (m_new->text() != m_confirm->text()) {
        // A mismatch puts the focus on the new-password box, not on the confirmation box.
        ShowFieldError(m_ui, StrId::PasswordsDiffer, m_new);
        return;
    }
    // Example: stored "abc", new and confirmation both empty: the question is asked, and any
    // answer but Yes keeps the dialog open. With no stored password, empty boxes are accepted
    // without a question.
    if (m_new->text().isEmpty() && !m_stored.isEmpty() &&
        m_ui.AskYesNo(StrId::AskRemovePassword, {}, true) != CUiPort::EAnswer::Yes) {
        return;
    }
    accept();
}
