// lumivane-cli commands: export, import.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliExportImport {
public:
    static int Export(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Import(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
