// lumivane-cli commands: migrate.
//
// `migrate STORE FOLDER` brings the data of older versions found in FOLDER into STORE
// (COldVersionMigration), answering its questions from --yes. The migration talks to the
// terminal through CTerminalProgressPort: messages and questions as every command shows
// them, progress as one line rewritten in place while standard error is a terminal, and a
// password prompt answered by one line of standard input (not echoed on a terminal); the
// end of the input cancels the prompt. Exit codes: 0 at least one old file migrated,
// 1 nothing migrated, 2 usage error or a store that cannot be opened, 3 a store that another
// program has open.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliMigration {
public:
    static int Migrate(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
