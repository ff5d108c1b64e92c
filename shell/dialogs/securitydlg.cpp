/*
 * Shows one check box set from the current state of entry without Enter. OK and Cancel only close
 * the dialog; WithoutEnter reads the box at the time it is called, so the caller reads it after OK
 * and before the dialog is destroyed.
 */
#include "shell/dialogs/securitydlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSecurityDlg::CSecurityDlg(bool withoutEnter, QWidget* parent) : CInputMethodOffDialog(parent) {
    setWindowTitle(DialogCaption(kDialogId));

    m_withoutEnter = new QCheckBox(ControlCaption(kDialogId, kWithoutEnterId), this);
    SetControlId(m_withoutEnter, kWithoutEnterId);
    m_withoutEnter->setChecked(withoutEnter);

    const auto [ok, cancel, buttons] = MakeOkCancel(this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_withoutEnter);
    layout->addLayout(buttons);

    // OK makes no checks, so it closes the dialog at once.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CSecurityDlg::~CSecurityDlg() = default;

bool CSecurityDlg::WithoutEnter() const { return m_withoutEnter->isChecked(); }

