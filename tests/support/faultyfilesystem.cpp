/*
 * Wraps another file system so tests can inject write and sync faults and, once tracking starts,
 * mimic a power cut. Each cleaned absolute path maps to a SFileState that its open handles share.
 * Writes and length changes keep each 512-byte sector's state at the last sync and every later
 * one, plus every length. Creates, renames and removes are logged under their destination folder.
 * A good handle Sync or SyncFolder drops that history, and ApplyPowerLoss rewrites the affected
 * paths with one surviving state each, chosen by the loss mode and the seed.
 */
#include "tests/support/faultyfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <random>
#include <set>

namespace {

constexpr std::uint64_t kSector = 512;

// Keys are cleaned absolute paths, so two spellings of one file share one state.
QString Absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
QString FolderOf(const QString& absolutePath) { return QFileInfo(absolutePath).absolutePath(); }

// A file has unsynced data when some sector changed, or when more than one length was noted since
// the last sync or the start of tracking.
bool Dirty(const CFaultyFileSystem::SFileState& s) { return !s.sectors.empty() || s.lengths.size() > 1; }

// Reads pass straight through. Writes, length changes and syncs meet the file system's faults and,
// while tracking, feed the shared sector history.
class CFaultyHandle : public CFileHandle {
public:
    CFaultyHandle(std::unique_ptr<CFileHandle> real, CFaultyFileSystem& fs,
                  std::shared_ptr<CFaultyFileSystem::SFileState> state)
        : m_real(std::move(real)), m_fs(fs), m_state(std::move(state)) {}

    SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        return m_real->ReadAt(offset, buffer, size);
    }
    SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        std::size_t allowed = size;
        // On any error nothing is written and the error is returned, unless the file system also
        // grants a tear.
        const EIoError e = m_fs.OnWrite(allowed);
        if (e == EIoError::Ok) {
            const bool track = m_fs.Tracking() && size > 0 && m_real->IsWritable();
            // Before keeps each sector's pre-change state only once and After appends what the
            // write left, so a history runs from the last sync to now.
            if (track) Before(offset, size);
            const SIoResult r = m_real->WriteAt(offset, data, size);
            if (track) After(offset, size);
            return r;
        }
        SIoResult r{0, e};
        if (m_fs.TakeTear()) {
            // Whole sectors up to the middle of the write reach the file.
            const std::uint64_t cut = (offset + size / 2) & ~std::uint64_t(511);
            if (cut > offset) r.bytes = m_real->WriteAt(offset, data, std::size_t(cut - offset)).bytes;
        }
        return r;
    }
    EIoError SetLength(std::uint64_t length) override {
        if (m_fs.PowerCut()) return EIoError::Other;
        const std::uint64_t old = m_real->Length();
        // Only growing the file can fault like a write; a short result is reported as Other.
        if (length > old) {
            std::size_t one = 1;
            const EIoError e = m_fs.OnWrite(one);
            if (e != EIoError::Ok) return e == EIoError::Short ? EIoError::Other : e;
        }
        const bool track = m_fs.Tracking() && length != old && m_real->IsWritable();
        if (track) {
            NoteLength();
            // A cut may undo the shrink: keep what the cut-off sectors held.
            if (length < old) Capture(length / kSector, (old - 1) / kSector);
        }
        const EIoError e = m_real->SetLength(length);
        if (track) {
            // Shrinking to 700 leaves sector 1 holding 188 bytes and then zeros, as ReadSectors
            // reads it; that state is added to the sector's history.
            if (length < old && length % kSector != 0) Record(length / kSector, length / kSector);
            NoteLength();
        }
        return e;
    }
    EIoError Sync() override {
        if (!m_fs.OnSync()) return EIoError::Other;
        const EIoError e = m_real->Sync();
        // Success makes the present sectors and length the new baseline for a later cut.
        if (e == EIoError::Ok && m_fs.Tracking()) {
            m_state->sectors.clear();
            m_state->lengths.assign(1, m_real->Length());
        }
        return e;
    }
    // Copied bytes are read and written here, so every fault of WriteAt strikes them too.
    SIoResult CopyRangeFrom(CFileHandle& source, std::uint64_t sourceOffset, std::uint64_t offset,
                            std::uint64_t size) override {
        return CopyByReadWrite(source, sourceOffset, offset, size);
    }
    std::uint64_t Length() const override { return m_real->Length(); }
    bool IsWritable() const override { return m_real->IsWritable(); }

private:
    // The sectors first..last as the file holds them now, zero past its end.
    QByteArray ReadSectors(std::uint64_t first, std::uint64_t last) {
        // The buffer is zero-filled first: sectors 2..3 of a 1100-byte file read 76 bytes from
        // offset 1024 and keep the rest zero.
        QByteArray buf(qsizetype((last - first + 1) * kSector), '\0');
        const std::uint64_t length = m_real->Length();
        const std::uint64_t from = first * kSector;
        if (from < length) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(buf.size(), length - from));
            (void)m_real->ReadAt(from, buf.data(), want);
        }
        return buf;
    }
    // Keeps the synced state of sectors first..last not yet changed since the last sync.
    void Capture(std::uint64_t first, std::uint64_t last) {
        QByteArray buf;
        for (std::uint64_t s = first; s <= last; ++s) {
            // A sector that already has a history keeps its oldest entry, which is its state
            // before the unsynced changes.
            if (m_state->sectors.count(s)) continue;
            if (buf.isEmpty()) buf = ReadSectors(first, last);
            m_state->sectors[s].push_back(buf.mid(qsizetype((s - first) * kSector), qsizetype(kSector)));
        }
    }
    // Adds the present state of sectors first..last to their histories.
    void Record(std::uint64_t first, std::uint64_t last) {
        const QByteArray buf = ReadSectors(first, last);
        for (std::uint64_t s = first; s <= last; ++s)
            m_state->sectors[s].push_back(buf.mid(qsizetype((s - first) * kSector), qsizetype(kSector)));
    }
    void NoteLength() {
        const std::uint64_t now = m_real->Length();
        if (m_state->lengths.empty() || m_state->lengths.back() != now) m_state->lengths.push_back(now);
    }
    void Before(std::uint64_t offset, std::size_t size) {
        NoteLength();
        Capture(offset / kSector, (offset + size - 1) / kSector);
    }
    void After(std::uint64_t offset, std::size_t size) {
        Record(offset / kSector, (offset + size - 1) / kSector);
        NoteLength();
    }

    std::unique_ptr<CFileHandle> m_real;
    CFaultyFileSystem& m_fs;
    std::shared_ptr<CFaultyFileSystem::SFileState> m_state;
};

}  // namespace

std::shared_ptr<CFaultyFileSystem::SFileState> CFaultyFileSystem::StateFor(const QString& path) {
    // Makes an empty state the first time a path is seen; the returned pointer is shared with
    // handles and logs.
    auto& slot = m_files[Absolute(path)];
    if (!slot) slot = std::make_shared<SFileState>();
    return slot;
}

std::unique_ptr<CFileHandle> CFaultyFileSystem::OpenTracked(const QString& path, EOpenMode mode,
                                                            bool exclusive, EIoError* error) {
    const bool creates = mode == EOpenMode::CreateTruncate || mode == EOpenMode::CreateNew;
    // After the cut nothing can be created, but opening without creating still works.
    if (m_powerCut && creates) {
        if (error) *error = EIoError::Other;
        return nullptr;
    }
    auto open = [&](EOpenMode m) {
        return exclusive ? Inner().OpenExclusive(path, m, error) : Inner().Open(path, m, error);
    };
    const QString abs = Absolute(path);
    const SFileStatus before = Inner().Status(path);
    if (Tracking() && mode == EOpenMode::CreateTruncate && before.exists && !before.isFolder) {
        // Truncating an existing file is a change a cut may undo: open it as it is and cut
        // it through the tracking handle.
        auto real = open(EOpenMode::ReadWrite);
        if (!real) return nullptr;
        auto handle = std::make_unique<CFaultyHandle>(std::move(real), *this, StateFor(abs));
        // Truncating through SetLength records the cut-off sectors and the old length; on failure
        // the handle is dropped and the error reported.
        if (const EIoError e = handle->SetLength(0); e != EIoError::Ok) {
            if (error) *error = e;
            return nullptr;
        }
        return handle;
    }
    auto real = open(mode);
    if (!real) return nullptr;
    std::shared_ptr<SFileState> state;
    // A fresh state replaces any old one at this path, so undoing the Create removes only this
    // file; its history starts at length 0.
    if (creates && !before.exists) {
        // A new file: a new identity, whose name a cut may take away again.
        state = std::make_shared<SFileState>();
        m_files[abs] = state;
        if (Tracking()) {
            state->lengths.push_back(0);
            LogNameChange({SNameChange::Create, {}, abs, state, nullptr});
        }
    } else {
        state = StateFor(abs);
    }
    return std::make_unique<CFaultyHandle>(std::move(real), *this, std::move(state));
}

std::unique_ptr<CFileHandle> CFaultyFileSystem::OpenExclusive(const QString& path, EOpenMode mode, EIoError* error) {
    return OpenTracked(path, mode, true, error);
}

std::unique_ptr<CFileHandle> CFaultyFileSystem::Open(const QString& path, EOpenMode mode, EIoError* error) {
    return OpenTracked(path, mode, false, error);
}

EIoError CFaultyFileSystem::Rename(const QString& from, const QString& to) {
    std::size_t one = 1;
    // A rename can fault like a one-byte write, and any fault becomes Other.
    if (OnWrite(one) != EIoError::Ok) return EIoError::Other;
    const QString absFrom = Absolute(from);
    const QString absTo = Absolute(to);
    std::shared_ptr<SFileState> replaced;
    // The file about to be overwritten is read whole now, so undoing the rename can restore it.
    if (Tracking() && Inner().Status(to).exists) {
        replaced = StateFor(absTo);
        Capture(absTo, *replaced);
    }
    const EIoError e = Inner().Rename(from, to);
    if (e != EIoError::Ok) return e;
    // The state follows the name, so open handles and the log keep pointing at the same file; a
    // failed rename in Inner changes nothing here.
    const std::shared_ptr<SFileState> file = StateFor(absFrom);
    m_files.erase(absFrom);
    m_files[absTo] = file;
    if (Tracking()) LogNameChange({SNameChange::Rename, absFrom, absTo, file, replaced});
    return e;
}

EIoError CFaultyFileSystem::Remove(const QString& path) {
    if (m_powerCut) return EIoError::Other;
    if (!Tracking()) {
        const EIoError e = Inner().Remove(path);
        if (e == EIoError::Ok) m_files.erase(Absolute(path));
        return e;
    }
    const QString abs = Absolute(path);
    const std::shared_ptr<SFileState> file = StateFor(abs);
    // Capture sets captured; on a failed remove the old flag comes back, so ApplyPowerLoss still
    // reads the file as it is at the cut.
    const bool wasCaptured = file->captured;
    Capture(abs, *file);
    const EIoError e = Inner().Remove(path);
    if (e != EIoError::Ok) {
        file->captured = wasCaptured;
        return e;
    }
    m_files.erase(abs);
    LogNameChange({SNameChange::Remove, {}, abs, file, nullptr});
    return e;
}

EIoError CFaultyFileSystem::SyncFolder(const QString& folder) {
    if (!OnSync()) return EIoError::Other;
    const EIoError e = Inner().SyncFolder(folder);
    // Syncing a folder makes its name changes permanent, so a cut can no longer undo them.
    if (e == EIoError::Ok && Tracking()) m_unsyncedNames.erase(Absolute(folder));
    return e;
}

void CFaultyFileSystem::LogNameChange(SNameChange change) {
    // Logs stay in call order per destination folder, so each folder loses its own tail.
    m_unsyncedNames[FolderOf(change.to)].push_back(std::move(change));
}

void CFaultyFileSystem::Capture(const QString& path, SFileState& state) {
    QFile f(path);
    state.content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    state.captured = true;
}

void CFaultyFileSystem::TrackPowerLoss() {
    // States are reset in place rather than replaced, so handles that already hold one start
    // afresh too.
    for (auto& [path, state] : m_files) *state = SFileState();
    m_unsyncedNames.clear();
    m_tracking = true;
    m_powerCut = false;
}

void CFaultyFileSystem::StopTracking() {
    for (auto& [path, state] : m_files) *state = SFileState();
    m_unsyncedNames.clear();
    m_tracking = false;
    m_powerCut = false;
}

// Example: a file with two changed sectors and lengths 0 then 4096, plus its Create in a folder
// log, counts 2 + 1 + 1 = 4; a state met in both the map and a log counts once.
int CFaultyFileSystem::UnsyncedChanges() const {
    std::set<const SFileState*> seen;
    int n = 0;
    auto count = [&](const std::shared_ptr<SFileState>& s) {
        if (!s || !seen.insert(s.get()).second) return;
        n += int(s->sectors.size()) + std::max(0, int(s->lengths.size()) - 1);
    };
    for (const auto& [path, s] : m_files) count(s);
    for (const auto& [folder, log] : m_unsyncedNames) {
        n += int(log.size());
        for (const SNameChange& c : log) {
            count(c.file);
            count(c.replaced);
        }
    }
    return n;
}

void CFaultyFileSystem::ApplyPowerLoss(ELoss loss, std::uint32_t seed) {
    // From here on, creating files, changing lengths and removing files fail.
    m_powerCut = true;
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) {  // an index in [0, n]
        return std::size_t(std::uniform_int_distribution<std::size_t>(0, n)(rng));
    };
    // What every file held when the power went; taken once, so that every call starts
    // from the same moment.
    for (auto& [path, state] : m_files)
        if (!state->captured) Capture(path, *state);

    // The names: the tail of each folder's unsynced changes is undone.
    std::map<QString, std::shared_ptr<SFileState>> names = m_files;
    std::set<QString> rewrite;
    for (const auto& [path, state] : m_files)
        if (Dirty(*state)) rewrite.insert(path);
    for (const auto& [folder, log] : m_unsyncedNames) {
        // None and Alternate keep every name change, All undoes each one, and other losses keep a
        // random prefix: keeping 1 of 3 undoes entries 2 then 1, newest first.
        const std::size_t keep = loss == ELoss::None || loss == ELoss::Alternate ? log.size()
                                 : loss == ELoss::All                            ? 0
                                                                                 : pick(log.size());
        for (std::size_t i = log.size(); i-- > keep;) {
            const SNameChange& c = log[i];
            switch (c.kind) {
                case SNameChange::Create:
                    names.erase(c.to);
                    break;
                case SNameChange::Rename:
                    names.erase(c.to);
                    names[c.from] = c.file;
                    if (c.replaced) names[c.to] = c.replaced;
                    break;
                case SNameChange::Remove:
                    names[c.to] = c.file;
                    break;
            }
        }
        // Every path a log names is rewritten, whether or not its change was kept.
        for (const SNameChange& c : log) {
            rewrite.insert(c.to);
            if (!c.from.isEmpty()) rewrite.insert(c.from);
        }
    }

    // The data: each unsynced length and sector comes back in one of its states.
    auto contentOf = [&](const SFileState& s) {
        QByteArray bytes = s.content;
        if (loss == ELoss::None) return bytes;
        if (!s.lengths.empty() && loss != ELoss::Alternate) {
            // All takes the oldest noted length and a random loss takes any noted one, padding
            // growth with zeros; Alternate keeps the length at the cut.
            const std::size_t i = loss == ELoss::All ? 0 : pick(s.lengths.size() - 1);
            bytes.resize(qsizetype(s.lengths[i]), '\0');
        }
        // Alternate restores the oldest state where sector plus seed is even and keeps the cut's
        // state elsewhere; All restores the oldest state everywhere.
        for (const auto& [sector, versions] : s.sectors) {
            // Index versions.size() stands for the state at the cut, already in `bytes`.
            const std::size_t i = loss == ELoss::All         ? 0
                                  : loss == ELoss::Alternate ? ((sector + seed) % 2 == 0 ? 0 : versions.size())
                                                             : pick(versions.size());
            if (i == versions.size()) continue;
            const std::uint64_t at = sector * kSector;
            // Sectors past the chosen length are skipped and one that crosses it is cut short:
            // with 1000 bytes, sector 1 copies 488.
            if (at >= std::uint64_t(bytes.size())) continue;
            const qsizetype n = qsizetype(std::min<std::uint64_t>(kSector, bytes.size() - at));
            std::copy_n(versions[i].constData(), n, bytes.data() + at);
        }
        return bytes;
    };

    // All affected paths are deleted first, and only those that still have a name are written, so
    // an undone Create or Rename leaves its path absent.
    for (const QString& path : rewrite) QFile::remove(path);
    for (const QString& path : rewrite) {
        const auto it = names.find(path);
        if (it == names.end()) continue;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(contentOf(*it->second));
    }
}
