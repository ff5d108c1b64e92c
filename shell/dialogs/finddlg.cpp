/*
 * Builds the modeless search dialog, fills it from the FIND settings and turns its buttons into
 * calls on a CFindHost. Every search path (the find button, Shift+F3 and the list search) first
 * runs CheckInput. CheckInput validates the texts and the period, and only then writes the
 * settings, the host's period and the histories; a failed check returns early and leaves the
 * dialog as it was. The list search keeps m_results in the same order as the tree's rows, so the
 * row index of a double click indexes m_results directly. The window position is written to the
 * settings on hide, on close and after each hiding search, and Open reads it back.
 */
#include "shell/dialogs/finddlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/resources/stringids.h"
#include "core/search/searchperiod.h"
#include "core/settings/appsettings.h"
#include "core/store/uiport.h"
#include "shell/common/diarycontext.h"
#include "shell/common/dialogcontrols.h"

namespace {

// Control ids of the six period edits: from-year, from-month and from-day, then to-year, to-month
// and to-day. m_period uses the same index order, and CheckInput uses a period result's field
// number as an index into it.
constexpr int kPeriodIds[6] = {CtrlId::Find::FromYear, CtrlId::Find::FromMonth, CtrlId::Find::FromDay,
                               CtrlId::Find::ToYear,   CtrlId::Find::ToMonth,   CtrlId::Find::ToDay};

// Gives a newly created widget its control id and returns the same pointer, so a widget can be
// created, named and stored in one expression.
template <class T>
T* Named(T* w, int id) {
    SetControlId(w, id);
    return w;
}

// Creates a check box whose caption comes from this dialog's caption for the control id, and names
// it with the same id; Radio and Button below do the same for their widget types.
QCheckBox* Check(int id, QWidget* parent) {
    return Named(new QCheckBox(ControlCaption(CFindDlg::kDialogId, id), parent), id);
}
QRadioButton* Radio(int id, QWidget* parent) {
    return Named(new QRadioButton(ControlCaption(CFindDlg::kDialogId, id), parent), id);
}
QPushButton* Button(int id, QWidget* parent) {
    return Named(new QPushButton(ControlCaption(CFindDlg::kDialogId, id), parent), id);
}

}  // namespace

// Build must run before LoadSettings, because LoadSettings sets the check states of the widgets
// that Build creates.
CFindDlg::CFindDlg(CDiaryContext& context, CFindHost& host, QWidget* parent)
    : QDialog(parent), m_context(context), m_host(host) {
    // The dialog is modeless, so the main window stays usable; Open shows it and searches hide it,
    // but nothing ends it.
    setModal(false);
    SetControlId(this, kDialogId);
    setWindowTitle(DialogCaption(kDialogId));
    Build();
    LoadSettings();
}

CFindDlg::~CFindDlg() = default;

void CFindDlg::Build() {
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);

    // Row 0 of the grid holds the first text, AND, OR and the find button; row 1 holds the second
    // text, the two contain radios and the list button.
    m_text1 = Named(new QComboBox(this), CtrlId::Find::SearchText);
    m_text2 = Named(new QComboBox(this), CtrlId::Find::SearchText2);
    for (QComboBox* c : {m_text1, m_text2}) {
        c->setEditable(true);
        // With NoInsert, only AddHistory fills the drop-down lists. It rebuilds each list from
        // m_history1 or m_history2 after each accepted search, with at most kHistorySize entries.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMaxCount(kHistorySize);
        c->setMinimumWidth(220);
    }
    m_and = Check(CtrlId::Find::And, this);
    m_or = Check(CtrlId::Find::Or, this);
    m_contain = Radio(CtrlId::Find::Contain, this);
    m_notContain = Radio(CtrlId::Find::NotContain, this);
    grid->addWidget(m_text1, 0, 0);
    grid->addWidget(m_and, 0, 1);
    grid->addWidget(m_or, 0, 2);
    grid->addWidget(m_text2, 1, 0);
    grid->addWidget(m_contain, 1, 1);
    grid->addWidget(m_notContain, 1, 2);

    m_find = Button(CtrlId::Ok, this);
    m_find->setDefault(true);
    m_list = Button(CtrlId::Find::ListSearch, this);
    grid->addWidget(m_find, 0, 3);
    grid->addWidget(m_list, 1, 3);

    auto* options = new QGridLayout;
    top->addLayout(options);
    m_case = Check(CtrlId::Find::MatchCase, this);
    m_width = Check(CtrlId::Find::MatchWidth, this);
    m_kana = Check(CtrlId::Find::MatchKana, this);
    m_afterClose = Check(CtrlId::Find::CloseAfterSearch, this);
    // The box is hidden, yet LoadSettings still loads it and CheckInput still saves it, so its
    // setting keeps its stored value across runs.
    m_overDay = Check(CtrlId::Find::OverDay, this);
    m_overDay->setVisible(false);
    m_up = Radio(CtrlId::Find::Up, this);
    m_down = Radio(CtrlId::Find::Down, this);
    options->addWidget(m_case, 0, 0);
    options->addWidget(m_width, 1, 0);
    options->addWidget(m_kana, 2, 0);
    options->addWidget(m_afterClose, 3, 0);
    auto* direction = new QHBoxLayout;
    direction->addWidget(m_up);
    direction->addWidget(m_down);
    direction->addStretch();
    options->addLayout(direction, 0, 1);
    // The direction radios and the combination radios are separate groups.
    auto* dirGroup = new QButtonGroup(this);
    // All four radios share this parent, so without explicit groups Qt's auto-exclusivity would
    // make them one exclusive set.
    dirGroup->addButton(m_up);
    dirGroup->addButton(m_down);
    auto* containGroup = new QButtonGroup(this);
    containGroup->addButton(m_contain);
    containGroup->addButton(m_notContain);

    auto* period = new QHBoxLayout;
    top->addLayout(period);
    m_range = Check(CtrlId::Find::Range, this);
    period->addWidget(m_range);
    // Year edits (indices 0 and 3, where i % 3 == 0) are 48 pixels wide and month and day edits
    // 32. A gap after index 2 separates the from date from the to date.
    for (int i = 0; i < 6; ++i) {
        m_period[std::size_t(i)] = Named(new QLineEdit(this), kPeriodIds[i]);
        m_period[std::size_t(i)]->setMaxLength(4);
        m_period[std::size_t(i)]->setFixedWidth(i % 3 == 0 ? 48 : 32);
        period->addWidget(m_period[std::size_t(i)]);
        if (i == 2) period->addSpacing(12);
    }
    period->addStretch();
    auto* past = new QHBoxLayout;
    top->addLayout(past);
    // Each past button passes its day count to FillPastYears; for example, the two-year button
    // passes 730. autoDefault is off, so focusing one of them never makes it the default button in
    // place of the find button.
    const std::pair<int, int> pastButtons[] = {{CtrlId::Find::LastYear, 365},
                                               {CtrlId::Find::Last2Years, 730},
                                               {CtrlId::Find::Last5Years, 1825},
                                               {CtrlId::Find::Last10Years, 3650}};
    for (const auto& [id, days] : pastButtons) {
        QPushButton* b = Button(id, this);
        b->setAutoDefault(false);
        past->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, d = days] { FillPastYears(d); });
    }
    past->addStretch();

    // Column 0 shows the hit's date text and column 1 its found text. The stretch factor 1 below
    // gives the list all of the dialog's extra height.
    m_resultList = Named(new QTreeWidget(this), CtrlId::Find::Results);
    m_resultList->setColumnCount(2);
    m_resultList->setHeaderHidden(true);
    m_resultList->setRootIsDecorated(false);
    m_resultList->setUniformRowHeights(true);
    m_resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultList->header()->setStretchLastSection(true);
    m_resultList->setColumnWidth(0, 130);
    top->addWidget(m_resultList, 1);
    m_count = Named(new QLabel(this), CtrlId::Find::ResultCount);
    top->addWidget(m_count);

    connect(m_find, &QPushButton::clicked, this, &CFindDlg::OnFind);
    connect(m_list, &QPushButton::clicked, this, &CFindDlg::OnListSearch);
    // AND and OR are check boxes kept exclusive by hand: checking one unchecks the other, and both
    // may be unchecked at once. Each toggle then refreshes the contain radios.
    connect(m_and, &QCheckBox::toggled, this, [this](bool on) {
        if (on) m_or->setChecked(false);
        UpdateStates();
    });
    connect(m_or, &QCheckBox::toggled, this, [this](bool on) {
        if (on) m_and->setChecked(false);
        UpdateStates();
    });
    connect(m_range, &QCheckBox::toggled, this, &CFindDlg::UpdateStates);
    // The top-level index of the double-clicked item is its row, which OpenResult maps into
    // m_results.
    connect(m_resultList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenResult(m_resultList->indexOfTopLevelItem(item)); });
}

void CFindDlg::LoadSettings() {
    const CAppSettings& s = m_context.Settings();
    m_and->setChecked(s.findAnd != 0);
    // OR is restored only when AND was not stored. A setting with both flags set therefore loads
    // as AND alone, the same exclusivity the toggled handlers keep.
    m_or->setChecked(s.findOr != 0 && s.findAnd == 0);
    (s.findContain != 0 ? m_contain : m_notContain)->setChecked(true);
    m_case->setChecked(s.findCase != 0);
    m_width->setChecked(s.findIdentWideChar != 0);
    m_kana->setChecked(s.findIdentHiragana != 0);
    m_afterClose->setChecked(s.findAfterClose != 0);
    m_overDay->setChecked(s.findOverDay != 0);
    (s.findDir != 0 ? m_down : m_up)->setChecked(true);
    UpdateStates();
}

// The contain radios apply only to AND, so they are enabled only while AND is checked; the period
// edits follow the range check box.
void CFindDlg::UpdateStates() {
    m_contain->setEnabled(m_and->isChecked());
    m_notContain->setEnabled(m_and->isChecked());
    for (QLineEdit* e : m_period) e->setEnabled(m_range->isChecked());
}

// LoadSettings runs on every open, so options that were changed but not used in a search go back
// to their stored values. The first text takes the selection when one is given, otherwise the last
// searched text.
void CFindDlg::Open(const QString& selection) {
    const CAppSettings& s = m_context.Settings();
    LoadSettings();
    m_text1->setEditText(selection.isEmpty() ? s.findText : selection);
    m_text2->setEditText(s.findText2);
    CAppSettings& w = m_context.Settings();
    // -1 in either coordinate means no position is stored. The dialog is then sized first so that
    // its width and height are final, centred on the parent's top-level window, and that position
    // is stored at once.
    if (w.findWinPosX == -1 || w.findWinPosY == -1) {
        adjustSize();
        QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
        if (main) {
            const QRect r = main->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
        RememberPosition();
    } else {
        move(w.findWinPosX, w.findWinPosY);
    }
    show();
    raise();
    activateWindow();
    m_text1->setFocus();
    // The first text is selected so that typing replaces it.
    m_text1->lineEdit()->selectAll();
}

void CFindDlg::RememberPosition() {
    CAppSettings& s = m_context.Settings();
    s.findWinPosX = pos().x();
    s.findWinPosY = pos().y();
}

// The period keys come from CSearchPeriod::Check only while the range box is checked; otherwise
// fromKey and toKey keep the defaults of SSearchOptions.
SSearchOptions CFindDlg::CurrentOptions() const {
    SSearchOptions o;
    o.text = m_text1->currentText();
    o.text2 = m_text2->currentText();
    o.useAnd = m_and->isChecked();
    o.useOr = m_or->isChecked();
    o.contain = m_contain->isChecked();
    o.distinction.matchCase = m_case->isChecked();
    o.distinction.matchWidth = m_width->isChecked();
    o.distinction.matchKana = m_kana->isChecked();
    if (m_range->isChecked()) {
        const auto r = CSearchPeriod::Check({m_period[0]->text(), m_period[1]->text(), m_period[2]->text()},
                                            {m_period[3]->text(), m_period[4]->text(), m_period[5]->text()});
        o.fromKey = r.fromKey;
        o.toKey = r.toKey;
    }
    return o;
}

// Checks run in order: the first text is required, then the period is checked if the range box is
// on. The first failure warns through the UI port, focuses the control at fault and returns false
// before anything is stored.
bool CFindDlg::CheckInput() {
    CUiPort& ui = m_context.Ui();
    const QString text1 = m_text1->currentText();
    const QString text2 = m_text2->currentText();
    if (text1.isEmpty()) {
        ui.Warn(StrId::SearchTextRequired);
        m_text1->setFocus();
        return false;
    }
    QString fromKey;
    QString toKey;
    if (m_range->isChecked()) {
        const auto r = CSearchPeriod::Check({m_period[0]->text(), m_period[1]->text(), m_period[2]->text()},
                                            {m_period[3]->text(), m_period[4]->text(), m_period[5]->text()});
        if (!r.Ok()) {
            ui.Warn(r.messageId);
            // A negative field means the message concerns no single edit, so the focus stays where
            // it is.
            if (r.field >= 0) {
                m_period[std::size_t(r.field)]->setFocus();
                m_period[std::size_t(r.field)]->selectAll();
            }
            return false;
        }
        fromKey = r.fromKey;
        toKey = r.toKey;
    }
    // This point is reached only after all checks pass. With the range box unchecked, both keys
    // stay empty and the host is told to search every date.
    CAppSettings& s = m_context.Settings();
    s.findText = text1;
    s.findText2 = text2;
    s.findAnd = m_and->isChecked() ? 1 : 0;
    s.findOr = m_or->isChecked() ? 1 : 0;
    s.findContain = m_contain->isChecked() ? 1 : 0;
    s.findCase = m_case->isChecked() ? 1 : 0;
    s.findIdentWideChar = m_width->isChecked() ? 1 : 0;
    s.findIdentHiragana = m_kana->isChecked() ? 1 : 0;
    s.findAfterClose = m_afterClose->isChecked() ? 1 : 0;
    s.findDir = m_down->isChecked() ? 1 : 0;
    s.findOverDay = m_overDay->isChecked() ? 1 : 0;
    m_host.SetPeriod(fromKey, toKey);
    AddHistory(m_history1, m_text1, text1);
    // An empty second text is not added to its history.
    if (!text2.isEmpty()) AddHistory(m_history2, m_text2, text2);
    return true;
}

// Moves `text` to the front without duplicates and trims the list to kHistorySize; for example,
// history [a, b, c] with text b becomes [b, a, c]. The combo is rebuilt with its signals blocked,
// and its edit text is set again because clear() empties it.
void CFindDlg::AddHistory(QStringList& history, QComboBox* combo, const QString& text) {
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > kHistorySize) history.removeLast();
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(history);
    combo->setEditText(text);
}

void CFindDlg::OnFind() {
    if (!CheckInput()) return;
    // With AFTER_CLOSE the dialog is hidden after the host's search and its position stored;
    // otherwise, if it is still visible, it is activated again and the first text focused.
    m_host.FindNext(m_down->isChecked());
    if (m_afterClose->isChecked()) {
        RememberPosition();
        hide();
    } else if (isVisible()) {
        activateWindow();
        m_text1->setFocus();
    }
}

// Searches upwards and hides the dialog whatever the direction radios and AFTER_CLOSE say.
void CFindDlg::FindUpAndHide() {
    if (!CheckInput()) return;
    m_host.FindNext(false);
    RememberPosition();
    hide();
}

// The previous list, rows and count are cleared only after the input passes. The options are kept
// in m_listOptions so that OpenResult can tell whether they still hold.
void CFindDlg::OnListSearch() {
    if (!CheckInput()) return;
    m_resultList->clear();
    m_results.clear();
    m_count->clear();
    SSearchOptions options = CurrentOptions();
    m_listOptions = options;

    CUiPort& ui = m_context.Ui();
    m_context.SetWaitCursor(true);
    CStoreSearch::SListResult found = m_host.StoreSearch().ListSearch(CSearchQuery(options), &ui);
    m_context.SetWaitCursor(false);
    // An empty search that was not cancelled shows a message and leaves the list empty. A
    // cancelled search goes on to list whatever it found, unsorted.
    if (found.hits.empty() && !found.cancelled) {
        ui.ShowMessage(StrId::TextNotFound, {}, CUiPort::EIcon::Information);
        return;
    }
    if (!found.cancelled) CStoreSearch::SortHits(found.hits);

    // The rows, put in a share at a time so that the progress window can be cancelled.
    ui.ProgressOpen(StrId::BuildingList);
    // Rows are added in about 100 batches: step is total / 100 but at least 1, so 250 hits give
    // batches of 2 and 50 hits batches of 1. After each batch the progress is i * 100 / total. The
    // loop never runs when total is 0, so that division never has a zero divisor. Updates stay off
    // while rows are added, so there is no repaint per batch.
    const std::size_t total = found.hits.size();
    const std::size_t step = std::max<std::size_t>(1, total / 100);
    bool cancelled = ui.ProgressPump(0);
    m_resultList->setUpdatesEnabled(false);
    for (std::size_t i = 0; i < total && !cancelled;) {
        const std::size_t end = std::min(total, i + step);
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(end - i));
        for (; i < end; ++i) {
            const SSearchHit& h = found.hits[i];
            items.append(new QTreeWidgetItem(QStringList{h.DateText(), h.found}));
            // m_results grows in step with the rows, so row i and m_results[i] hold the same hit
            // even when the build is cancelled.
            m_results.push_back(h);
        }
        m_resultList->addTopLevelItems(items);
        cancelled = ui.ProgressPump(int(i * 100 / total));
    }
    m_resultList->setUpdatesEnabled(true);
    ui.ProgressClose();
    if (cancelled) ui.ShowMessage(StrId::Cancelled, {}, CUiPort::EIcon::Information);

    // The count is of the rows added, which after a cancel can be fewer than the hits found. The
    // dialog is then made at least kListMinHeight high, scaled for the DPI, and is never shrunk.
    m_count->setText(QStringLiteral("%1件").arg(m_results.size()));
    const int minHeight = CAppSettings::Scaled(kListMinHeight, m_context.Dpi());
    if (height() < minHeight) resize(width(), minHeight);
}

void CFindDlg::OpenResult(int row) {
    // Rows outside m_results are ignored. The match is shown only when the controls still give the
    // options the list was built with.
    if (row < 0 || std::size_t(row) >= m_results.size()) return;
    const bool same = m_listOptions && *m_listOptions == CurrentOptions();
    m_host.ShowListHit(m_results[std::size_t(row)], same);
}

// Writes the from and to dates that CSearchPeriod::PastDays gives for today and `days` into the
// six edits, year, month and day for each end. It does not change the range box.
void CFindDlg::FillPastYears(int days) {
    CSearchPeriod::SFields from;
    CSearchPeriod::SFields to;
    CSearchPeriod::PastDays(m_context.Now().date(), days, from, to);
    const CSearchPeriod::SFields* ends[2] = {&from, &to};
    for (int e = 0; e < 2; ++e) {
        m_period[std::size_t(e * 3)]->setText(ends[e]->year);
        m_period[std::size_t(e * 3 + 1)]->setText(ends[e]->month);
        m_period[std::size_t(e * 3 + 2)]->setText(ends[e]->day);
    }
}

void CFindDlg::keyPressEvent(QKeyEvent* event) {
    // Only Shift alone with F3 counts: the modifiers must equal ShiftModifier exactly, so
    // Ctrl+Shift+F3 goes on to QDialog.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::ShiftModifier) {
        FindUpAndHide();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both close and hide store the position, so Open can put the dialog back where it was.
void CFindDlg::closeEvent(QCloseEvent* event) {
    RememberPosition();
    QDialog::closeEvent(event);
}

void CFindDlg::hideEvent(QHideEvent* event) {
    RememberPosition();
    QDialog::hideEvent(event);
}
