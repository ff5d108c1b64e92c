// CConvertChannel: the named objects through which the program and the old-version
// converter talk.
//
// It owns one side's view of the 1048-byte shared block "MemforLumivaneConvert", the
// mutex "MutexforLumivaneConvert" and the five auto-reset events
// "EventforLumivaneConvertProg", "...Msg", "...Pass", "...Pass2" and "...Cancel". They
// are POSIX shared memory and named semaphores. Because POSIX names are visible to every
// user of the machine, each name carries a scope that the program draws at random for
// one run and hands to the converter in the environment variable LUMIVANE_CONVERT_SCOPE;
// the objects are created new (never reused), readable and writable by the owner only,
// and the creator wipes the block and removes every name when it closes the channel, so
// the password that crosses the block never outlives the run.
//
// Contract on failure: Create, Open, Lock, Signal and Wait report failure as false;
// every wait is bounded by the caller's time-out; nothing throws. A side that fails to
// create or open the channel holds nothing afterwards.
#pragma once

#include <semaphore.h>

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class CConvertChannel {
public:
    enum class EEvent { Progress, Message, Password, PasswordAnswer, Cancel };

    // The shared block.
    static constexpr std::size_t kBlockSize = 1048;
    static constexpr std::size_t kProgressOffset = 0;  // int32, written by the converter
    static constexpr std::size_t kMessageOffset = 4;   // ANSI text, NUL-terminated
    static constexpr std::size_t kMessageBytes = 1024;
    static constexpr std::size_t kPasswordOffset = 1028;  // ANSI text, NUL-terminated
    static constexpr std::size_t kPasswordBytes = 16;
    static constexpr std::size_t kAnswerOffset = 1044;  // int32, written by the program

    // Answers to a password request.
    enum EPasswordAnswer : std::int32_t {
        kPasswordAccepted = 0,
        kPasswordCancelled = 1,
        kPasswordRefused = 2
    };

    static constexpr char kSharedMemoryName[] = "MemforLumivaneConvert";
    static constexpr char kMutexName[] = "MutexforLumivaneConvert";
    static constexpr char kScopeVariable[] = "LUMIVANE_CONVERT_SCOPE";
    static const char* EventName(EEvent event);

    // A new scope for one run: user, process and 64 random bits.
    static QString NewScope();
    // The POSIX name of object `base` in `scope` ("/base.scope").
    static QByteArray ObjectName(const char* base, const QString& scope);

    CConvertChannel() = default;
    ~CConvertChannel();
    CConvertChannel(const CConvertChannel&) = delete;
    CConvertChannel& operator=(const CConvertChannel&) = delete;

    // The program's side: creates every object new; false when any of them exists already
    // or cannot be made.
    [[nodiscard]] bool Create(const QString& scope);
    // The converter's side: opens the objects the program created.
    [[nodiscard]] bool Open(const QString& scope);
    // Unmaps and closes; the creator also wipes the block and removes every name.
    void Close();
    bool IsOpen() const { return m_block != nullptr; }

    // The mutex, held around every access to the block.
    [[nodiscard]] bool Lock(int timeoutMs);
    void Unlock();

    // Sets an event; setting one that is set already changes nothing.
    [[nodiscard]] bool Signal(EEvent event);
    // Waits up to `timeoutMs` (0: only looks) for an event and resets it.
    [[nodiscard]] bool Wait(EEvent event, int timeoutMs);
    // Whether an event is set (not yet taken by a wait).
    bool IsSet(EEvent event) const;

    // Fields of the block; the caller holds the lock.
    std::int32_t Progress() const;
    void SetProgress(std::int32_t counter);
    // The message text, at most `maxChars` characters.
    QString MessageText(int maxChars) const;
    void SetMessageText(const QString& text);
    // The password bytes exactly as they stand (at most 16, up to the first NUL).
    QByteArray PasswordBytes() const;
    void SetPasswordText(const QString& text);
    std::int32_t Answer() const;
    void SetAnswer(std::int32_t answer);

private:
    static constexpr int kEventCount = 5;
    bool OpenObjects(const QString& scope, bool create);
    sem_t* SemaphoreOf(EEvent event) const { return m_events[std::size_t(event)]; }

    std::uint8_t* m_block = nullptr;
    int m_memoryFd = -1;
    sem_t* m_mutex = nullptr;
    std::array<sem_t*, kEventCount> m_events{};
    bool m_creator = false;
    QString m_scope;
};
