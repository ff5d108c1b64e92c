/*
 * Builds the modal retry-or-skip question about a temporary file that could not be deleted: Retry
 * accepts the dialog and Skip rejects it. AskRetry runs the dialog and turns its result into a
 * bool, and RetryAsker wraps AskRetry in a function that can be stored and called later.
 */
#include "shell/dialogs/failtempdeletedlg.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

CFailTempDeleteDlg::CFailTempDeleteDlg(const QString& file, QWidget* parent) : QDialog(parent) {
    const auto caption = [](int id) { return ControlCaption(kDialogId, id); };
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(caption(CtrlId::FailTempDelete::OpenFilesText), this));
    auto* name = new QLabel(QFileInfo(file).fileName(), this);
    SetControlId(name, kFileNameId);
    name->setTextFormat(Qt::PlainText);  // a file name is never markup
    layout->addWidget(name);
    layout->addWidget(new QLabel(caption(CtrlId::FailTempDelete::CloseFilesText), this));

    auto* retry = new QPushButton(caption(kRetryId), this);
    SetControlId(retry, kRetryId);
    // Retry is the default button, so Enter retries.
    retry->setDefault(true);
    auto* skip = new QPushButton(caption(kSkipId), this);
    SetControlId(skip, kSkipId);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(retry);
    buttons->addWidget(skip);
    layout->addLayout(buttons);

    connect(retry, &QPushButton::clicked, this, &QDialog::accept);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
}

CFailTempDeleteDlg::~CFailTempDeleteDlg() = default;

bool CFailTempDeleteDlg::AskRetry(const QString& file, QWidget* parent) {
    CFailTempDeleteDlg dlg(file, parent);
    // Escape or closing the window rejects the dialog, which counts as Skip.
    return dlg.exec() == QDialog::Accepted;
}

std::function<bool(const QString& fileName)> CFailTempDeleteDlg::RetryAsker(QWidget* parent) {
    // The main window may be gone by the time the question is asked.
    return [owner = QPointer<QWidget>(parent)](const QString& fileName) {
        // Once the parent is destroyed, the QPointer yields nullptr and the dialog opens with no
        // parent.
        return AskRetry(fileName, owner.data());
    };
}
