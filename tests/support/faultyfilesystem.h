// A file system for tests that wraps the real one and injects faults into writes.
//
// Every write-like call (WriteAt and SetLength growing a file, made through files opened
// from it, and Rename) is counted; a range copy into such a file is made of its reads and
// WriteAt calls, a chunk at a time, so each chunk counts as one write; every other call passes to the real file system. The fault plan picks the Nth such call (1-based) and what happens:
// a full disk, an I/O error, a write torn as a disk tears it (the whole 512-byte sectors
// before the middle of the write reach the file, nothing after), or a crash after which
// every later write is lost (the process "died" at that point).
//
// Power-loss mode models what Linux file systems promise when the power goes: data written
// since a file's last Sync may be lost in whole 512-byte sectors, any subset, and a sector
// written several times since may come back in any of its states; a file's length may be
// any it had since its last Sync; a create, rename or remove in a folder not synced since
// may be undone (the folder's journal keeps their order, so what is undone is the tail of
// what happened there). TrackPowerLoss() takes what is on disk now as durable and starts
// recording; a crash armed with FailAt, a cut armed at a sync with CutAtSync (the power
// goes while that file or folder sync is under way, so what it was to make durable is not),
// or CutPower(), cuts the power (nothing more reaches the disk: writes, syncs, renames,
// removes and creates all fail); ApplyPowerLoss() then writes one sampled outcome onto the
// real files, and may be called again for another.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/store/filesystemwrapper.h"

class CFaultyFileSystem : public CFileSystemWrapper {
public:
    enum class EFault { None, DiskFull, IoError, ShortWrite, Crash };
    // Which of the allowed losses a power cut applies: every unsynced change, none of them,
    // a random choice per sector, length and folder drawn from a seed, or every other
    // unsynced sector back in its synced state (the even ones for an even seed, else the
    // odd ones; lengths and folders as at the cut), so that a write over two sectors comes
    // back torn one way or the other whatever a random choice would have given.
    enum class ELoss { All, None, Random, Alternate };

    // What the power-loss mode knows of one file (by identity, whatever its name now).
    struct SFileState {
        // Every state of each sector written since the last sync, the synced one first.
        std::map<std::uint64_t, std::vector<QByteArray>> sectors;
        // Every length since the last sync, the synced one first.
        std::vector<std::uint64_t> lengths;
        // The file's bytes when the power went (or when it was removed or replaced).
        QByteArray content;
        bool captured = false;
    };

    explicit CFaultyFileSystem(CFileSystem& real = CFileSystem::Native()) : CFileSystemWrapper(real) {}

    // Arms a fault at write number `n` (counted from now, 1-based).
    void FailAt(int n, EFault fault) {
        m_failFrom = false;
        m_writes = 0;
        m_failAt = n;
        m_fault = fault;
        m_crashed = false;
    }
    // Arms a fault at write number `n` and at every write after it: a disk that stays full.
    void FailFrom(int n, EFault fault) {
        FailAt(n, fault);
        m_failFrom = true;
    }
    void Disarm() {
        m_failFrom = false;
        m_failAt = 0;
        m_cutAtSync = 0;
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
        if (m_crashed || m_powerCut) return EIoError::Short;  // lost: nothing reaches the disk
        ++m_writes;
        if (m_failAt == 0 || m_writes < m_failAt || (!m_failFrom && m_writes != m_failAt)) return EIoError::Ok;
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
                if (m_tracking) m_powerCut = true;
                return EIoError::Short;
        }
        return EIoError::Ok;
    }

    // ---- Power-loss mode -------------------------------------------------------------------
    // Takes everything on disk now as durable and records every change from here on.
    void TrackPowerLoss();
    // Cuts the power now (a crash armed while tracking does the same at its write).
    void CutPower() {
        if (m_tracking) m_powerCut = true;
    }
    bool PowerCut() const { return m_powerCut; }
    // Rewrites the real files as they may be found after the cut, for one choice of losses.
    // The stores and files opened through this file system must be closed first.
    void ApplyPowerLoss(ELoss loss, std::uint32_t seed = 0);
    // Ends power-loss mode and forgets what it recorded.
    void StopTracking();
    // How many changes a cut may undo now: unsynced sectors, lengths and folder entries.
    int UnsyncedChanges() const;

    // Arms a power cut at sync number `n` (file and folder syncs, counted from now,
    // 1-based; 0 arms none) and restarts the count of syncs.
    void CutAtSync(int n) {
        m_syncs = 0;
        m_cutAtSync = n;
    }
    int Syncs() const { return m_syncs; }
    // Decides the fate of one sync: false when the power is cut (now or before).
    bool OnSync() {
        if (m_powerCut) return false;
        ++m_syncs;
        if (m_tracking && m_cutAtSync != 0 && m_syncs == m_cutAtSync) {
            m_powerCut = true;
            return false;
        }
        return true;
    }

    // For the files this file system opens.
    bool Tracking() const { return m_tracking && !m_powerCut; }
    std::shared_ptr<SFileState> StateFor(const QString& path);

    std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode, EIoError* error) override;
    std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode, EIoError* error) override;
    EIoError Rename(const QString& from, const QString& to) override;
    EIoError Remove(const QString& path) override;
    EIoError SyncFolder(const QString& folder) override;

private:
    // A change to a folder's entries, undone by a cut unless the folder was synced since.
    struct SNameChange {
        enum EKind { Create, Rename, Remove } kind;
        QString from;  // Rename only
        QString to;    // the name created, renamed to or removed
        std::shared_ptr<SFileState> file;
        std::shared_ptr<SFileState> replaced;  // Rename over an existing file
    };

    std::unique_ptr<CFileHandle> OpenTracked(const QString& path, EOpenMode mode, bool exclusive,
                                             EIoError* error);
    void Capture(const QString& path, SFileState& state);
    void LogNameChange(SNameChange change);

    int m_writes = 0;
    int m_failAt = 0;
    bool m_failFrom = false;  // every write from m_failAt on fails
    EFault m_fault = EFault::None;
    bool m_crashed = false;
    bool m_fired = false;
    bool m_tear = false;

    int m_syncs = 0;
    int m_cutAtSync = 0;
    bool m_tracking = false;
    bool m_powerCut = false;
    std::map<QString, std::shared_ptr<SFileState>> m_files;        // by current absolute path
    std::map<QString, std::vector<SNameChange>> m_unsyncedNames;  // by folder
};

// The losses a power-loss sweep tries at each cut: every unsynced change lost, none,
// random choices under fixed seeds, and every other sector lost, both ways.
struct SPowerLossPattern {
    CFaultyFileSystem::ELoss loss;
    std::uint32_t seed;
};
inline constexpr SPowerLossPattern kPowerLossPatterns[] = {{CFaultyFileSystem::ELoss::All, 0},
                                                           {CFaultyFileSystem::ELoss::None, 0},
                                                           {CFaultyFileSystem::ELoss::Random, 1},
                                                           {CFaultyFileSystem::ELoss::Random, 2},
                                                           {CFaultyFileSystem::ELoss::Random, 3},
                                                           {CFaultyFileSystem::ELoss::Alternate, 0},
                                                           {CFaultyFileSystem::ELoss::Alternate, 1}};
