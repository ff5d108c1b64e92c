// CBackupFinisher: makes a copied backup durable while the user works.
//
// The automatic backup at start-up makes the backup's temporary file on the user-interface
// thread; copying the store's bytes into it, syncing it, renaming it over the backup and
// syncing the folder take as long as the disk needs and touch nothing the program uses (the
// store's first write waits for the bytes), so they run here on a worker thread of their
// own. Until the rename the old backup stays in place, whole, whatever happens to the
// process.
//
// Contract on failure: the outcome (EIoError::Ok or the error) reaches the `done` handler on
// the thread that owns this object, through its event loop, or from Wait, whichever comes
// first, exactly once per Start. Wait and the destructor block until the worker has ended.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/store/filesystem.h"

class CUnfinishedCopy;

class CBackupFinisher {
public:
    using FDone = std::function<void(const QString& target, EIoError error)>;

    CBackupFinisher();
    ~CBackupFinisher();
    CBackupFinisher(const CBackupFinisher&) = delete;
    CBackupFinisher& operator=(const CBackupFinisher&) = delete;

    // Finishes `copy` on a worker thread; a finish still running is waited for first.
    void Start(std::unique_ptr<CUnfinishedCopy> copy, FDone done);
    // Whether a finish was started and its outcome not yet delivered.
    bool IsPending() const { return m_pending; }
    // Blocks until the running finish has ended and delivers its outcome now, if it was
    // not delivered yet. Nothing to do when none is running.
    void Wait();
    // Blocks until the worker has ended (at once when none runs); its outcome is still
    // delivered through the event loop (or Wait), not here.
    void Join();

private:
    void Deliver();

    QObject m_context;  // lives on the owner's thread: the outcome is delivered there
    std::thread m_worker;
    std::unique_ptr<CUnfinishedCopy> m_copy;
    FDone m_done;
    std::atomic<EIoError> m_error{EIoError::Ok};
    bool m_pending = false;
};
