#include "core/maintenance/exportimportport.h"

#include <algorithm>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"

CExportImportPort::CExportImportPort(CDiaryStore& store, int progressTitleId)
    : m_store(store), m_outer(store.Ui()), m_title(progressTitleId) {
    m_store.SetUiPort(this);
}

CExportImportPort::~CExportImportPort() {
    ProgressClose();
    m_store.SetUiPort(&m_outer);
}

void CExportImportPort::BeforeMessage(int id) {
    ProgressClose();
    m_shown.push_back(id);
}

void CExportImportPort::ShowMessage(int id, const QList<QVariant>& args, EIcon icon) {
    BeforeMessage(id);
    m_outer.ShowMessage(id, args, icon);
}

void CExportImportPort::ShowSystemError(const QString& text) {
    BeforeMessage(0);
    m_outer.ShowSystemError(text);
}

CUiPort::EAnswer CExportImportPort::AskYesNo(int id, const QList<QVariant>& args, bool defaultNo) {
    BeforeMessage(id);
    return m_outer.AskYesNo(id, args, defaultNo);
}

CUiPort::EAnswer CExportImportPort::AskYesNoCancel(int id, const QList<QVariant>& args) {
    BeforeMessage(id);
    return m_outer.AskYesNoCancel(id, args);
}

std::optional<QString> CExportImportPort::AskPassword(int promptId) {
    BeforeMessage(promptId);
    return m_outer.AskPassword(promptId);
}

void CExportImportPort::ProgressOpen(int titleId) {
    // A run inside this one brings no window of its own: this run's window serves both.
    if (m_open || titleId == 0) return;
    m_outer.ProgressOpen(titleId);
    m_open = true;
}

bool CExportImportPort::ProgressPump(int percent) {
    if (!m_open) return false;
    return m_outer.ProgressPump(percent);
}

void CExportImportPort::ProgressClose() {
    if (!m_open) return;
    m_open = false;
    m_outer.ProgressClose();
}

bool CExportImportPort::Step(std::uint64_t done, std::uint64_t total) {
    if (m_title == 0) return false;
    ProgressOpen(m_title);
    const std::uint64_t percent =
        total == 0 ? 100 : std::min<std::uint64_t>(100, done * 100 / total);
    return ProgressPump(int(percent));
}

void CExportImportPort::ReportCancelled() {
    ShowMessage(StrId::Cancelled, {}, EIcon::Information);
}

bool CExportImportPort::ShownSince(std::size_t mark, std::initializer_list<int> ids) const {
    for (std::size_t i = mark; i < m_shown.size(); ++i)
        if (std::find(ids.begin(), ids.end(), m_shown[i]) != ids.end()) return true;
    return false;
}
