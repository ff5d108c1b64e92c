#include "tools/climigration.h"

#include "tools/cliports.h"

int CCliMigration::Migrate(const SCliArgs&, CTerminalUiPort& ui, std::FILE*) {
    ui.Error(QStringLiteral("migrate is not available in this build"));
    return 1;
}
