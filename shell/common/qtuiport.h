// CQtUiPort: the UI port of the Qt shell. Messages and questions are modal message boxes
// titled with the application's name, the password prompt a small modal dialog, the
// progress of long operations the progress window CProgressWnd.
//
// The owner function names the window that boxes and the progress window belong to (the
// main frame); without one, or when it returns nullptr, they have no owner.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "shell/common/progresswnd.h"
#include "core/store/uiport.h"

class CQtUiPort : public CUiPort {
public:
    explicit CQtUiPort(std::function<QWidget*()> owner = {});
    ~CQtUiPort() override;

    // Information / warning boxes; EIcon::Error shows the critical icon, EIcon::Question
    // the question icon.
    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override;
    void ShowSystemError(const QString& text) override;

    // Questions carry the warning icon. Closing the box answers No (Yes/No) or Cancel
    // (Yes/No/Cancel).
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override;
    EAnswer AskYesNoCancel(int id, const QList<QVariant>& args) override;
    // OK is the default button; closing the box answers Cancel.
    EAnswer AskOkCancel(int id, const QList<QVariant>& args) override;

    // Text `promptId` above a password box; nothing on cancel. It makes no use of `expected`
    // (no entry without Enter): the program puts its own password dialog in front of it.
    std::optional<QString> AskPassword(int promptId, const QString& expected) override;

    // A progress window titled with text `titleId`; opening again replaces the window.
    void ProgressOpen(int titleId) override;
    bool ProgressPump(int percent) override;
    void ProgressClose() override;

    // The open progress window, or nullptr.
    CProgressWnd* Progress() const { return m_progress.data(); }
    // The title of every box: the application's name.
    static QString Title();

private:
    QWidget* Owner() const;

    std::function<QWidget*()> m_owner;
    // Owned here, but a child of the owner window, which may delete it first.
    QPointer<CProgressWnd> m_progress;
};
