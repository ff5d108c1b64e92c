// CCliCommands: the commands of lumivane-cli on one store file.
//
// Each command opens the store with the application key (read-only when it only reads),
// refuses a damaged store (except `check`, which reports it), does its one job through
// CDiaryStore and closes the store. Output goes to standard output as UTF-8; messages and
// errors go to the UI port on standard error. Every failure is reported by the exit code:
// 0 done, 1 the operation failed or the store is damaged, 2 a usage error or a store that
// cannot be opened, 3 a store that another program has open.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "tools/cliargs.h"

class CDiaryStore;
class CDateKey;
class CTerminalUiPort;

class CCliCommands {
public:
    enum EExit { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitInUse = 3 };

    explicit CCliCommands(CTerminalUiPort& ui, std::FILE* out = stdout, std::FILE* in = stdin);

    // Runs the command line `args` (without the program name); returns the exit code.
    int Run(const QStringList& args);

    // The usage table: every command with its synopsis and description, the notes and the
    // exit codes. CCliUsage reads it back for `help COMMAND` and the manual page.
    static QString UsageText();

private:
    using SArgs = SCliArgs;

    int New(const SArgs& a);
    int Info(const SArgs& a);
    int Check(const SArgs& a);
    int List(const SArgs& a);
    int Cat(const SArgs& a);
    int Put(const SArgs& a);
    int Remove(const SArgs& a);
    int Attach(const SArgs& a);
    int Extract(const SArgs& a);
    int Password(const SArgs& a);
    int Holidays(const SArgs& a);
    int Settings(const SArgs& a);
    int Export(const SArgs& a);
    int Import(const SArgs& a);
    // search: the list search (tools/clisearch.cpp).
    int Search(const SArgs& a);
    int Merge(const SArgs& a);
    int Compact(const SArgs& a);
    int Rebuild(const SArgs& a);
    int Repair(const SArgs& a);
    int Migrate(const SArgs& a);
    // rtf2txt: the plain text the core RTF reader reads from a file (or standard input).
    int RtfToText(const SArgs& a);
    // year: the rows of a year as the sidebar builds them (tools/cliyear.cpp).
    int Year(const SArgs& a);

    // Opens `path` with the application key; kExitOk or the exit code of the failure. With
    // `mustBeValid` a damaged store is refused with message StrId::StoreInvalid.
    // A valid store opened for writing is first rid of what killed operations left beside it.
    int OpenStore(CDiaryStore& store, const QString& path, bool readOnly, bool mustBeValid);

public:
    // CDiaryStore::OpenStore, tried again for up to two seconds while another opener holds
    // the lock (readers share it; a writer holds it alone). Returns the last open result.
    static int OpenWaiting(CDiaryStore& store, const QString& path, bool readOnly);

private:
    // Parses a DATE argument; a usage error (reported) when it is not a valid date.
    bool ParseDate(const QString& text, CDateKey& key);
    // A --from / --to bound: a DATE form or eight digits, as key text.
    bool ParseBound(const QString& text, QString& keyText);
    int Usage(const QString& problem);
    // help COMMAND and COMMAND --help: the command's entry of the usage table with the notes
    // and exit codes (the whole usage without a command); an unknown command is a usage error.
    int Help(const QString& command);

    // Reads all of `path`, or of standard input for "-".
    bool ReadInput(const QString& path, QByteArray& bytes);
    void Out(const QString& text);
    void OutBytes(const QByteArray& bytes);

    CTerminalUiPort& m_ui;
    std::FILE* m_out;
    std::FILE* m_in;
};
