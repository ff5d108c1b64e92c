#include "core/store/filecopy.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "core/resources/stringids.h"
#include "core/store/filesystem.h"
#include "core/store/uiport.h"
#include "core/store/writebehind.h"

// One copy: owns the progress window, the open files and the temporary file until the
// outcome is known.
class CFileCopyRun {
public:
    CFileCopyRun(CFileSystem& fs, const QString& source, const QString& target, CUiPort& ui,
             std::optional<int> progressTitleId)
        : m_fs(fs),
          m_source(source),
          m_target(target),
          m_temp(CFileCopy::TemporaryPath(target)),
          m_ui(ui),
          m_progress(progressTitleId.has_value()) {
        if (m_progress) m_ui.ProgressOpen(*progressTitleId);
    }

    // Everything up to the copy's bytes in the temporary file (with `bytesLater`, up to the
    // temporary file's reservation); the rest is the result's Finish.
    std::unique_ptr<CUnfinishedCopy> Run(CFileCopy::EResult* result, bool bytesLater = false) {
        m_result = result;
        if (SameFile()) return Fail(EIoError::InUse);

        EIoError e = EIoError::Ok;
        m_in = m_fs.Open(m_source, CFileSystem::EOpenMode::ReadOnly, &e);
        if (!m_in) return Fail(e);

        const SFileStatus target = m_fs.Status(m_target);
        if (target.exists) {
            if (target.isFolder) return Fail(EIoError::IsFolder);
            if (!target.writable) return Fail(EIoError::ReadOnly);
            // Held until the rename: a target that another opener holds exclusively (a store
            // in use) is refused, and none can take it while the copy replaces it.
            // Opened for writing, so the lock is not shared even with readers.
            m_targetLock = m_fs.OpenExclusive(m_target, CFileSystem::EOpenMode::ReadWrite, &e);
            if (!m_targetLock) return Fail(e);
        }

        m_out = m_fs.OpenExclusive(m_temp, CFileSystem::EOpenMode::CreateTruncate, &e);
        if (!m_out) return Fail(e);
        m_tempMade = true;

        const std::uint64_t total = m_in->Length();
        // Reserving the whole length first finds a full disk before any data is copied.
        if (total > 0) {
            if (const EIoError r = m_out->SetLength(total); r != EIoError::Ok) return Fail(r);
        }
        if (Pump(0)) return Cancel();
        if (bytesLater) {
            CloseProgress();
            m_tempMade = false;
            *result = CFileCopy::EResult::Copied;
            return std::unique_ptr<CUnfinishedCopy>(new CUnfinishedCopy(
                m_fs, m_temp, m_target, std::move(m_out), std::move(m_targetLock), std::move(m_in)));
        }

        // File to file, in the kernel where it can; a chunk at a time for progress and cancel.
        const std::uint64_t chunk = CFileCopy::ChunkFor(total);
        CWriteBehind behind;
        std::uint64_t done = 0;
        while (done < total) {
            const std::uint64_t size = std::min<std::uint64_t>(total - done, chunk);
            const SIoResult copied = m_out->CopyRangeFrom(*m_in, done, done, size);
            if (!copied.Ok()) return Fail(copied.error);
            behind.Note(*m_out, done, size);
            done += size;
            if (Pump(int(done * 100 / total))) return Cancel();
        }
        if (total == 0 && Pump(100)) return Cancel();

        m_in.reset();
        CloseProgress();
        m_tempMade = false;
        *result = CFileCopy::EResult::Copied;
        return std::unique_ptr<CUnfinishedCopy>(new CUnfinishedCopy(
            m_fs, m_temp, m_target, std::move(m_out), std::move(m_targetLock)));
    }

private:
    // Whether the source is the target, or the temporary file that would truncate it.
    bool SameFile() const {
        const QString source = QFileInfo(m_source).canonicalFilePath();
        return !source.isEmpty() && (source == QFileInfo(m_target).canonicalFilePath() ||
                                     source == QFileInfo(m_temp).canonicalFilePath());
    }

    bool Pump(int percent) { return m_progress && m_ui.ProgressPump(percent); }

    void CloseProgress() {
        if (m_progress) m_ui.ProgressClose();
        m_progress = false;
    }

    // Drops the temporary file, if this copy made it; the target was never touched.
    void Discard() {
        m_in.reset();
        m_out.reset();
        if (m_tempMade) (void)m_fs.Remove(m_temp);
        m_targetLock.reset();
    }

    std::unique_ptr<CUnfinishedCopy> Fail(EIoError error) {
        Discard();
        CloseProgress();
        m_ui.ShowSystemError(
            CFileSystem::ErrorText(error == EIoError::Ok ? EIoError::Other : error));
        *m_result = CFileCopy::EResult::Failed;
        return nullptr;
    }

    std::unique_ptr<CUnfinishedCopy> Cancel() {
        Discard();
        CloseProgress();
        m_ui.ShowMessage(StrId::Aborted, {}, CUiPort::EIcon::Information);
        *m_result = CFileCopy::EResult::Cancelled;
        return nullptr;
    }

    CFileSystem& m_fs;
    const QString m_source;
    const QString m_target;
    const QString m_temp;
    CUiPort& m_ui;
    bool m_progress;
    bool m_tempMade = false;
    CFileCopy::EResult* m_result = nullptr;
    std::unique_ptr<CFileHandle> m_in;
    std::unique_ptr<CFileHandle> m_out;
    std::unique_ptr<CFileHandle> m_targetLock;
};

std::uint64_t CFileCopy::ChunkFor(std::uint64_t total) {
    // Whole multiples of kChunkSize, about a hundred for a large file.
    const std::uint64_t hundredth = (total / 100 + kChunkSize - 1) / kChunkSize * kChunkSize;
    return std::max<std::uint64_t>(kChunkSize, hundredth);
}

QString CFileCopy::TemporaryPath(const QString& target) {
    return target + QStringLiteral(".lvpart");
}

CUnfinishedCopy::CUnfinishedCopy(CFileSystem& fs, QString temp, QString target,
                                 std::unique_ptr<CFileHandle> out,
                                 std::unique_ptr<CFileHandle> targetLock,
                                 std::unique_ptr<CFileHandle> in)
    : m_fs(fs),
      m_temp(std::move(temp)),
      m_target(std::move(target)),
      m_out(std::move(out)),
      m_targetLock(std::move(targetLock)),
      m_in(std::move(in)) {}

CUnfinishedCopy::~CUnfinishedCopy() { Drop(); }

void CUnfinishedCopy::Drop() {
    m_in.reset();
    if (!m_out) return;
    m_out.reset();
    (void)m_fs.Remove(m_temp);
    m_targetLock.reset();
}

EIoError CUnfinishedCopy::CopyBytes() {
    // The temporary file was reserved at the source's length when the copy started.
    const std::uint64_t total = m_out->Length();
    const std::uint64_t chunk = CFileCopy::ChunkFor(total);
    CWriteBehind behind;
    for (std::uint64_t done = 0; done < total;) {
        const std::uint64_t size = std::min<std::uint64_t>(total - done, chunk);
        const SIoResult copied = m_out->CopyRangeFrom(*m_in, done, done, size);
        if (!copied.Ok()) return copied.error;
        behind.Note(*m_out, done, size);
        done += size;
    }
    // A source that grew meanwhile is not a copy of one moment: its writer should have waited.
    if (m_in->Length() != total) return EIoError::Short;
    m_in.reset();
    return EIoError::Ok;
}

EIoError CUnfinishedCopy::Finish() {
    if (!m_out) return EIoError::Other;
    if (m_in) {
        if (const EIoError r = CopyBytes(); r != EIoError::Ok) {
            Drop();
            return r;
        }
    }
    if (const EIoError r = m_out->Sync(); r != EIoError::Ok) {
        Drop();
        return r;
    }
    m_out.reset();
    if (const EIoError r = m_fs.Rename(m_temp, m_target); r != EIoError::Ok) {
        (void)m_fs.Remove(m_temp);
        m_targetLock.reset();
        return r;
    }
    m_targetLock.reset();
    // The new file is in place; a folder that cannot be synced loses only durability.
    (void)m_fs.SyncFolder(QFileInfo(m_target).absolutePath());
    return EIoError::Ok;
}

std::unique_ptr<CUnfinishedCopy> CFileCopy::CopyUnfinished(CFileSystem& fs, const QString& source,
                                                           const QString& target, CUiPort& ui,
                                                           std::optional<int> progressTitleId,
                                                           EResult* result) {
    EResult ignored = EResult::Failed;
    return CFileCopyRun(fs, source, target, ui, progressTitleId).Run(result ? result : &ignored);
}

std::unique_ptr<CUnfinishedCopy> CFileCopy::StartCopy(CFileSystem& fs, const QString& source,
                                                      const QString& target, CUiPort& ui) {
    EResult result = EResult::Failed;
    return CFileCopyRun(fs, source, target, ui, std::nullopt).Run(&result, /*bytesLater=*/true);
}

CFileCopy::EResult CFileCopy::CopyFile(CFileSystem& fs, const QString& source,
                                       const QString& target, CUiPort& ui,
                                       std::optional<int> progressTitleId) {
    EResult result = EResult::Failed;
    const std::unique_ptr<CUnfinishedCopy> copy =
        CopyUnfinished(fs, source, target, ui, progressTitleId, &result);
    if (!copy) return result;
    return Finish(*copy, ui);
}

CFileCopy::EResult CFileCopy::Finish(CUnfinishedCopy& copy, CUiPort& ui) {
    const EIoError e = copy.Finish();
    if (e == EIoError::Ok) return EResult::Copied;
    ui.ShowSystemError(CFileSystem::ErrorText(e));
    return EResult::Failed;
}
