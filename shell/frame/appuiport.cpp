/*
 * Sends the core's password prompts to the given dialog after BeforeInteraction; without a dialog,
 * the wrapped port answers them.
 */
#include "shell/frame/appuiport.h"

CAppUiPort::CAppUiPort(CUiPort& inner, FPasswordDialog dialog)
    : CUiPortWrapper(inner), m_dialog(std::move(dialog)) {}

std::optional<QString> CAppUiPort::AskPassword(int promptId, const QString& expected) {
    if (!m_dialog) return CUiPortWrapper::AskPassword(promptId, expected);
    BeforeInteraction(promptId);
    return m_dialog(expected);
}
