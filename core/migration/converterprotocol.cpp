#include "core/migration/converterprotocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>

#include "core/resources/stringids.h"
#include "core/store/codepage.h"
#include "core/store/uiport.h"

namespace {

// A converter's text is shown as it stands, but without control characters that a
// terminal or a message box would act on.
QString Printable(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || u == 0x7F) c = u' ';
    }
    return text;
}

// Equal texts, compared without an early exit.
bool SameText(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

void Wipe(QString& s) {
    s.fill(QChar(0));
    s.clear();
}

}  // namespace

bool CConverterProtocol::Ended(QProcess& process) const {
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

void CConverterProtocol::Pump() {
    if (m_ui.ProgressPump(m_percent) && !m_cancelRequested) {
        // The converter reads the Cancel event; the run goes on until it ends.
        m_cancelRequested = m_channel.Signal(CConvertChannel::EEvent::Cancel);
    }
}

bool CConverterProtocol::OnProgress() {
    if (!m_channel.Lock(m_limits.lockTimeoutMs)) return false;
    const std::int32_t counter = m_channel.Progress();
    m_channel.Unlock();
    m_percent = std::clamp(counter / 2, 0, 100);
    Pump();
    return true;
}

bool CConverterProtocol::OnMessage() {
    if (!m_channel.Lock(m_limits.lockTimeoutMs)) return false;
    const QString text = m_channel.MessageText(kMaxMessageChars);
    m_channel.Unlock();
    // The converter's own words: no string number exists for them.
    m_ui.ShowSystemError(Printable(text));
    return true;
}

bool CConverterProtocol::OnPasswordRequest() {
    if (!m_channel.Lock(m_limits.lockTimeoutMs)) return false;
    QByteArray bytes = m_channel.PasswordBytes();
    m_channel.Unlock();
    QString expected = CCodePage::FromAnsi(bytes);
    bytes.fill('\0');

    m_ui.ShowMessage(StrId::OldDataPassword, {}, CUiPort::EIcon::Information);
    std::int32_t answer = CConvertChannel::kPasswordCancelled;
    for (int attempt = 1; attempt <= kPasswordAttempts; ++attempt) {
        std::optional<QString> typed = m_ui.AskPassword(StrId::OldDataPassword, expected);
        if (!typed) break;
        const bool right = SameText(*typed, expected);
        Wipe(*typed);
        if (right) {
            answer = CConvertChannel::kPasswordAccepted;
            break;
        }
        m_ui.Warn(StrId::WrongPassword);
        if (attempt == kPasswordAttempts) answer = CConvertChannel::kPasswordRefused;
    }
    Wipe(expected);

    if (!m_channel.Lock(m_limits.lockTimeoutMs)) return false;
    m_channel.SetAnswer(answer);
    m_channel.Unlock();
    return m_channel.Signal(CConvertChannel::EEvent::PasswordAnswer);
}

CConverterProtocol::EOutcome CConverterProtocol::Run(const QString& converter,
                                                     const QString& oldPath,
                                                     const QString& outputPath) {
    m_percent = 0;
    m_cancelRequested = false;
    m_exitCode = -1;
    const QString scope = CConvertChannel::NewScope();
    if (!m_channel.Create(scope)) return EOutcome::Failed;
    m_ui.ProgressOpen(StrId::Migrating);

    QProcess process;
    process.setProgram(converter);
    // Two arguments handed over as they are: no shell ever sees them.
    process.setArguments({QDir::toNativeSeparators(oldPath), QDir::toNativeSeparators(outputPath)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CConvertChannel::kScopeVariable), scope);
    process.setProcessEnvironment(env);
    // Nobody reads the converter's streams, so they must not be pipes that can fill up.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();

    // Broken: the converter did not start, broke the protocol or ran out of time.
    bool broken = !process.waitForStarted(m_limits.startTimeoutMs);
    QElapsedTimer run;
    run.start();
    QElapsedTimer sincePump;
    sincePump.start();
    QElapsedTimer sinceCancel;
    using EEvent = CConvertChannel::EEvent;
    // Each round: the end of the process first, then Prog, Msg and Pass.
    while (!broken && !Ended(process)) {
        bool ok = true;
        if (m_channel.Wait(EEvent::Progress, 0)) {
            ok = OnProgress();
            sincePump.restart();
        } else if (m_channel.Wait(EEvent::Message, 0)) {
            ok = OnMessage();
        } else if (m_channel.Wait(EEvent::Password, 0)) {
            ok = OnPasswordRequest();
        } else {
            // Nothing to do: watch the process for a moment, and keep the window alive.
            if (process.waitForFinished(m_limits.pollMs)) break;
            if (sincePump.elapsed() >= m_limits.idlePumpMs) {
                Pump();
                sincePump.restart();
            }
        }
        if (m_cancelRequested && !sinceCancel.isValid()) sinceCancel.start();
        const bool overdue =
            (sinceCancel.isValid() && sinceCancel.elapsed() > m_limits.cancelGraceMs) ||
            (m_limits.runTimeoutMs > 0 && run.elapsed() > m_limits.runTimeoutMs);
        broken = !ok || overdue;
    }
    if (broken && process.state() != QProcess::NotRunning) {
        process.kill();
        (void)process.waitForFinished(m_limits.startTimeoutMs);
    }
    if (!broken) {
        // What the converter said just before it ended is still shown.
        if (m_channel.Wait(EEvent::Progress, 0)) (void)OnProgress();
        if (m_channel.Wait(EEvent::Message, 0)) (void)OnMessage();
    }
    m_channel.Close();

    const bool endedByItself = !broken && process.exitStatus() == QProcess::NormalExit;
    if (endedByItself) m_exitCode = process.exitCode();
    const EOutcome outcome = m_cancelRequested                  ? EOutcome::Cancelled
                             : endedByItself && m_exitCode == 0 ? EOutcome::Converted
                                                                : EOutcome::Failed;
    if (outcome != EOutcome::Converted) m_ui.ProgressClose();
    return outcome;
}
