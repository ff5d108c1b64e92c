// A file system for tests that wraps the real one and injects faults into writes.
//
// Every write-like call (WriteAt and SetLength growing a file, made through files opened
// from it, and Rename) is counted; a range copy into such a file is made of its reads and
// WriteAt calls, a chunk at a time, so each chunk counts as one write; every other call passes to the real file system. The fault plan picks the Nth such call (1-based) and what happens:
// a full disk, an I/O error, a write torn as a disk tears it (the whole 512-byte sectors
// before the middle of the write reach the file, nothing after), or a crash after which
// every later write is lost (the process "died" at that point).
#pragma once

#include <memory>

#include "core/store/filesystemwrapper.h"

class CFaultyFileSystem : public CFileSystemWrapper {
public:
    enum class EFault { None, DiskFull, IoError, ShortWrite, Crash };

    explicit CFaultyFileSystem(CFileSystem& real = CFileSystem::Native()) : CFileSystemWrapper(real) {}

    // Arms a fault at write number `n` (counted from now, 1-based).
    void FailAt(int n, EFault fault) {
        m_writes = 0;
        m_failAt = n;
        m_fault = fault;
        m_crashed = false;
    }
    void Disarm() {
        m_failAt = 0;
        m_fault = EFault::None;
        m_crashed = false;
    }
    int Writes() const { return m_writes; }
    bool Fired() const { return m_fired; }
    // Whether the write just refused is to be torn rather than dropped.
    bool TakeTear() {
        const bool t = m_tear;
        m_tear = false;
        return t;
    }

    // Decides the fate of one write: Ok, or the error to report.
    EIoError OnWrite(std::size_t& size) {
        (void)size;
        if (m_crashed) return EIoError::Short;  // lost: nothing reaches the disk
        ++m_writes;
        if (m_failAt == 0 || m_writes != m_failAt) return EIoError::Ok;
        m_fired = true;
        switch (m_fault) {
            case EFault::None:
                return EIoError::Ok;
            case EFault::DiskFull:
                return EIoError::DiskFull;
            case EFault::IoError:
                return EIoError::Other;
            case EFault::ShortWrite:
                m_tear = true;
                return EIoError::Short;
            case EFault::Crash:
                m_crashed = true;
                return EIoError::Short;
        }
        return EIoError::Ok;
    }

    std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode, EIoError* error) override;
    std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode, EIoError* error) override;
    EIoError Rename(const QString& from, const QString& to) override {
        std::size_t one = 1;
        const EIoError e = OnWrite(one);
        return e == EIoError::Ok ? Inner().Rename(from, to) : EIoError::Other;
    }

private:
    int m_writes = 0;
    int m_failAt = 0;
    EFault m_fault = EFault::None;
    bool m_crashed = false;
    bool m_fired = false;
    bool m_tear = false;
};
