// CFileManageDlg: the attachment manager (dialog 135 "添付ファイルの管理"): every attachment
// of the store with its sizes, the totals of the selection, and deleting attachments.
//
// CollectRows walks the store's record index and reads only the header and name blocks of
// each attachment record (never its data), in file order, with the progress window titled
// StrId::ReadingAttachmentInfo; a cancel ends the walk with StrId::Cancelled and the dialog is
// not shown. Under the list (CFileManagListCtl) are the totals of the selected rows, or of all
// rows when none is selected: uncompressed size (1066), stored size (1067) and the saving in
// percent with one decimal (1068). Button 5 deletes the selected attachments after
// StrId::AskDeleteSelectedFiles (nothing selected: StrId::SelectToDelete); it is disabled in a
// read-only store. A double click opens the attachment through `actions.open`; a drag out of
// the list writes the rows out through `actions.extract`. Button 2 closes the dialog as OK.
// DeletedAny() then tells the caller that the store should be compacted.
//
// Contract on failure: an attachment the store could not delete stays listed; the store has
// shown its message. An attachment record whose header cannot be read is left out.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/resources/controlids.h"
#include "shell/dialogs/filemanaglistctl.h"

class CDiaryStore;
class CUiPort;
class QLabel;
class QPushButton;

// What the manager hands to the rest of the program for one attachment.
struct SAttachmentActions {
    // Opens the attachment as the attachment pane does.
    std::function<void(const CDateKey& key, std::uint32_t number)> open;
    // Writes the attachment out as a file for a drag; its path, empty when it could not be.
    std::function<QString(const CDateKey& key, std::uint32_t number)> extract;
};

class CFileManageDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::AttachmentManager;
    static constexpr int kListId = CtrlId::AttachmentManager::FileList;
    static constexpr int kDeleteId = CtrlId::AttachmentManager::DeleteSelected;
    static constexpr int kCloseId = CtrlId::AttachmentManager::Close;
    static constexpr int kOriginalSizeId = CtrlId::AttachmentManager::OriginalSize;
    static constexpr int kStoredSizeId = CtrlId::AttachmentManager::StoredSize;
    static constexpr int kSavingId = CtrlId::AttachmentManager::Saving;

    CFileManageDlg(CDiaryStore& store, CUiPort& ui, bool readOnly, SAttachmentActions actions,
                   QWidget* parent = nullptr);
    ~CFileManageDlg() override;

    // Every attachment of the store in file order, read with the progress window; nothing
    // when the user cancelled (StrId::Cancelled shown).
    static std::optional<std::vector<SFileManageRow>> CollectRows(const CDiaryStore& store, CUiPort& ui);
    // Fills the list from the store; false when the user cancelled.
    [[nodiscard]] bool LoadRows();

    CFileManagListCtl* List() const { return m_list; }
    // Whether an attachment was deleted while the dialog was open.
    bool DeletedAny() const { return m_deleted; }

    // 1068: the saving of `stored` against `original` bytes in percent with one decimal:
    // c = 1000 - trunc(stored * 1000 / original) in single precision, written "c/10.c%10";
    // a negative saving is written with its sign in front, no bytes at all as "0.0".
    static QString SavingText(std::uint64_t original, std::uint64_t stored);

    // Button 5.
    void DeleteSelected();

private:
    void UpdateTotals();
    void OnDoubleClick(QTreeWidgetItem* item);

    CDiaryStore& m_store;
    CUiPort& m_ui;
    bool m_readOnly = false;
    SAttachmentActions m_actions;
    CFileManagListCtl* m_list = nullptr;
    QLabel* m_originalSize = nullptr;
    QLabel* m_storedSize = nullptr;
    QLabel* m_saving = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_deleted = false;
};
