// CFindDlg: the search dialog (dialog 160 "検索"), modeless, created once with the main
// window and shown and hidden.
//
// It holds the two search texts with their histories (the last 10 different texts, most
// recent first), how the second text combines (AND with must / must not contain, OR), the
// three distinction switches, AFTER_CLOSE, the direction, and the period with its four
// "past N years" buttons; and the result list of the list search (control 1216) with its
// count label. Before every search it checks the input (StrId::SearchTextRequired, the
// period's messages of CSearchPeriod), stopping with the focus on the faulty field; then
// writes the texts and options to the FIND settings and the period to its host.
// "検索(&F)" asks the host to find in direction DIR (hiding the dialog with AFTER_CLOSE);
// Shift+F3 finds upwards and hides it. "一覧検索(&L)" runs the store search with the
// progress window StrId::Searching, fills the list sorted (progress StrId::BuildingList),
// shows "%d件" and makes the dialog at least 700 pixels high (scaled); a double click on a
// row asks the host to open that entry and, when the texts and options are still those the
// list was made with, to show the match. The dialog's position is kept in
// FIND/WINPOS_X, FIND/WINPOS_Y.
//
// Contract on failure: an input error or an empty list leaves the dialog as it is after its
// message (StrId::TextNotFound for a list search without results); cancelling either
// progress window shows StrId::Cancelled and keeps what was found so far.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "core/resources/controlids.h"
#include "core/search/storesearch.h"

class CAppSettings;
class CDiaryContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the dialog needs of the search's owner.
class CFindHost {
public:
    virtual ~CFindHost() = default;
    // Finds the next (down) or previous match with the FIND settings and the period.
    virtual void FindNext(bool down) = 0;
    // Opens the entry of `hit`; with `showMatch` the match is shown as a store search shows it.
    virtual void ShowListHit(const SSearchHit& hit, bool showMatch) = 0;
    // The store search with its cache, shared by every search of the run.
    virtual CStoreSearch& StoreSearch() = 0;
    // The period of the next searches (empty keys: everything).
    virtual void SetPeriod(const QString& fromKey, const QString& toKey) = 0;
};

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::Find;
    static constexpr int kHistorySize = 10;
    static constexpr int kListMinHeight = 700;  // unscaled

    CFindDlg(CDiaryContext& context, CFindHost& host, QWidget* parent = nullptr);
    ~CFindDlg() override;

    // CmdId::Find: fills the first text with `selection` (or the last TEXT), the second
    // with the last TEXT2, places the dialog (centred on the main window when it has no
    // position yet, which is then remembered), shows it and focuses the first text.
    void Open(const QString& selection);

    // Checks the input as before every search; on success the settings hold the texts and
    // options, the host the period, and the histories the texts.
    bool CheckInput();
    // The options the controls show now (the period as typed, unchecked).
    SSearchOptions CurrentOptions() const;
    // "検索(&F)", "一覧検索(&L)" and Shift+F3 in the dialog.
    void OnFind();
    void OnListSearch();
    void FindUpAndHide();
    // A double click on row `row` of the result list.
    void OpenResult(int row);

    // The rows of the last list search, in the order shown.
    const std::vector<SSearchHit>& Results() const { return m_results; }
    QStringList History(bool second) const { return second ? m_history2 : m_history1; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Build();
    void LoadSettings();
    void UpdateStates();
    void RememberPosition();
    void FillPastYears(int days);
    static void AddHistory(QStringList& history, QComboBox* combo, const QString& text);

    CDiaryContext& m_context;
    CFindHost& m_host;
    QComboBox* m_text1 = nullptr;
    QComboBox* m_text2 = nullptr;
    QCheckBox* m_and = nullptr;
    QCheckBox* m_or = nullptr;
    QRadioButton* m_contain = nullptr;
    QRadioButton* m_notContain = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_width = nullptr;
    QCheckBox* m_kana = nullptr;
    QCheckBox* m_afterClose = nullptr;
    QCheckBox* m_overDay = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QCheckBox* m_range = nullptr;
    std::array<QLineEdit*, 6> m_period{};
    QPushButton* m_find = nullptr;
    QPushButton* m_list = nullptr;
    QTreeWidget* m_resultList = nullptr;
    QLabel* m_count = nullptr;
    QStringList m_history1;
    QStringList m_history2;
    std::vector<SSearchHit> m_results;
    std::optional<SSearchOptions> m_listOptions;  // what the list was made with
};
