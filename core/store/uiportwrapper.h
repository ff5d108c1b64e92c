// CUiPortWrapper: a UI port that passes every call on to another port.
//
// A port that changes one thing about another (ends its own progress line before a message,
// reads passwords from elsewhere, remembers what was shown) derives from it and overrides
// that one call; everything else reaches the wrapped port unchanged. BeforeInteraction runs
// before every message, question and password prompt goes on, for a port that must tidy its
// own display first. The wrapped port must outlive the wrapper. Like every port it never
// throws; what the wrapped port answers is the answer.
#pragma once

#include "core/store/uiport.h"

class CUiPortWrapper : public CUiPort {
public:
    explicit CUiPortWrapper(CUiPort& inner) : m_inner(inner) {}

    CUiPort& Inner() const { return m_inner; }

    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override;
    void ShowSystemError(const QString& text) override;
    EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) override;
    EAnswer AskYesNoCancel(int id, const QList<QVariant>& args) override;
    EAnswer AskOkCancel(int id, const QList<QVariant>& args) override;
    std::optional<QString> AskPassword(int promptId, const QString& expected) override;
    void ProgressOpen(int titleId) override;
    bool ProgressPump(int percent) override;
    void ProgressClose() override;

protected:
    // Called before a message, question or password prompt is passed on, with its text's
    // number (0 for an operating-system error text). Does nothing here.
    virtual void BeforeInteraction(int id);

private:
    CUiPort& m_inner;
};
