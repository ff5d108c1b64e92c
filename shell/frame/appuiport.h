// CAppUiPort: the UI port the application hands to the core.
//
// It passes everything on to the port of the run (message boxes on the desktop, a scripted
// port in tests), except the password prompts of the core (the source store of a merge, the
// data of an older version): those show the program's own password dialog, the one of
// start-up, with entry without Enter as the open store says and without its data-settings
// button. The text that says why a password is needed has been shown by the core before.
//
// Contract on failure: like every port it never throws; Cancel in the dialog is nothing.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/store/uiportwrapper.h"

class CAppUiPort : public CUiPortWrapper {
public:
    // Shows the password dialog that compares with `expected`; the typed text, or nothing
    // on Cancel.
    using FPasswordDialog = std::function<std::optional<QString>(const QString& expected)>;

    CAppUiPort(CUiPort& inner, FPasswordDialog dialog);

    std::optional<QString> AskPassword(int promptId, const QString& expected) override;

private:
    FPasswordDialog m_dialog;
};
