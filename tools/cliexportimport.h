// lumivane-cli commands: export, import.
//
//   export STORE FOLDER [--utf16|--sjis] [--from KEY] [--to KEY] [--no-bodies] [--no-attachments]
//   import STORE FOLDER [--utf16|--sjis]
//
// Both run the store's export and import commands (CExportDiary::RunExport,
// CImportDiary::RunImport) with the terminal as their UI port: messages and questions as
// the tool shows them (--yes answers the question before the start), progress as one line
// on standard error when it is a terminal, Ctrl+C as the progress window's cancel button.
// Shift-JIS (CP932) is the default text format, as in the dialogs. KEY is YYYY, YYYY-MM or
// YYYY-MM-DD, checked as the export dialog checks its range fields, or eight digits taken
// as a key text. Exit codes as for every command: 0 done (or nothing to do), 1 failed,
// cancelled or declined, 2 usage error or a store that cannot be opened, 3 store in use.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliExportImport {
public:
    static int Export(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Import(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
