// lumivane-cli commands: merge, compact, rebuild, repair.
//
//   merge STORE SOURCE_FOLDER [--delete-source] [--takeover]
//   compact STORE
//   rebuild STORE
//   repair STORE OUT
//
// Each opens STORE read-write (refusing a damaged one), runs the store maintenance engine
// on it with a progress line on a terminal, and closes it. Questions (251 before a merge,
// 146 before a compaction) are answered by --yes, else No. A source store's password is
// read from the terminal without echo, or one line per prompt from standard input. Exit
// codes as the other commands: 0 done, 1 failed, declined or cancelled, 2 cannot open,
// 3 in use. With --delete-source, a merge whose source could not be emptied afterwards
// exits with 1 although the merge itself is in the store.
//
// repair reads STORE only (it may be damaged; it is never changed) and writes what still
// reads whole into the new store OUT, which must not exist yet; it prints how many records
// were rescued and the lost and partly lost dates. Exit codes: 0 OUT written (the report
// says what was lost), 1 nothing could be rescued or OUT could not be written, 2 STORE
// cannot be opened or OUT exists, 3 STORE in use by a writer.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliMaintenance {
public:
    static int Merge(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Compact(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Rebuild(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
    static int Repair(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
