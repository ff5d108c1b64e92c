/*
 * Builds a dialog with one check box and OK and Cancel buttons, its captions looked up by dialog
 * id and control id. The caller gives the box's starting state and reads it back through
 * WithoutEnter. While the dialog is shown it holds an object in m_imeOff, made on show and
 * destroyed on hide.
 */
#include "app/securitydlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSecurityDlg::CSecurityDlg(bool withoutEnter, QWidget* parent) : QDialog(parent) {
    setWindowTitle(DialogCaption(kDialogId));

    m_withoutEnter = new QCheckBox(ControlCaption(kDialogId, kWithoutEnterId), this);
    SetControlId(m_withoutEnter, kWithoutEnterId);
    m_withoutEnter->setChecked(withoutEnter);

    auto* ok = new QPushButton(ControlCaption(kDialogId, 1), this);
    SetControlId(ok, 1);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ControlCaption(kDialogId, 2), this);
    SetControlId(cancel, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_withoutEnter);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CSecurityDlg::~CSecurityDlg() = default;

bool CSecurityDlg::WithoutEnter() const { return m_withoutEnter->isChecked(); }

void CSecurityDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The check stops a second show without a hide from rebuilding the held object.
    if (!m_imeOff) m_imeOff.emplace(this);
}

void CSecurityDlg::hideEvent(QHideEvent* event) {
    m_imeOff.reset();
    QDialog::hideEvent(event);
}
