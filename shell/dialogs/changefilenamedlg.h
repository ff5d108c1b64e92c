// CChangeFilenameDlg: renaming an attachment (dialog 293 "ファイル名の変更").
//
// The name edit (CtrlId::ChangeFilename::Name) holds the name without its extension, the
// label beside it the extension from the last "." (nothing when the name has none). OK checks
// the edited part, stopping at the first failure: empty (StrId::FileNameRequired), 101
// characters or more (StrId::FileNameTooLong), a character no file name may hold, wild-card
// and path separator characters included (StrId::FileNameInvalid). A failed check shows its
// text as a warning and keeps the dialog open. NewName is the edited part and the old
// extension.
#pragma once

#include <QString>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CUiPort;
class QLabel;
class QLineEdit;

class CChangeFilenameDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::ChangeFilename;
    static constexpr int kMaxNameLength = 100;

    CChangeFilenameDlg(const QString& name, CUiPort& ui, QWidget* parent = nullptr);

    // The message the edited part fails with (0 when it is acceptable).
    static int CheckName(const QString& edited);
    QString NewName() const;
    QLineEdit* NameField() const { return m_name; }

    void accept() override;

private:
    CUiPort& m_ui;
    QLineEdit* m_name = nullptr;
    QLabel* m_extension = nullptr;
    QString m_extensionText;
};
