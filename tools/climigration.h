// lumivane-cli commands: migrate.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliMigration {
public:
    static int Migrate(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
