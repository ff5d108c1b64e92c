// CSecurityDlg: the security settings (dialog 294 "セキュリティの設定"): one check box for
// password entry without Enter. The caller stores WithoutEnter() when the dialog closed
// with OK.
#pragma once

#include <QDialog>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class QCheckBox;

class CSecurityDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::Security;
    static constexpr int kWithoutEnterId = CtrlId::Security::WithoutEnter;

    explicit CSecurityDlg(bool withoutEnter, QWidget* parent = nullptr);
    ~CSecurityDlg() override;

    bool WithoutEnter() const;

private:
    QCheckBox* m_withoutEnter = nullptr;
};
