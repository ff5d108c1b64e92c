#include "tools/climaintenance.h"

#include "tools/cliports.h"

int CCliMaintenance::Merge(const SCliArgs&, CTerminalUiPort& ui, std::FILE*) {
    ui.Error(QStringLiteral("merge is not available in this build"));
    return 1;
}

int CCliMaintenance::Compact(const SCliArgs&, CTerminalUiPort& ui, std::FILE*) {
    ui.Error(QStringLiteral("compact is not available in this build"));
    return 1;
}

int CCliMaintenance::Rebuild(const SCliArgs&, CTerminalUiPort& ui, std::FILE*) {
    ui.Error(QStringLiteral("rebuild is not available in this build"));
    return 1;
}
