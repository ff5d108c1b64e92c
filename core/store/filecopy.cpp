#include "core/store/filecopy.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/resources/stringids.h"
#include "core/store/filesystem.h"
#include "core/store/uiport.h"

namespace {

// One copy: owns the progress window, the open files and the temporary file until the
// outcome is known.
class CCopyRun {
public:
    CCopyRun(CFileSystem& fs, const QString& source, const QString& target, CUiPort& ui,
             std::optional<int> progressTitleId)
        : m_fs(fs),
          m_source(source),
          m_target(target),
          m_temp(CFileCopy::TemporaryPath(target)),
          m_ui(ui),
          m_progress(progressTitleId.has_value()) {
        if (m_progress) m_ui.ProgressOpen(*progressTitleId);
    }

    CFileCopy::EResult Run() {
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

        std::vector<char> buffer(
            std::size_t(std::min<std::uint64_t>(total, CFileCopy::kChunkSize)));
        std::uint64_t done = 0;
        while (done < total) {
            const std::size_t size =
                std::size_t(std::min<std::uint64_t>(total - done, buffer.size()));
            const SIoResult read = m_in->ReadAt(done, buffer.data(), size);
            if (!read.Ok()) return Fail(read.error);
            const SIoResult written = m_out->WriteAt(done, buffer.data(), size);
            if (!written.Ok()) return Fail(written.error);
            done += size;
            if (Pump(int(done * 100 / total))) return Cancel();
        }
        if (total == 0 && Pump(100)) return Cancel();

        if (const EIoError r = m_out->Sync(); r != EIoError::Ok) return Fail(r);
        m_out.reset();
        m_in.reset();
        if (const EIoError r = m_fs.Rename(m_temp, m_target); r != EIoError::Ok) return Fail(r);
        m_tempMade = false;
        m_targetLock.reset();
        // The new file is in place; a folder that cannot be synced loses only durability.
        (void)m_fs.SyncFolder(QFileInfo(m_target).absolutePath());
        CloseProgress();
        return CFileCopy::EResult::Copied;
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

    CFileCopy::EResult Fail(EIoError error) {
        Discard();
        CloseProgress();
        m_ui.ShowSystemError(
            CFileSystem::ErrorText(error == EIoError::Ok ? EIoError::Other : error));
        return CFileCopy::EResult::Failed;
    }

    CFileCopy::EResult Cancel() {
        Discard();
        CloseProgress();
        m_ui.ShowMessage(StrId::Aborted, {}, CUiPort::EIcon::Information);
        return CFileCopy::EResult::Cancelled;
    }

    CFileSystem& m_fs;
    const QString m_source;
    const QString m_target;
    const QString m_temp;
    CUiPort& m_ui;
    bool m_progress;
    bool m_tempMade = false;
    std::unique_ptr<CFileHandle> m_in;
    std::unique_ptr<CFileHandle> m_out;
    std::unique_ptr<CFileHandle> m_targetLock;
};

}  // namespace

QString CFileCopy::TemporaryPath(const QString& target) {
    return target + QStringLiteral(".lvpart");
}

CFileCopy::EResult CFileCopy::CopyFile(CFileSystem& fs, const QString& source,
                                       const QString& target, CUiPort& ui,
                                       std::optional<int> progressTitleId) {
    return CCopyRun(fs, source, target, ui, progressTitleId).Run();
}
