/*
 * Builds the attachment manager and keeps its totals in step with the list. CollectRows reads each
 * attachment record's header from the store into SFileManageRow values while pumping the progress
 * window. LoadRows hands those rows to the list; it has to be called after construction, because
 * the constructor leaves the list empty. Selection changes recompute the totals, the delete button
 * removes the selected attachments from the store and then from the list, and a double click
 * passes the row to actions.open.
 */
#include "shell/dialogs/filemanagedlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "core/resources/stringids.h"
#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/store/storeformat.h"
#include "core/store/uiport.h"
#include "shell/common/dialogcontrols.h"

CFileManageDlg::CFileManageDlg(CDiaryStore& store, CUiPort& ui, bool readOnly, SAttachmentActions actions,
                               QWidget* parent)
    : QDialog(parent), m_store(store), m_ui(ui), m_readOnly(readOnly), m_actions(std::move(actions)) {
    const auto caption = [](int id) { return ControlCaption(kDialogId, id); };
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);

    m_list = new CFileManagListCtl(this);
    SetControlId(m_list, kListId);
    // The list calls extract itself when a drag starts, so drags do not go through the dialog.
    m_list->extract = m_actions.extract;
    m_list->setMinimumSize(560, 300);
    layout->addWidget(m_list, 1);

    auto* totals = new QGridLayout;
    const auto addTotal = [&](int row, int labelId, int valueId) {
        auto* label = new QLabel(caption(labelId), this);
        SetControlId(label, labelId);
        auto* value = new QLabel(this);
        SetControlId(value, valueId);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Wide enough for a 13-digit size with the commas that SizeText inserts.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000,000")));
        totals->addWidget(label, row, 0);
        totals->addWidget(value, row, 1);
        return value;
    };
    m_originalSize = addTotal(0, CtrlId::AttachmentManager::OriginalSizeLabel, kOriginalSizeId);
    m_storedSize = addTotal(1, CtrlId::AttachmentManager::StoredSizeLabel, kStoredSizeId);
    m_saving = addTotal(2, CtrlId::AttachmentManager::SavingLabel, kSavingId);
    totals->setColumnStretch(2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addLayout(totals, 1);
    auto* buttons = new QVBoxLayout;
    m_delete = new QPushButton(caption(kDeleteId), this);
    SetControlId(m_delete, kDeleteId);
    // DeleteSelected also checks m_readOnly, because it is public and can be called without the
    // button.
    m_delete->setEnabled(!m_readOnly);
    auto* close = new QPushButton(caption(kCloseId), this);
    SetControlId(close, kCloseId);
    close->setDefault(true);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(m_delete, &QPushButton::clicked, this, &CFileManageDlg::DeleteSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CFileManageDlg::UpdateTotals);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CFileManageDlg::OnDoubleClick);
    resize(720, 480);
    // Until LoadRows runs the list is empty, so the totals show 0, 0 and "0.0".
    UpdateTotals();
}

CFileManageDlg::~CFileManageDlg() = default;

std::optional<std::vector<SFileManageRow>> CFileManageDlg::CollectRows(const CDiaryStore& store, CUiPort& ui) {
    const CRecordIndex::Map& records = store.Index().Records();
    std::size_t total = 0;
    // This first pass counts the attachment records, both to reserve rows and to serve as the
    // percentage denominator.
    for (const auto& [pos, e] : records)
        if (e.kind == StoreFormat::kAttachment) ++total;

    std::vector<SFileManageRow> rows;
    rows.reserve(total);
    ui.ProgressOpen(StrId::ReadingAttachmentInfo);
    // Starting at -1 makes the first attachment always pump at 0%.
    int shownPercent = -1;
    QByteArray fixed;
    for (const auto& [pos, e] : records) {
        if (e.kind != StoreFormat::kAttachment) continue;
        // The progress window repaints and answers its cancel button when the figure moves.
        const int percent = int(rows.size() * 100 / total);
        if (percent != shownPercent) {
            shownPercent = percent;
            if (ui.ProgressPump(percent)) {
                ui.ProgressClose();
                ui.ShowMessage(StrId::Cancelled, {}, CUiPort::EIcon::Information);
                return std::nullopt;
            }
        }
        // The header block and the four name blocks; the data is never read.
        CAttachmentHeader h;
        // Reads no more blocks than the record holds. A failed read or decode drops the record and
        // lowers total, so the remaining percentages count only readable records.
        if (!store.ReadBlocks(pos, std::min<std::uint64_t>(CAttachmentHeader::kFixedBlocks, e.length), fixed) ||
            !CAttachmentHeader::Decode(fixed, h)) {
            --total;
            continue;
        }
        // storedSize falls back to size for uncompressed attachments, so such rows add the same
        // amount to both totals.
        rows.push_back({h.key, h.number, h.name, h.size, h.compressed ? h.storedSize : h.size, h.compressed});
    }
    // Reports 100% before closing, since the loop's last figure is always below 100.
    ui.ProgressPump(100);
    ui.ProgressClose();
    return rows;
}

bool CFileManageDlg::LoadRows() {
    auto rows = CollectRows(m_store, m_ui);
    if (!rows) return false;
    m_list->SetRows(*rows);
    UpdateTotals();
    return true;
}

QString CFileManageDlg::SavingText(std::uint64_t original, std::uint64_t stored) {
    // No bytes at all yields "0.0" without dividing by zero.
    if (original == 0) return QStringLiteral("0.0");
    // Example: original 1000 and stored 600 give c = 400, written "40.0". Stored 1234 gives c =
    // -234, written "-23.4"; the sign is printed separately because c/10 alone would lose it for
    // values from -9 to -1.
    const int c = 1000 - int(float(stored) * 1000.0f / float(original));
    return QString::asprintf("%s%d.%1d", c < 0 ? "-" : "", std::abs(c) / 10, std::abs(c) % 10);
}

void CFileManageDlg::UpdateTotals() {
    std::vector<SFileManageRow> rows = m_list->SelectedRows();
    // With nothing selected, the totals cover every row.
    if (rows.empty()) rows = m_list->Rows();
    std::uint64_t original = 0, stored = 0;
    for (const SFileManageRow& row : rows) {
        original += row.size;
        stored += row.storedSize;
    }
    m_originalSize->setText(CFileManagListCtl::SizeText(original));
    m_storedSize->setText(CFileManagListCtl::SizeText(stored));
    m_saving->setText(SavingText(original, stored));
}

void CFileManageDlg::DeleteSelected() {
    if (m_readOnly) return;
    const std::vector<SFileManageRow> rows = m_list->SelectedRows();
    if (rows.empty()) {
        m_ui.ShowMessage(StrId::SelectToDelete, {}, CUiPort::EIcon::Information);
        return;
    }
    if (m_ui.AskYesNo(StrId::AskDeleteSelectedFiles, {}, false) != CUiPort::EAnswer::Yes) return;
    for (const SFileManageRow& row : rows) {
        // An attachment the store refuses to delete keeps its row, and m_deleted is set only when
        // at least one attachment was removed.
        if (!m_store.DeleteAttachment(row.key, row.number)) continue;
        m_list->RemoveRow(row.key, row.number);
        m_deleted = true;
    }
    UpdateTotals();
}

void CFileManageDlg::OnDoubleClick(QTreeWidgetItem* item) {
    // A null item or a missing open action does nothing.
    if (!item || !m_actions.open) return;
    const SFileManageRow row = CFileManagListCtl::RowOf(*item);
    m_actions.open(row.key, row.number);
}
