// CExportImportPort: the UI port of one export or import run, and the results of both.
//
// It stands between the export and import engines (and the store they drive) and the port
// of whoever started them. While it lives the store reports through it; on destruction it
// closes its progress window and gives the store its previous port back. It opens the
// progress window with its title when the work begins, closes it before any message, question
// or password prompt passes (a message box never sits under the progress window) and opens
// it again at the next step. It remembers the number of every message that passed, so that
// an engine can tell from the store's own message why a store call failed (a full disk, the
// size limit). Runs nest: a port made inside another one passes everything on to it.
//
// Contract on failure: nothing here fails; the port adds no message of its own except 217
// when a run is cancelled (ReportCancelled).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/store/uiloan.h"
#include "core/store/uiportwrapper.h"

class CDiaryStore;

// The outcome of ExportDiary and ImportDiary.
enum class EExportImportResult { Done, Failed, Cancelled };

// The outcome of the export and import commands: the engine's, or why it never ran.
enum class EExportImportCommand {
    Done,
    Failed,
    Cancelled,
    NothingToDo,  // nothing in the range or the folder (StrId::ExportNothing or StrId::ImportNothing)
    Declined,     // No to the question before the start (StrId::AskExport or StrId::AskImport)
};

class CExportImportPort : public CUiPortWrapper {
public:
    // Puts itself between `store` and the store's port. `progressTitleId` is the text of
    // the progress window; 0 for a run without one.
    CExportImportPort(CDiaryStore& store, int progressTitleId);
    ~CExportImportPort() override;
    CExportImportPort(const CExportImportPort&) = delete;
    CExportImportPort& operator=(const CExportImportPort&) = delete;

    void ProgressOpen(int titleId) override;
    bool ProgressPump(int percent) override;
    void ProgressClose() override;

    // Opens the progress window at the start of the work.
    void Begin() { ProgressOpen(m_title); }
    // Progress after `done` of `total` items (opening the window when it is closed); true
    // when the user asked to cancel.
    [[nodiscard]] bool Step(std::uint64_t done, std::uint64_t total);
    // Closes the progress window and shows 217 "処理を中止しました。".
    void ReportCancelled();
    // Step, and when the user asked to cancel, ReportCancelled and `result` set to
    // Cancelled; false then, so that the run stops.
    [[nodiscard]] bool StepOrCancel(std::uint64_t done, std::uint64_t total,
                                    EExportImportResult& result);

    // A mark in the list of messages that passed, and whether one of `ids` passed since.
    std::size_t Mark() const { return m_shown.size(); }
    bool ShownSince(std::size_t mark, std::initializer_list<int> ids) const;

protected:
    // Closes the progress window and remembers `id`.
    void BeforeInteraction(int id) override;

private:
    CUiLoan m_loan;
    int m_title = 0;
    bool m_open = false;
    std::vector<int> m_shown;
};
