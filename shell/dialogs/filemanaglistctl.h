// CFileManagListCtl: the attachment manager's list of every attachment of the store.
//
// One row per attachment record with its file name, its date ("%04d年%02d月%02d日",
// "%04d年%02d月" or "%04d年" for a day, month note or year note), its uncompressed and stored
// sizes (in bytes with a comma every three digits, right-aligned) and its attachment number;
// full-row, extended selection. A click on a column header sorts by that column, ascending,
// and a second click on the same header reverses the order; the header shows the arrow of
// the current column. Size and number columns compare as numbers, name and date as text.
// Rows dragged out are offered as files: `extract` writes each one out first.
//
// Contract on failure: a row whose attachment cannot be written out is left out of a drag;
// nothing is dragged when none could be.
#pragma once

#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/store/datekey.h"

// One attachment as the manager lists it.
struct SFileManageRow {
    CDateKey key;
    std::uint32_t number = 0;
    QString name;
    std::uint64_t size = 0;        // uncompressed size
    std::uint64_t storedSize = 0;  // the stored size when compressed, else the size
    bool compressed = false;
    friend bool operator==(const SFileManageRow&, const SFileManageRow&) = default;
};

class CFileManagListCtl : public QTreeWidget {
    Q_OBJECT
public:
    enum EColumn { kName, kDate, kOriginalSize, kStoredSize, kOrder, kColumnCount };

    explicit CFileManagListCtl(QWidget* parent = nullptr);
    ~CFileManagListCtl() override;

    // Replaces the rows, in the given order, unsorted.
    void SetRows(const std::vector<SFileManageRow>& rows);
    // The rows in the order shown; the selected ones in the order shown.
    std::vector<SFileManageRow> Rows() const;
    std::vector<SFileManageRow> SelectedRows() const;
    // The row an item shows.
    static const SFileManageRow& RowOf(const QTreeWidgetItem& item);
    // Removes the row of that attachment.
    void RemoveRow(const CDateKey& key, std::uint32_t number);

    // A header click: ascending by `column`, reversed when it already is the sort column.
    void SortByColumn(int column);
    // The sort column (-1 before the first sort) and order.
    int CurrentSortColumn() const { return m_sortColumn; }
    Qt::SortOrder CurrentSortOrder() const { return m_sortOrder; }

    // Texts of the cells.
    static QString DateText(const CDateKey& key);
    static QString SizeText(std::uint64_t bytes);

    // Writes an attachment out as a file for a drag; its path, or empty when it could not be.
    std::function<QString(const CDateKey& key, std::uint32_t number)> extract;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
