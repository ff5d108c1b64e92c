// CLumivaneDoc: one open entry — a day entry, a month note or a year note.
//
// The document owns the entry's date, its attachment list and its modified and kept state.
// It loads the entry from the store into its window (header fields, body) when opened and
// writes the window's title, weather, colours and body back when saved. A document whose
// date has nothing left (no title, weather, body or own colours) removes the entry. Each
// save, move and removal is announced as CShellEvents::entryChanged.
//
// Contract on failure: a save that fails says why, once (132, 133, or the store's own 125 or
// 226), and leaves the window's text as it was and the document modified, with the previous
// version of the entry intact in the store. Once the store refused a write for its size, no
// document answers modified any more in this run, but each still knows it holds unsaved text
// (HasUnsavedText) so that closing it can ask before the text is dropped.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/store/attachmentheader.h"
#include "core/store/datekey.h"
#include "shell/common/attachmentwork.h"

class CChildFrame;
class QMimeData;
class CDiaryContext;
class CShellEvents;

class CLumivaneDoc {
public:
    CLumivaneDoc(CDiaryContext& context, CShellEvents& events, CChildFrame& window);

    // Whether a date can be an entry: a calendar date from 1900 on, or a month or year of one.
    static bool IsEntryDate(int year, int month, int day);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    bool IsNote() const { return m_note; }
    bool IsDate(int year, int month, int day) const {
        return year == m_year && month == m_month && day == m_day;
    }
    CDateKey Key() const { return CDateKey::Day(m_year, m_month, m_day); }
    // The date caption: "2024年01月05日(金)", "2024年01月" or "2024年".
    QString Caption() const;

    bool Kept() const { return m_kept; }
    void SetKept(bool kept) { m_kept = kept; }
    // Modified and still savable: false once the store refused a write for its size.
    bool IsModified() const;
    // The window holds text that is not in the store (modified, saved or not savable).
    bool HasUnsavedText() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }

    // A user change of title, weather, colours or body: the window is kept and modified.
    void OnEdit();

    // Loads the entry of the caption's date into the window. False when the caption names
    // no valid date.
    [[nodiscard]] bool OnOpenDocument(const QString& caption);
    // Writes the window's entry under the document's date.
    [[nodiscard]] bool OnSaveDocument();
    // Saves and, when that worked, clears the modified flag.
    [[nodiscard]] bool DoFileSave();
    // The save command (CmdId::Save): nothing but clearing the flag in a read-only store; else,
    // when modified, keeps the window, saves and repaints the header. False when a save failed.
    [[nodiscard]] bool Save();

    // CmdId::SaveAsDate: saves the entry under a date chosen in the dialog and moves the window
    // there.
    void SaveWithAnotherDate();
    // CmdId::PreviousEntry / CmdId::NextEntry: opens the entry before / after this one in date-key
    // order.
    void OpenNeighbour(bool next);

    // The attachments of the date, in ascending number.
    const std::vector<CAttachmentHeader>& Attachments() const { return m_attachments; }
    // Reads the attachment list of the date again from the store; the window's picture
    // pane follows.
    void LoadAttachments();

    // ---- Attaching and changing attachments -------------------------------------------------
    // Each of these writes the store, reads the list again and announces the date with
    // CShellEvents::attachmentsChanged (the sidebar and every window of the date follow).
    // Nothing is written in a read-only store.

    // Attaches files one by one in the given order, each with the next number; at 50
    // attachments StrId::TooManyAttachments is shown and attaching stops. `copy` false: the
    // files are temporary ones of ours that may be scaled in place. The count attached.
    int AttachFiles(const QStringList& paths, bool copy = true);
    // Dropped or pasted files: sorted (AttachmentWork::SortDroppedPaths), then attached.
    int AttachDroppedFiles(const QStringList& paths);
    // A picture of the clipboard written as a file in the temporary folder, then attached.
    bool AttachClipboardPicture(const QMimeData& mime);
    // Copies attachments of other dates (year, month, day, number) here with the next
    // numbers; a source that no longer exists is skipped. The count copied.
    using SAttachmentRef = AttachmentWork::SAttachmentRef;
    int CopyAttachmentsFrom(const std::vector<SAttachmentRef>& sources);
    // Deletes the attachments; with `renumber` the rest are numbered 1..n again in order.
    void DeleteAttachments(const std::vector<std::uint32_t>& numbers, bool renumber);
    // Turns the pictures among `numbers` by `turns` quarter turns (1 right, -1 left, 2).
    void RotateAttachments(const std::vector<std::uint32_t>& numbers, int turns);
    // Renames one attachment (the caller checked the name).
    bool RenameAttachment(std::uint32_t number, const QString& newName);
    // Numbers the attachments 1..n in the order of `order` (every current number once) and
    // rewrites the body's links to them. False when a store write failed.
    bool RenumberAttachments(const std::vector<std::uint32_t>& order);

private:
    void SetDate(int year, int month, int day);
    // Reads the list again and announces the date's attachments changed.
    void AfterAttachmentChange();
    // Replaces the body's links of renumbered attachments: old number -> new number.
    void RewriteBodyLinks(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& moves);

    CDiaryContext& m_context;
    CShellEvents& m_events;
    CChildFrame& m_window;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    std::vector<CAttachmentHeader> m_attachments;
    bool m_note = false;
    bool m_kept = false;
    bool m_modified = false;
    static inline bool s_navigating = false;
};
