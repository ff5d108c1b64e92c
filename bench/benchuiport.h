// The user a benchmark plays: every message on standard error, every question answered the
// same way, no password, progress pumps counted and never cancelled.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>

#include "core/store/uiport.h"

class CBenchUiPort : public CUiPort {
public:
    explicit CBenchUiPort(EAnswer answer = EAnswer::Yes) : m_answer(answer) {}

    void ShowMessage(int id, const QList<QVariant>&, EIcon) override { std::fprintf(stderr, "message %d\n", id); }
    void ShowSystemError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    EAnswer AskYesNo(int, const QList<QVariant>&, bool) override { return m_answer; }
    EAnswer AskYesNoCancel(int, const QList<QVariant>&) override { return m_answer; }
    EAnswer AskOkCancel(int, const QList<QVariant>&) override {
        return m_answer == EAnswer::Yes ? EAnswer::Ok : EAnswer::Cancel;
    }
    std::optional<QString> AskPassword(int, const QString&) override { return std::nullopt; }
    void ProgressOpen(int) override {}
    bool ProgressPump(int) override {
        ++pumps;
        return false;
    }
    void ProgressClose() override {}

    std::uint64_t pumps = 0;

private:
    EAnswer m_answer;
};
