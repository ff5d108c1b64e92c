/*
 * Passes every port call on to the wrapped port, so a derived port overrides only what it changes;
 * messages, questions and password prompts first run the virtual BeforeInteraction hook.
 */
#include "core/store/uiportwrapper.h"

void CUiPortWrapper::BeforeInteraction(int) {}

void CUiPortWrapper::ShowMessage(int id, const QList<QVariant>& args, EIcon icon) {
    BeforeInteraction(id);
    m_inner.ShowMessage(id, args, icon);
}

void CUiPortWrapper::ShowSystemError(const QString& text) {
    BeforeInteraction(0);
    m_inner.ShowSystemError(text);
}

CUiPort::EAnswer CUiPortWrapper::AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) {
    BeforeInteraction(id);
    return m_inner.AskYesNo(id, args, defaultNo);
}

CUiPort::EAnswer CUiPortWrapper::AskYesNoCancel(int id, const QList<QVariant>& args) {
    BeforeInteraction(id);
    return m_inner.AskYesNoCancel(id, args);
}

CUiPort::EAnswer CUiPortWrapper::AskOkCancel(int id, const QList<QVariant>& args) {
    BeforeInteraction(id);
    return m_inner.AskOkCancel(id, args);
}

std::optional<QString> CUiPortWrapper::AskPassword(int promptId, const QString& expected) {
    BeforeInteraction(promptId);
    return m_inner.AskPassword(promptId, expected);
}

// Progress calls skip BeforeInteraction, so a derived port's tidying runs only before texts the
// user must read or answer, not on each pump.
void CUiPortWrapper::ProgressOpen(int titleId) { m_inner.ProgressOpen(titleId); }

bool CUiPortWrapper::ProgressPump(int percent) { return m_inner.ProgressPump(percent); }

void CUiPortWrapper::ProgressClose() { m_inner.ProgressClose(); }
