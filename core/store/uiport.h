// The core's only way to reach the user.
//
// Core code (store, maintenance, import and export) never shows anything itself: it calls
// this port with string-table numbers and arguments. The Qt shell answers with message
// boxes and the progress window, the command-line tool on the terminal, and tests with a
// scripted fake that records every call. A port never throws; a port that cannot ask
// returns the safe answer (No, Cancel, no password).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class CUiPort {
public:
    enum class EIcon { Information, Warning, Error, Question };
    enum class EAnswer { Yes, No, Cancel, Ok };

    virtual ~CUiPort() = default;

    // Shows text `id` of the string table with its placeholders filled from `args`.
    virtual void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) = 0;
    // Shows an operating-system error text as it stands (no string number exists for it).
    virtual void ShowSystemError(const QString& text) = 0;

    virtual EAnswer AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) = 0;
    virtual EAnswer AskYesNoCancel(int id, const QList<QVariant>& args) = 0;
    // A question with the buttons OK and Cancel: answers Ok or Cancel.
    virtual EAnswer AskOkCancel(int id, const QList<QVariant>& args) = 0;

    // Asks for a password after text `promptId` told the user why; nothing when the user
    // cancelled. `expected` is the password the answer is compared with, for a prompt that
    // closes by itself once it has been typed (entry without Enter); the port compares nothing.
    virtual std::optional<QString> AskPassword(int promptId, const QString& expected) = 0;

    // Progress of a long operation: open with a title text, pump with 0..100, close.
    // ProgressPump returns true when the user asked to cancel.
    virtual void ProgressOpen(int titleId) = 0;
    virtual bool ProgressPump(int percent) = 0;
    virtual void ProgressClose() = 0;

    // Shorthands for the common warning.
    void Warn(int id, const QList<QVariant>& args = {}) { ShowMessage(id, args, EIcon::Warning); }
};

// A port that shows nothing and answers No / Cancel: for core code run without a user.
class CSilentUiPort : public CUiPort {
public:
    void ShowMessage(int, const QList<QVariant>&, EIcon) override {}
    void ShowSystemError(const QString&) override {}
    EAnswer AskYesNo(int, const QList<QVariant>&, bool) override { return EAnswer::No; }
    EAnswer AskYesNoCancel(int, const QList<QVariant>&) override { return EAnswer::Cancel; }
    EAnswer AskOkCancel(int, const QList<QVariant>&) override { return EAnswer::Cancel; }
    std::optional<QString> AskPassword(int, const QString&) override { return std::nullopt; }
    void ProgressOpen(int) override {}
    bool ProgressPump(int) override { return false; }
    void ProgressClose() override {}
};
