// CDiaryFinder: the search of the diary — the owner of the search dialog and of the store
// search with its cache, and the carrying out of "find next" in the diary windows.
//
// It wires CmdId::Find (open the dialog, its first text filled with the body's selection),
// CmdId::FindNext and CmdId::FindPrevious (enabled while FIND/TEXT is not empty). FindNext
// searches the active diary window first, from the current position on: going down the
// attachment names after the focused one (when the picture pane or the header is the active
// pane, or an attachment was found last), then the body from the end of its selection; going
// up the body before the selection, the attachment names before the focused one, then the
// title field. A match in the body or title is selected there; a match in an attachment name
// selects that attachment alone in the picture pane, focused and scrolled into view. When the window has no further
// match, FIND/OVERDAY decides: off shows StrId::TextNotFound, on continues with the store
// search of the nearest other date (CStoreSearch::FindAdjacent), which opens that date (not
// pinned) and shows the match: a title in the title field, a body by searching it from its
// start (down) or end (up), an attachment as the attachment last found. Without an active
// window the store is searched from its beginning or end.
//
// Contract on failure: no match anywhere shows StrId::TextNotFound and leaves every
// selection as it was.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "shell/dialogs/finddlg.h"

class CChildFrame;
class CCommandRouter;
class CDiaryContext;

class CDiaryFinder : public QObject, public CFindHost {
    Q_OBJECT
public:
    CDiaryFinder(CDiaryContext& context, CCommandRouter& router, QWidget* mainWindow,
                 QObject* parent = nullptr);
    ~CDiaryFinder() override;

    // Wires CmdId::Find, CmdId::FindNext and CmdId::FindPrevious.
    void Install();

    CFindDlg& Dialog();
    // The options of the next search: the FIND settings and the period.
    SSearchOptions Options() const;
    // The attachment number found last in the active window (0: none).
    std::uint32_t FoundAttachment() const { return m_attachment; }

    // CFindHost
    void FindNext(bool down) override;
    void ShowListHit(const SSearchHit& hit, bool showMatch) override;
    CStoreSearch& StoreSearch() override;
    void SetPeriod(const QString& fromKey, const QString& toKey) override;

private:
    // Searches the places of `window` after (before) the current position; true when a
    // match was shown.
    bool FindInWindow(CChildFrame& window, const CSearchQuery& query, bool down);
    bool FindInBody(CChildFrame& window, const CSearchQuery& query, qsizetype from, bool down);
    bool FindInTitle(CChildFrame& window, const CSearchQuery& query);
    // Remembers the attachment as the one found last and selects it in the window's pane.
    bool ShowAttachment(CChildFrame& window, std::uint32_t number);
    // Opens the date of `hit` and shows the match.
    void ShowHit(const SSearchHit& hit, const CSearchQuery& query, bool down);
    CChildFrame* ActiveWindow() const;

    CDiaryContext& m_context;
    CCommandRouter& m_router;
    QWidget* m_mainWindow;
    std::unique_ptr<CStoreSearch> m_search;
    CFindDlg* m_dialog = nullptr;  // owned by the main window
    QString m_fromKey;
    QString m_toKey;
    // The attachment found last, with the window it belongs to.
    std::uint32_t m_attachment = 0;
    const CChildFrame* m_attachmentWindow = nullptr;
};
