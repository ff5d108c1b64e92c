// CDiaryDocuments: the open diary documents, one window per date, and their commands.
//
// It is what the main frame's OpenDiary ends in (the frame plugs it in): it activates the
// window of a date or opens
// a new one, closes the windows nobody kept, adds and selects the date's tab and gives the
// focus to the title or the body. It wires the commands that the active diary window takes
// (save, close, save with another date, previous and next entry, the body's insertion,
// clipboard and search commands, printing) and those that act on a date (delete an entry,
// the timeline and continue-writing of today's entry). When the active window changes, the
// window left is saved and every header selects the new window's tab. It sees the
// application through the diary context, wires its commands into the command router and
// announces saves, deletes and window changes through the shell events.
//
// Contract on failure: OpenDiary answers nothing for an invalid date or when no more windows
// can be opened (message StrId::CannotOpenMore); deleting says each question and stops at No or
// Cancel with the store untouched.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/calendar/datecaption.h"
#include "shell/diary/diaryprinter.h"

class CChildFrame;
class CCommandRouter;
class CDiaryContext;
class CLumivaneDoc;
class CShellEvents;
class QWidget;

class CDiaryDocuments : public QObject {
    Q_OBJECT
public:
    CDiaryDocuments(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QObject* parent = nullptr);
    ~CDiaryDocuments() override;

    // Follows the activation of diary windows and wires the documents' commands.
    void Install();

    // Opens or activates the window of a date; `pin` keeps the window and pins its tab.
    CLumivaneDoc* OpenDiary(int year, int month, int day, bool pin);
    CChildFrame* Find(int year, int month, int day) const;
    QList<CChildFrame*> Windows() const;
    CChildFrame* Active() const;

    // CmdId::DeleteEntry for a date: asks, then deletes the entry (with or without its attachments
    // and sticky note) and closes its window.
    void DeleteEntry(int year, int month, int day);
    // CmdId::AddTimeline / CmdId::ContinueWriting: today's entry opened pinned, then the timeline
    // or continue writing at the end of its body.
    void WriteOnToday(bool continueWriting);

    // A window's close: removes its tab and activates the tab that takes its place.
    void OnCloseDocument(CChildFrame& window);
    // A window became active (its view was activated): the window left is saved.
    void OnWindowActivated(CChildFrame* window);

private:
    void WireCommands();
    void WirePictureCommands();
    void WireBodyCommands();
    void ConnectHeader(CChildFrame& window);
    // The main window, which owns the printing dialogs.
    QWidget* MainWindow() const;

    CDiaryContext& m_context;
    CShellEvents& m_events;
    CCommandRouter& m_router;
    QPointer<CChildFrame> m_lastActive;
    // The date a tab click hands over to command CmdId::TabOpenDate.
    std::optional<CDateCaption::SDate> m_handedOver;
    std::unique_ptr<CDiaryPrinter::CSetup> m_printSetup;
};
