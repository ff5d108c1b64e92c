// CConverterProtocol: the program's side of a run of the old-version converter.
//
// It owns, for one run, the converter process and the channel to it (CConvertChannel):
// it creates the shared block, the mutex and the five events, starts the converter with
// the old file and the output store as two arguments (an argument list, never a command
// line for a shell), and polls, in this order of priority, the end of the process and the
// Prog, Msg and Pass events until the process ends. Progress goes to the UI port's
// progress window (text StrId::Migrating) as counter / 2 percent, the window's cancel button sets
// the Cancel event, the converter's messages are shown as they stand (control characters
// removed, at most 100 characters), and a password request is answered after at most
// three attempts in the UI port's password prompt (204, then 143 for each wrong entry).
// The password the converter puts into the block is compared here and never shown.
//
// Contract on failure: Run returns the outcome as a value and never throws. Every wait is
// bounded: a converter that does not end within the grace time after a cancel, or within
// the run limit when one is set, or that holds the mutex past the lock time-out, is
// killed and the run fails. The progress window stays open only when the run converted;
// the channel is closed and its names removed in every outcome.
#pragma once

#include <QString>

#include "core/migration/convertchannel.h"

class CUiPort;
class QProcess;

class CConverterProtocol {
public:
    enum class EOutcome { Converted, Failed, Cancelled };

    struct SLimits {
        int startTimeoutMs = 30000;  // for the process to start
        int lockTimeoutMs = 10000;   // for the mutex
        int pollMs = 20;             // one round of watching the process when nothing happens
        int idlePumpMs = 100;        // the progress window is pumped at least this often
        int cancelGraceMs = 30000;   // after Cancel, the converter has this long to end
        int runTimeoutMs = 0;        // the whole run; 0 for no limit
    };

    static constexpr int kMaxMessageChars = 100;
    static constexpr int kPasswordAttempts = 3;

    explicit CConverterProtocol(CUiPort& ui) : m_ui(ui) {}
    CConverterProtocol(CUiPort& ui, const SLimits& limits) : m_ui(ui), m_limits(limits) {}

    // Runs `converter` on `oldPath`, the converted store going to `outputPath`. Converted
    // only when the converter ended by itself with exit code 0 and the user did not cancel.
    [[nodiscard]] EOutcome Run(const QString& converter, const QString& oldPath,
                               const QString& outputPath);

    // The converter's exit code, or -1 when it did not end by itself.
    int ExitCode() const { return m_exitCode; }

private:
    bool OnProgress();
    bool OnMessage();
    bool OnPasswordRequest();
    void Pump();
    bool Ended(QProcess& process) const;

    CUiPort& m_ui;
    SLimits m_limits;
    CConvertChannel m_channel;
    int m_percent = 0;
    bool m_cancelRequested = false;
    int m_exitCode = -1;
};
