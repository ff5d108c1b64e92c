// CFailTempDeleteDlg: the exit-time warning about a temporary file that could not be deleted
// (dialog 291 "セキュリティ警告"): the file is still open in another program.
//
// It shows the file's name without its folder (1214) between the two warning texts, and
// offers "再試行" (1, OK: try to delete it again) and "スキップ" (2, Cancel: leave it and go
// on); closing the window is Skip. RetryAsker() is the question that
// CStoreMaintenance::RemoveTemporaryFiles asks when the main window closes.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/resources/controlids.h"

class CFailTempDeleteDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::FailTempDelete;
    static constexpr int kFileNameId = CtrlId::FailTempDelete::FileName;
    static constexpr int kRetryId = CtrlId::FailTempDelete::Retry;
    static constexpr int kSkipId = CtrlId::FailTempDelete::Skip;

    // `file` may be a name or a path; only its name is shown.
    explicit CFailTempDeleteDlg(const QString& file, QWidget* parent = nullptr);
    ~CFailTempDeleteDlg() override;

    // Shows the dialog modally for `file`; true for Retry, false for Skip.
    static bool AskRetry(const QString& file, QWidget* parent);
    // The retry question for CStoreMaintenance::RemoveTemporaryFiles, shown over `parent`.
    static std::function<bool(const QString& fileName)> RetryAsker(QWidget* parent);
};
