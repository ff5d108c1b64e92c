// CPwChangeDlg: changing the store's password (dialog 155 "パスワードの変更").
//
// Given the stored password, OK checks in order: the current box must equal it (171), the
// new box must equal the confirmation (172), and removing an existing password must be
// confirmed (173, No by default). Comparisons are exact and case-sensitive. The caller
// writes NewPassword() when the dialog closed with OK; an empty one removes the password.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CPasswordTextBox;
class CUiPort;

class CPwChangeDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::PasswordChange;
    static constexpr int kCurrentId = CtrlId::PasswordChange::CurrentPassword;
    static constexpr int kNewId = CtrlId::PasswordChange::NewPassword;
    static constexpr int kConfirmId = CtrlId::PasswordChange::ConfirmPassword;

    CPwChangeDlg(const QString& stored, CUiPort& ui, QWidget* parent = nullptr);
    ~CPwChangeDlg() override;

    QString NewPassword() const;

private:
    void OnOk();

    QString m_stored;
    CUiPort& m_ui;
    CPasswordTextBox* m_current = nullptr;
    CPasswordTextBox* m_new = nullptr;
    CPasswordTextBox* m_confirm = nullptr;
};
