/*
 * Implements the run's port. It passes progress on to the wrapped port only while it has a window
 * open, closes that window before every interaction, and records each interaction's id in m_shown,
 * which Mark and ShownSince read to learn what the store reported after a given point.
 */
#include "core/maintenance/exportimportport.h"

#include <algorithm>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"

CExportImportPort::CExportImportPort(CDiaryStore& store, int progressTitleId)
    : CUiPortWrapper(store.Ui()), m_loan(store, *this), m_title(progressTitleId) {}

// The loan, a member, gives the store its previous port back after this.
CExportImportPort::~CExportImportPort() { ProgressClose(); }

void CExportImportPort::BeforeInteraction(int id) {
    ProgressClose();
    m_shown.push_back(id);
}

void CExportImportPort::ProgressOpen(int titleId) {
    // A run inside this one brings no window of its own: this run's window serves both.
    if (m_open || titleId == 0) return;
    Inner().ProgressOpen(titleId);
    m_open = true;
}

bool CExportImportPort::ProgressPump(int percent) {
    if (!m_open) return false;
    return Inner().ProgressPump(percent);
}

void CExportImportPort::ProgressClose() {
    if (!m_open) return;
    m_open = false;
    Inner().ProgressClose();
}

bool CExportImportPort::Step(std::uint64_t done, std::uint64_t total) {
    // A run without a title never shows progress, so Step never reports a cancel for it.
    if (m_title == 0) return false;
    ProgressOpen(m_title);
    // Example: done 3 of total 8 gives 3*100/8 = 37. A total of 0 counts as finished, which also
    // avoids dividing by zero.
    const std::uint64_t percent =
        total == 0 ? 100 : std::min<std::uint64_t>(100, done * 100 / total);
    return ProgressPump(int(percent));
}

void CExportImportPort::ReportCancelled() {
    ShowMessage(StrId::Cancelled, {}, EIcon::Information);
}

bool CExportImportPort::StepOrCancel(std::uint64_t done, std::uint64_t total,
                                     EExportImportResult& result) {
    if (!Step(done, total)) return true;
    ReportCancelled();
    result = EExportImportResult::Cancelled;
    return false;
}

// Only ids recorded at index mark or later count, so a mark taken just before a store call
// isolates the messages that call caused.
bool CExportImportPort::ShownSince(std::size_t mark, std::initializer_list<int> ids) const {
    for (std::size_t i = mark; i < m_shown.size(); ++i)
        if (std::find(ids.begin(), ids.end(), m_shown[i]) != ids.end()) return true;
    return false;
}
