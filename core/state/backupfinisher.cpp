/*
 * Runs one CUnfinishedCopy's Finish on a worker thread and hands its target and error to the
 * handler once. The worker stores the error and queues Deliver to m_context. Whichever of that
 * call or Wait runs first joins the worker and delivers, and m_pending makes the other one do
 * nothing.
 */
#include "core/state/backupfinisher.h"

#include "core/store/filecopy.h"

CBackupFinisher::CBackupFinisher() = default;

CBackupFinisher::~CBackupFinisher() {
    if (m_worker.joinable()) m_worker.join();
}

void CBackupFinisher::Start(std::unique_ptr<CUnfinishedCopy> copy, FDone done) {
    Wait();
    if (!copy) return;
    m_copy = std::move(copy);
    m_done = std::move(done);
    m_pending = true;
    CUnfinishedCopy* job = m_copy.get();
    m_worker = std::thread([this, job] {
        m_error = job->Finish();
        // Queued to the owner's thread; dropped if this object is gone by then (its
        // destructor joined this thread and Wait delivered).
        QMetaObject::invokeMethod(&m_context, [this] { Deliver(); }, Qt::QueuedConnection);
    });
}

void CBackupFinisher::Wait() { Deliver(); }

void CBackupFinisher::Join() {
    if (m_worker.joinable()) m_worker.join();
}

void CBackupFinisher::Deliver() {
    if (m_worker.joinable()) m_worker.join();
    if (!m_pending) return;
    m_pending = false;
    const QString target = m_copy ? m_copy->Target() : QString();
    m_copy.reset();
    // The handler is moved out before it is called, so a handler that calls Start again keeps its
    // new handler.
    FDone done = std::move(m_done);
    m_done = nullptr;
    if (done) done(target, m_error.load());
}
