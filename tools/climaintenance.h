// lumivane-cli commands: merge, compact, rebuild.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliMaintenance {
public:
    static int Merge(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Compact(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Rebuild(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
