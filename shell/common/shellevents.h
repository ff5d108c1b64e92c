// CShellEvents: what happens in the application that windows follow, as Qt signals.
//
// The application object and the main frame emit the run's events (the blink phase of title
// colours, the change of the logical day, a store opened); the windows emit what they change
// in the store (an entry saved, moved or deleted; an entry's title colours written from the
// sidebar). Windows connect to the signals they follow, so that one window reaches another
// without knowing it: the sidebar redraws the day of a saved entry, an open diary window
// takes the colours the sidebar wrote. The application object owns the one object of a run.
//
// Contract on failure: none; a signal only says what has already happened.
#pragma once

#include <QDate>
#include <QObject>

class CShellEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The title colours blink: false is the "off" phase.
    void blinkPhaseChanged(bool phase);
    // The logical today moved on (the day-change hour passed).
    void logicalDayChanged(const QDate& today);
    // A store was opened, or opened again after a data command changed it: what shows its
    // content reads it afresh.
    void storeOpened();
    // An entry was saved, moved away from or deleted (day 0: month note, month 0: year note).
    void entryChanged(int year, int month, int day);
    // The title colours of an entry were written to the store by someone other than its
    // window; an open window of the date shows them.
    void entryColoursChanged(int year, int month, int day);
    // A diary window was opened, closed or deleted, or another one became active: what marks
    // the open or active diary repaints.
    void diaryWindowsChanged();
    // Attachments of a date were added, deleted, renamed, renumbered or turned in the store:
    // the sidebar's marks and thumbnails and every window of the date follow.
    void attachmentsChanged(int year, int month, int day);
};
