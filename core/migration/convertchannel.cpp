/*
 * Implements the channel between the program and the converter on POSIX shared memory and named
 * semaphores, every name built by ObjectName from a fixed base and the run's scope. The program
 * calls Create and the converter Open with the same scope. Both go through OpenObjects, which maps
 * the block and opens the mutex and the five event semaphores, and tears down whatever it opened
 * when a step fails. Callers hold the mutex around the field accessors, which read and write fixed
 * offsets of the mapped block, and use the events to tell each other that a field changed.
 */
#include "core/migration/convertchannel.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cstring>

#include "core/store/codepage.h"
#include "core/store/storeformat.h"

namespace {

constexpr mode_t kOwnerOnly = 0600;

// An absolute time on the monotonic clock, as sem_clockwait wants it. Example: now 10 s 800000000
// ns plus 1500 ms gives 11 s 1300000000 ns, carried to 12 s 300000000 ns.
timespec DeadlineAfter(int timeoutMs) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += timeoutMs / 1000;
    t.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// Takes one count of `s`, waiting at most `timeoutMs` (0: not at all).
bool TakeSemaphore(sem_t* s, int timeoutMs) {
    if (!s) return false;
    if (timeoutMs <= 0) {
        // Only an interrupted call is retried; EAGAIN (count zero) means the semaphore is not
        // available now.
        while (sem_trywait(s) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    const timespec deadline = DeadlineAfter(timeoutMs);
    // An interrupted wait retries against the same absolute deadline, so the total wait stays
    // within `timeoutMs`; a time-out ends the loop with false.
    while (sem_clockwait(s, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// A scope is made by NewScope: digits, lower-case hex letters and dots only, so that it
// can never add a slash or anything else to a name.
bool IsValidScope(const QString& scope) {
    // NewScope's longest scope for 32-bit user and process ids, 8 + 1 + 8 + 1 + 16 characters,
    // fits well within 64.
    if (scope.isEmpty() || scope.size() > 64) return false;
    for (QChar c : scope) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || u == u'.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

const char* CConvertChannel::EventName(EEvent event) {
    // The cases follow the order of EEvent, whose values OpenObjects and Close turn back into
    // events by index.
    switch (event) {
        case EEvent::Progress:
            return "EventforLumivaneConvertProg";
        case EEvent::Message:
            return "EventforLumivaneConvertMsg";
        case EEvent::Password:
            return "EventforLumivaneConvertPass";
        case EEvent::PasswordAnswer:
            return "EventforLumivaneConvertPass2";
        case EEvent::Cancel:
            return "EventforLumivaneConvertCancel";
    }
    return "";
}

QString CConvertChannel::NewScope() {
    // QString::number and the padded arg both write lower-case hex, so the scope passes
    // IsValidScope. Example: user 1000 and process 4660 give "3e8.1234." followed by 16 hex
    // digits.
    return QStringLiteral("%1.%2.%3")
        .arg(QString::number(::getuid(), 16), QString::number(::getpid(), 16))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QByteArray CConvertChannel::ObjectName(const char* base, const QString& scope) {
    // The scope is ASCII once IsValidScope accepts it, so toLatin1 loses nothing.
    return QByteArray("/") + base + '.' + scope.toLatin1();
}

CConvertChannel::~CConvertChannel() { Close(); }

bool CConvertChannel::Create(const QString& scope) { return OpenObjects(scope, true); }

bool CConvertChannel::Open(const QString& scope) { return OpenObjects(scope, false); }

bool CConvertChannel::OpenObjects(const QString& scope, bool create) {
    // Drops whatever an earlier Create or Open left, so a failure below leaves the object holding
    // nothing.
    Close();
    if (!IsValidScope(scope)) return false;
    // Set before any object is opened, so that Close on a failed step removes the names this side
    // did create. An object whose creation failed was never held and is not removed.
    m_creator = create;
    m_scope = scope;
    // O_EXCL makes creation fail when a name exists already, so the creator never takes over an
    // object made by someone else.
    const int createFlags = create ? O_CREAT | O_EXCL : 0;

    m_memoryFd = ::shm_open(ObjectName(kSharedMemoryName, scope).constData(), createFlags | O_RDWR,
                            kOwnerOnly);
    if (m_memoryFd < 0) {
        Close();
        return false;
    }
    if (create) {
        // A new shared memory object has size zero; it is grown to the block size before it is
        // mapped.
        if (::ftruncate(m_memoryFd, off_t(kBlockSize)) != 0) {
            Close();
            return false;
        }
    } else {
        struct stat st {};
        // The opening side refuses an object smaller than the block, because touching a mapped
        // page beyond the object's end raises SIGBUS instead of failing.
        if (::fstat(m_memoryFd, &st) != 0 || std::size_t(st.st_size) < kBlockSize) {
            Close();
            return false;
        }
    }
    void* map = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_memoryFd, 0);
    if (map == MAP_FAILED) {
        Close();
        return false;
    }
    m_block = static_cast<std::uint8_t*>(map);
    if (create) std::memset(m_block, 0, kBlockSize);

    auto openSemaphore = [&](const char* base, unsigned initial) -> sem_t* {
        const QByteArray name = ObjectName(base, scope);
        sem_t* s = create ? ::sem_open(name.constData(), createFlags, kOwnerOnly, initial)
                          : ::sem_open(name.constData(), 0);
        return s == SEM_FAILED ? nullptr : s;
    };
    // Count 1 is the free mutex. The opener passes no flags and takes the count the creator set.
    m_mutex = openSemaphore(kMutexName, 1);  // not owned at creation
    if (!m_mutex) {
        Close();
        return false;
    }
    for (int i = 0; i < kEventCount; ++i) {
        m_events[std::size_t(i)] = openSemaphore(EventName(EEvent(i)), 0);  // not signalled
        if (!m_events[std::size_t(i)]) {
            Close();
            return false;
        }
    }
    return true;
}

void CConvertChannel::Close() {
    if (m_block) {
        // The block may hold a password: it leaves no trace once the run is over.
        if (m_creator) std::memset(m_block, 0, kBlockSize);
        ::munmap(m_block, kBlockSize);
        m_block = nullptr;
    }
    if (m_memoryFd >= 0) {
        ::close(m_memoryFd);
        m_memoryFd = -1;
        // Removing the name after closing leaves the other side's existing mapping valid until it
        // closes too.
        if (m_creator) ::shm_unlink(ObjectName(kSharedMemoryName, m_scope).constData());
    }
    // Only objects this side opened are closed, and the creator removes only the names
    // it created itself (creation is exclusive, so an object it holds is its own).
    if (m_mutex) {
        ::sem_close(m_mutex);
        m_mutex = nullptr;
        if (m_creator) ::sem_unlink(ObjectName(kMutexName, m_scope).constData());
    }
    for (int i = 0; i < kEventCount; ++i) {
        sem_t*& s = m_events[std::size_t(i)];
        if (!s) continue;
        ::sem_close(s);
        s = nullptr;
        if (m_creator) ::sem_unlink(ObjectName(EventName(EEvent(i)), m_scope).constData());
    }
    // Reset so that a second Close, such as the destructor's, removes nothing again.
    m_creator = false;
}

// The mutex is a semaphore of count 1: Lock takes it and Unlock posts it back. A time-out of 0
// only tries.
bool CConvertChannel::Lock(int timeoutMs) { return TakeSemaphore(m_mutex, timeoutMs); }

void CConvertChannel::Unlock() {
    if (m_mutex) ::sem_post(m_mutex);
}

bool CConvertChannel::Signal(EEvent event) {
    sem_t* s = SemaphoreOf(event);
    if (!s) return false;
    // An event is set or not: a second signal before the wait adds nothing.
    int value = 0;
    // If sem_getvalue fails, the code falls through to a post; an event that is already set
    // returns true without one.
    if (::sem_getvalue(s, &value) == 0 && value > 0) return true;
    return ::sem_post(s) == 0;
}

bool CConvertChannel::Wait(EEvent event, int timeoutMs) {
    sem_t* s = SemaphoreOf(event);
    // On time-out nothing is taken and the event stays as it was.
    if (!TakeSemaphore(s, timeoutMs)) return false;
    // Auto-reset: signals that raced in before this wait are part of the same setting.
    while (::sem_trywait(s) == 0) {
    }
    return true;
}

bool CConvertChannel::IsSet(EEvent event) const {
    sem_t* s = SemaphoreOf(event);
    int value = 0;
    // Reads the count without taking it, so looking does not reset the event.
    return s && ::sem_getvalue(s, &value) == 0 && value > 0;
}

std::int32_t CConvertChannel::Progress() const {
    // Zero when the channel is not open; the field is laid out as StoreFormat::Get32 reads it.
    return m_block ? std::int32_t(StoreFormat::Get32(m_block + kProgressOffset)) : 0;
}

void CConvertChannel::SetProgress(std::int32_t counter) {
    if (m_block) StoreFormat::Put32(m_block + kProgressOffset, std::uint32_t(counter));
}

QString CConvertChannel::MessageText(int maxChars) const {
    if (!m_block) return {};
    // The read is bounded by the field's 1024 bytes even when the field holds no NUL.
    return CCodePage::FromAnsiZ(reinterpret_cast<const char*>(m_block + kMessageOffset),
                                kMessageBytes)
        .left(maxChars);
}

void CConvertChannel::SetMessageText(const QString& text) {
    if (!m_block) return;
    // At most 1023 bytes, so the last byte of the field stays NUL. Zeroing the whole field first
    // leaves nothing of a longer earlier message.
    const QByteArray ansi = CCodePage::ToAnsi(text).left(qsizetype(kMessageBytes - 1));
    std::memset(m_block + kMessageOffset, 0, kMessageBytes);
    std::memcpy(m_block + kMessageOffset, ansi.constData(), std::size_t(ansi.size()));
}

QByteArray CConvertChannel::PasswordBytes() const {
    if (!m_block) return {};
    const char* p = reinterpret_cast<const char*>(m_block + kPasswordOffset);
    // A password of 16 bytes fills the field without a NUL and is read in full.
    std::size_t n = 0;
    while (n < kPasswordBytes && p[n] != 0) ++n;
    return QByteArray(p, qsizetype(n));
}

void CConvertChannel::SetPasswordText(const QString& text) {
    if (!m_block) return;
    // Takes up to the full 16 bytes with no room kept for a NUL, which PasswordBytes allows for.
    // The field is zeroed first, so a shorter password leaves no bytes of an earlier one.
    const QByteArray ansi = CCodePage::ToAnsi(text).left(qsizetype(kPasswordBytes));
    std::memset(m_block + kPasswordOffset, 0, kPasswordBytes);
    std::memcpy(m_block + kPasswordOffset, ansi.constData(), std::size_t(ansi.size()));
}

std::int32_t CConvertChannel::Answer() const {
    // Zero when the channel is not open, the same value as kPasswordAccepted.
    return m_block ? std::int32_t(StoreFormat::Get32(m_block + kAnswerOffset)) : 0;
}

void CConvertChannel::SetAnswer(std::int32_t answer) {
    if (m_block) StoreFormat::Put32(m_block + kAnswerOffset, std::uint32_t(answer));
}
