// lumivane-cli search: the list search of the search dialog on the command line.
//
//   search STORE TEXT [--and T2 | --or T2 | --not T2] [--from KEY --to KEY]
//          [--case] [--width] [--kana]
//
// Prints the rows the dialog's result list shows, sorted as it sorts them, one per line:
// the date text, the place number (0 title, 1 body, attachment number + 2) and the text
// found, separated by tabs (tabs and line breaks inside the text become spaces). --and
// needs T2 to occur as well, --not needs it to be absent, --or takes either; --case,
// --width and --kana make case, full/half width and hiragana/katakana significant. KEY is
// YYYY, YYYY-MM or YYYY-MM-DD, checked as the dialog checks its period (a year alone
// reaches from its year note to its last day), or eight digits taken as a key text.
// Exit codes: 0 rows printed, 1 nothing found (message StrId::TextNotFound) or cancelled
// with Ctrl+C (StrId::Cancelled; the rows found so far are printed unsorted), 2 usage
// error or a store that cannot be opened, 3 store in use.
#pragma once

#include <cstdio>

#include "tools/cliargs.h"

class CTerminalUiPort;

class CCliSearch {
public:
    static int Search(const SCliArgs& args, CTerminalUiPort& ui, std::FILE* out);
};
