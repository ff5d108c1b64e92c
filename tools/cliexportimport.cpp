#include "tools/cliexportimport.h"

#include "tools/cliports.h"

int CCliExportImport::Export(const SCliArgs&, CTerminalUiPort& ui, std::FILE*) {
    ui.Error(QStringLiteral("export is not available in this build"));
    return 1;
}

int CCliExportImport::Import(const SCliArgs&, CTerminalUiPort& ui, std::FILE*) {
    ui.Error(QStringLiteral("import is not available in this build"));
    return 1;
}
