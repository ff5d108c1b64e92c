/*
 * Shows attachment rows in a QTreeWidget whose items are CRowItem, each holding its SFileManageRow
 * so the row can be read back from any item. SetRows builds the items in the given order. Sorting
 * happens only when a header click calls SortByColumn, and CRowItem::operator< then compares by
 * the current sort column. Rows, SelectedRows and RemoveRow walk the top-level items in display
 * order, and startDrag turns the selection into files through extract before starting a copy drag.
 */
#include "shell/dialogs/filemanaglistctl.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "shell/common/attachmentclipboard.h"

namespace {

// An item that keeps its row and compares by the list's sort column.
class CRowItem : public QTreeWidgetItem {
public:
    explicit CRowItem(const SFileManageRow& row) : m_row(row) {
        setText(CFileManagListCtl::kName, row.name);
        setText(CFileManagListCtl::kDate, CFileManagListCtl::DateText(row.key));
        setText(CFileManagListCtl::kOriginalSize, CFileManagListCtl::SizeText(row.size));
        setText(CFileManagListCtl::kStoredSize, CFileManagListCtl::SizeText(row.storedSize));
        setText(CFileManagListCtl::kOrder, QString::number(row.number));
        // The size and number columns are right-aligned, matching the header alignment set in the
        // constructor.
        for (int c : {CFileManagListCtl::kOriginalSize, CFileManagListCtl::kStoredSize, CFileManagListCtl::kOrder})
            setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }

    const SFileManageRow& Row() const { return m_row; }

    // Every item this list creates is a CRowItem, so the cast of other holds for items added by
    // SetRows.
    bool operator<(const QTreeWidgetItem& other) const override {
        const SFileManageRow& a = m_row;
        const SFileManageRow& b = static_cast<const CRowItem&>(other).m_row;
        // An item not yet in a tree falls back to comparing by name.
        switch (treeWidget() ? treeWidget()->sortColumn() : CFileManagListCtl::kName) {
        case CFileManagListCtl::kOriginalSize: return a.size < b.size;
        case CFileManagListCtl::kStoredSize: return a.storedSize < b.storedSize;
        case CFileManagListCtl::kOrder: return a.number < b.number;
        case CFileManagListCtl::kDate:
            // Dates compare as their formatted text, in the locale's order.
            return QString::localeAwareCompare(CFileManagListCtl::DateText(a.key), CFileManagListCtl::DateText(b.key)) < 0;
        default: return QString::localeAwareCompare(a.name, b.name) < 0;
        }
    }

private:
    SFileManageRow m_row;
};

}  // namespace

CFileManagListCtl::CFileManagListCtl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(kColumnCount);
    setHeaderLabels({CStringTable::Text(StrId::ColumnFileName), CStringTable::Text(StrId::ColumnDate),
                     CStringTable::Text(StrId::ColumnOriginalSize), CStringTable::Text(StrId::ColumnStoredSize),
                     CStringTable::Text(StrId::ColumnAttachOrder)});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Built-in sorting is off so that SetRows keeps the given order; sorting runs only through
    // SortByColumn.
    setSortingEnabled(false);
    QHeaderView* h = header();
    // Clickable sections make header clicks emit sectionClicked, which drives SortByColumn.
    h->setSectionsClickable(true);
    h->setSectionsMovable(false);
    h->setSortIndicatorShown(false);
    for (int c : {kOriginalSize, kStoredSize, kOrder}) headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    connect(h, &QHeaderView::sectionClicked, this, &CFileManagListCtl::SortByColumn);
}

CFileManagListCtl::~CFileManagListCtl() = default;

QString CFileManagListCtl::DateText(const CDateKey& key) {
    switch (key.kind()) {
    // Year and month notes return early; the day kind and any other value fall through to the full
    // date.
    case CDateKey::EKind::Year: return QString::asprintf("%04d年", int(key.year()));
    case CDateKey::EKind::Month: return QString::asprintf("%04d年%02d月", int(key.year()), int(key.month()));
    case CDateKey::EKind::Day: break;
    }
    return QString::asprintf("%04d年%02d月%02d日", int(key.year()), int(key.month()), int(key.day()));
}

QString CFileManagListCtl::SizeText(std::uint64_t bytes) {
    QString digits = QString::number(bytes);
    // Commas go in from the right, every three digits: for 1234567 one lands at 4 and another at
    // 1, giving "1,234,567"; 999 starts at 0 and gets none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

void CFileManagListCtl::SetRows(const std::vector<SFileManageRow>& rows) {
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const SFileManageRow& row : rows) items.append(new CRowItem(row));
    addTopLevelItems(items);
    // New rows are unsorted, so the next header click starts ascending whichever column was sorted
    // before.
    m_sortColumn = -1;
    header()->setSortIndicatorShown(false);
    for (int c = 0; c < kColumnCount; ++c) resizeColumnToContents(c);
}

const SFileManageRow& CFileManagListCtl::RowOf(const QTreeWidgetItem& item) {
    // Precondition: the item was created by this list, that is, it is a CRowItem.
    return static_cast<const CRowItem&>(item).Row();
}

std::vector<SFileManageRow> CFileManagListCtl::Rows() const {
    std::vector<SFileManageRow> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) rows.push_back(RowOf(*topLevelItem(i)));
    return rows;
}

std::vector<SFileManageRow> CFileManagListCtl::SelectedRows() const {
    std::vector<SFileManageRow> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) rows.push_back(RowOf(*topLevelItem(i)));
    return rows;
}

void CFileManagListCtl::RemoveRow(const CDateKey& key, std::uint32_t number) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const SFileManageRow& row = RowOf(*topLevelItem(i));
        // Only the first matching row is removed; a key and number that are not listed change
        // nothing.
        if (row.key == key && row.number == number) {
            // takeTopLevelItem detaches the item from the tree, which then no longer owns it, so
            // it is deleted here.
            delete takeTopLevelItem(i);
            return;
        }
    }
}

void CFileManagListCtl::SortByColumn(int column) {
    if (column < 0 || column >= kColumnCount) return;
    // The same column while ascending flips to descending; every other case goes ascending, so
    // clicks on column 2, 2 and 2 give ascending, descending, ascending.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    sortItems(column, m_sortOrder);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, m_sortOrder);
    // Keeps the current item visible after the rows move.
    if (QTreeWidgetItem* current = currentItem()) scrollToItem(current);
}

void CFileManagListCtl::startDrag(Qt::DropActions) {
    if (!extract) return;
    QStringList files;
    // Every selected row is written out before the drag starts, and rows whose extract returns
    // empty are skipped.
    for (const SFileManageRow& row : SelectedRows()) {
        const QString path = extract(row.key, row.number);
        if (!path.isEmpty()) files.append(path);
    }
    if (files.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(CAttachmentClipboard::MakeData(files, std::nullopt));
    // Offers only a copy action, which is also the default.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
