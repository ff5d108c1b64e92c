/*
 * Carries out the UI port with Qt widgets. Each message or question builds a QMessageBox on the
 * stack under Owner(), relabels its buttons with LabelButtons, runs it modally and maps the
 * pressed button to an EAnswer. The password prompt is a QDialog assembled and run the same way.
 * At most one progress window exists at a time: ProgressOpen closes the previous one first,
 * ProgressPump forwards to PumpProgress, and ProgressClose or the destructor deletes it.
 */
#include "shell/common/qtuiport.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/passwordtextbox.h"
#include "shell/common/progresswnd.h"
#include "core/resources/stringtable.h"

namespace {

QMessageBox::Icon BoxIcon(CUiPort::EIcon icon) {
    switch (icon) {
        case CUiPort::EIcon::Information:
            return QMessageBox::Information;
        case CUiPort::EIcon::Warning:
            return QMessageBox::Warning;
        case CUiPort::EIcon::Error:
            return QMessageBox::Critical;
        case CUiPort::EIcon::Question:
            return QMessageBox::Question;
    }
    // Reached only by a value outside the listed enumerators.
    return QMessageBox::Warning;
}

}  // namespace

CQtUiPort::CQtUiPort(std::function<QWidget*()> owner) : m_owner(std::move(owner)) {}

// Closes any open progress window, so it does not outlive the port.
CQtUiPort::~CQtUiPort() { ProgressClose(); }

namespace {
// The buttons read as on a Japanese desktop, whatever translation Qt has loaded.
void LabelButtons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, QString> labels[] = {
        {QMessageBox::Ok, QStringLiteral("OK")},
        {QMessageBox::Yes, QStringLiteral("はい(&Y)")},
        {QMessageBox::No, QStringLiteral("いいえ(&N)")},
        {QMessageBox::Cancel, CStringTable::Text(StrId::Cancel)},
    };
    // button() gives nullptr for a button the box lacks, so only the buttons present are
    // relabelled.
    for (const auto& [which, text] : labels)
        if (QAbstractButton* b = box.button(which)) b->setText(text);
}
}  // namespace

QString CQtUiPort::Title() { return CStringTable::Text(StrId::AppTitle); }

// An empty owner function counts as no owner.
QWidget* CQtUiPort::Owner() const { return m_owner ? m_owner() : nullptr; }

void CQtUiPort::ShowMessage(int id, const QList<QVariant>& args, EIcon icon) {
    QMessageBox box(BoxIcon(icon), Title(), CStringTable::Format(id, args), QMessageBox::Ok,
                    Owner());
    LabelButtons(box);
    box.exec();
}

void CQtUiPort::ShowSystemError(const QString& text) {
    QMessageBox box(QMessageBox::Warning, Title(), text, QMessageBox::Ok, Owner());
    LabelButtons(box);
    box.exec();
}

CUiPort::EAnswer CQtUiPort::AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) {
    QMessageBox box(QMessageBox::Warning, Title(), CStringTable::Format(id, args),
                    QMessageBox::Yes | QMessageBox::No, Owner());
    LabelButtons(box);
    // defaultNo decides which button Enter presses.
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? EAnswer::Yes : EAnswer::No;
}

CUiPort::EAnswer CQtUiPort::AskYesNoCancel(int id, const QList<QVariant>& args) {
    QMessageBox box(QMessageBox::Warning, Title(), CStringTable::Format(id, args),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner());
    LabelButtons(box);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // Cancel, Escape and closing the box all fall to the default branch.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return EAnswer::Yes;
        case QMessageBox::No:
            return EAnswer::No;
        default:
            return EAnswer::Cancel;
    }
}

CUiPort::EAnswer CQtUiPort::AskOkCancel(int id, const QList<QVariant>& args) {
    QMessageBox box(QMessageBox::Warning, Title(), CStringTable::Format(id, args),
                    QMessageBox::Ok | QMessageBox::Cancel, Owner());
    LabelButtons(box);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? EAnswer::Ok : EAnswer::Cancel;
}

std::optional<QString> CQtUiPort::AskPassword(int promptId, const QString&) {
    QDialog dlg(Owner());
    dlg.setWindowTitle(Title());
    // The label, box and buttons are children of the stack dialog and go with it; the entered text
    // is copied out before the dialog is destroyed at return.
    auto* label = new QLabel(CStringTable::Text(promptId), &dlg);
    auto* edit = new CPasswordTextBox(&dlg);
    SetControlId(edit, CtrlId::Password::Password);
    auto* ok = new QPushButton(ControlCaption(CtrlId::Dialog::Password, CtrlId::Password::Ok), &dlg);
    SetControlId(ok, CtrlId::Password::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ControlCaption(CtrlId::Dialog::Password, CtrlId::Password::Cancel), &dlg);
    SetControlId(cancel, CtrlId::Password::Cancel);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    // The stretch pushes OK and Cancel to the right edge.
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    // Focus is set before exec, so the first key goes to the password box.
    edit->setFocus();

    // Only OK accepts; an accepted empty box yields an empty string, not nothing.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

void CQtUiPort::ProgressOpen(int titleId) {
    ProgressClose();
    m_progress = new CProgressWnd(Owner(), CStringTable::Text(titleId));
}

bool CQtUiPort::ProgressPump(int percent) {
    // Without an open window this answers false, so the operation carries on.
    if (!m_progress) return false;
    return PumpProgress(*m_progress, percent) == kPumpCancel;
}

void CQtUiPort::ProgressClose() {
    // The QPointer is null when the owner window has already deleted the widget, and deleting
    // nullptr does nothing.
    delete m_progress.data();
    m_progress = nullptr;
}
