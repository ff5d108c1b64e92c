/*
 * Lets the user rename an attachment's name part while the extension stays fixed. The constructor
 * splits the name at its last dot into an editable field and a label beside it, accept() runs
 * CheckName on the field and either warns and keeps the dialog open or closes it, and NewName
 * joins the edited part to the kept extension.
 */
#include "shell/dialogs/changefilenamedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"

CChangeFilenameDlg::CChangeFilenameDlg(const QString& name, CUiPort& ui, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    SetControlId(this, kDialogId);
    setWindowTitle(DialogCaption(kDialogId));
    // Splits at the last dot: "report.tar.gz" edits "report.tar" beside ".gz"; ".profile" leaves
    // the field empty beside ".profile".
    const int dot = name.lastIndexOf(u'.');
    m_extensionText = dot >= 0 ? name.mid(dot) : QString();
    m_name = new QLineEdit(dot >= 0 ? name.left(dot) : name, this);
    SetControlId(m_name, CtrlId::ChangeFilename::Name);
    m_name->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    m_extension = new QLabel(m_extensionText, this);
    SetControlId(m_extension, CtrlId::ChangeFilename::Extension);
    auto* row = new QHBoxLayout;
    row->addWidget(m_name, 1);
    row->addWidget(m_extension);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(MakeOkCancel(this, kDialogId).row);
    m_name->selectAll();
}

// Checks run in order and the first failure decides the message: an empty text never reaches the
// length or character checks.
int CChangeFilenameDlg::CheckName(const QString& edited) {
    if (edited.isEmpty()) return StrId::FileNameRequired;
    if (edited.size() > kMaxNameLength) return StrId::FileNameTooLong;
    if (!CDiaryStore::IsValidFileName(edited)) return StrId::FileNameInvalid;
    return 0;
}

QString CChangeFilenameDlg::NewName() const { return m_name->text() + m_extensionText; }

void CChangeFilenameDlg::accept() {
    // On a failed check the field is refocused and selected so the user can retype it at once.
    if (const int message = CheckName(m_name->text()); message != 0) {
        m_ui.Warn(message);
        m_name->setFocus();
        m_name->selectAll();
        return;
    }
    QDialog::accept();
}
