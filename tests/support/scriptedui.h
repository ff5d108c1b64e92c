// A UI port for tests: records every message (number and formatted text) and answers
// questions and password prompts from scripts; an unscripted question answers No or
// Cancel, an unscripted password prompt cancels.
#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <vector>

#include "core/resources/stringtable.h"
#include "core/store/uiport.h"

class CScriptedUiPort : public CUiPort {
public:
    struct SRecord {
        int id = 0;
        QString text;
        EIcon icon = EIcon::Information;
    };

    std::vector<SRecord> messages;
    std::vector<int> questions;
    std::vector<int> okCancelQuestions;  // the questions of those asked with OK and Cancel
    std::deque<EAnswer> answers;
    std::deque<std::optional<QString>> passwords;
    std::vector<QString> expectedPasswords;  // what each password prompt was told to expect
    std::vector<int> progress;       // every percentage pumped
    int cancelAtPump = -1;           // the pump call (0-based) that asks to cancel
    int progressOpened = 0;
    int progressClosed = 0;

    void ShowMessage(int id, const QList<QVariant>& args, EIcon icon) override {
        messages.push_back({id, CStringTable::Format(id, args), icon});
    }
    void ShowSystemError(const QString& text) override { messages.push_back({0, text, EIcon::Error}); }
    EAnswer AskYesNo(int id, const QList<QVariant>&, bool) override { return Next(id, EAnswer::No); }
    EAnswer AskYesNoCancel(int id, const QList<QVariant>&) override { return Next(id, EAnswer::Cancel); }
    EAnswer AskOkCancel(int id, const QList<QVariant>&) override {
        okCancelQuestions.push_back(id);
        return Next(id, EAnswer::Cancel);
    }
    std::optional<QString> AskPassword(int id, const QString& expected) override {
        questions.push_back(id);
        expectedPasswords.push_back(expected);
        std::optional<QString> p;
        if (!passwords.empty()) {
            p.swap(passwords.front());
            passwords.pop_front();
        }
        return p;
    }
    void ProgressOpen(int) override { ++progressOpened; }
    bool ProgressPump(int percent) override {
        progress.push_back(percent);
        return cancelAtPump >= 0 && int(progress.size()) - 1 >= cancelAtPump;
    }
    void ProgressClose() override { ++progressClosed; }

    std::vector<int> MessageIds() const {
        std::vector<int> ids;
        for (const auto& m : messages) ids.push_back(m.id);
        return ids;
    }
    bool Shown(int id) const {
        for (const auto& m : messages)
            if (m.id == id) return true;
        return false;
    }
    void Clear() {
        messages.clear();
        questions.clear();
        okCancelQuestions.clear();
        expectedPasswords.clear();
    }

private:
    EAnswer Next(int id, EAnswer fallback) {
        questions.push_back(id);
        if (answers.empty()) return fallback;
        EAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};
