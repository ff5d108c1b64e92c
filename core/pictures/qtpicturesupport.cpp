#include "core/pictures/qtpicturesupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/pictures/metadatacopy.h"
#include "core/pictures/picturefiles.h"
#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"

namespace {

QSize Scaled(QSize box, double scale) {
    return QSize(std::max(1, int(std::lround(box.width() * scale))),
                 std::max(1, int(std::lround(box.height() * scale))));
}

}  // namespace

// The files being scaled ahead: worker threads take the jobs in order; each job writes only
// into its own folder, and its result is read once it is done.
class CQtPictureSupport::CAhead {
public:
    struct SJob {
        QString path;    // the file to attach
        QString folder;  // the job's own folder
        QString target;  // the scaled file in it
        PictureFiles::EScaleResult result = PictureFiles::EScaleResult::Failed;
        bool done = false;
        bool taken = false;
    };

    CAhead(std::vector<SJob> jobs, bool shrink, std::uint32_t maxSide, bool copy)
        : m_jobs(std::move(jobs)), m_shrink(shrink), m_maxSide(maxSide), m_copy(copy) {
        MetadataCopy::PrepareForThreads();
        const unsigned threads = unsigned(std::min<std::size_t>(
            std::max(1u, std::thread::hardware_concurrency()), m_jobs.size()));
        for (unsigned t = 0; t < threads; ++t) m_threads.emplace_back([this] { Work(); });
    }
    ~CAhead() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        for (std::thread& t : m_threads) t.join();
        // What was not taken goes; a taken file was the store's to delete.
        for (const SJob& job : m_jobs) {
            if (!job.taken && job.result == PictureFiles::EScaleResult::Scaled) QFile::remove(job.target);
            QDir().rmdir(job.folder);
        }
    }

    // The job of `path` made with these settings, once it is done; nullptr when there is none.
    const SJob* Take(const QString& path, bool shrink, std::uint32_t maxSide, bool copy) {
        if (shrink != m_shrink || maxSide != m_maxSide || copy != m_copy) return nullptr;
        std::unique_lock lock(m_mutex);
        for (SJob& job : m_jobs) {
            if (job.taken || job.path != path) continue;
            m_changed.wait(lock, [&job] { return job.done; });
            job.taken = true;
            return &job;
        }
        return nullptr;
    }

private:
    void Work() {
        for (;;) {
            std::size_t index;
            {
                std::lock_guard lock(m_mutex);
                if (m_stop || m_next >= m_jobs.size()) return;
                index = m_next++;
            }
            const SJob& job = m_jobs[index];
            const PictureFiles::EScaleResult result = PictureFiles::ScaleDown(job.path, job.target, m_maxSide);
            std::lock_guard lock(m_mutex);
            m_jobs[index].result = result;
            m_jobs[index].done = true;
            m_changed.notify_all();
        }
    }

    std::vector<SJob> m_jobs;
    const bool m_shrink;
    const std::uint32_t m_maxSide;
    const bool m_copy;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

CQtPictureSupport::CQtPictureSupport(CUiPort* ui, QString temporaryFolder, double dpiScale)
    : m_ui(ui), m_folder(std::move(temporaryFolder)), m_dpiScale(dpiScale > 0 ? dpiScale : 1.0) {}

namespace {
// Which picture interface each store has (the program's windows reach it through its store).
std::vector<std::pair<const CDiaryStore*, CQtPictureSupport*>>& Installed() {
    static std::vector<std::pair<const CDiaryStore*, CQtPictureSupport*>> installed;
    return installed;
}
}  // namespace

CQtPictureSupport::~CQtPictureSupport() {
    auto& installed = Installed();
    std::erase_if(installed, [this](const auto& entry) { return entry.second == this; });
}

void CQtPictureSupport::InstallOn(CDiaryStore& store) {
    store.SetPictureSupport(this);
    auto& installed = Installed();
    std::erase_if(installed, [&store](const auto& entry) { return entry.first == &store; });
    installed.emplace_back(&store, this);
}

CQtPictureSupport* CQtPictureSupport::InstalledOn(const CDiaryStore& store) {
    for (const auto& [s, support] : Installed())
        if (s == &store) return support;
    return nullptr;
}

void CQtPictureSupport::PrepareAhead(const QStringList& paths, bool shrink, std::uint32_t maxSide,
                                     bool copy) {
    DropPreparedAhead();
    // Only what Prepare would scale into a folder of ours: JPEG and PNG files of the user.
    if (!shrink || !copy) return;
    std::vector<CAhead::SJob> jobs;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const QString lower = name.toLower();
        if (!lower.endsWith(QLatin1String(".jpg")) && !lower.endsWith(QLatin1String(".jpeg")) &&
            !lower.endsWith(QLatin1String(".png")))
            continue;
        if (!IsPicture(name)) continue;
        CAhead::SJob job;
        job.path = path;
        job.folder = NewWorkFolder(QStringLiteral("ahead-"));
        if (job.folder.isEmpty()) break;
        job.target = job.folder + u'/' + name;
        jobs.push_back(std::move(job));
    }
    // One file gains nothing from a worker.
    if (jobs.size() < 2) {
        for (const CAhead::SJob& job : jobs) QDir().rmdir(job.folder);
        return;
    }
    m_ahead = std::make_unique<CAhead>(std::move(jobs), shrink, maxSide, copy);
}

void CQtPictureSupport::DropPreparedAhead() { m_ahead.reset(); }

bool CQtPictureSupport::IsPicture(const QString& fileName) const {
    return PictureFiles::IsPictureName(fileName);
}

QString CQtPictureSupport::NewWorkFolder(const QString& prefix) {
    QDir root(m_folder.isEmpty() ? QDir::tempPath() : m_folder);
    if (!root.exists()) root.mkpath(QStringLiteral("."));
    // Folders of earlier attaches are empty once the store deleted their file (the folders
    // of the work ahead are removed by it).
    for (const QString& old : root.entryList({QStringLiteral("pic-*")}, QDir::Dirs))
        root.rmdir(old);
    for (int tries = 0; tries < 1000; ++tries) {
        const QString name =
            prefix + QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_serial);
        if (root.mkdir(name)) {
            QFile::setPermissions(root.filePath(name),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return root.filePath(name);
        }
    }
    return QString();
}

std::optional<QString> CQtPictureSupport::Prepare(const QString& path, bool shrink,
                                                  std::uint32_t maxSide, bool copy,
                                                  bool& temporary) {
    temporary = false;
    auto refuse = [this]() -> std::optional<QString> {
        if (m_ui) m_ui->Warn(StrId::PictureReadFailed);
        return std::nullopt;
    };
    QString current = path;
    QString work;
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".webp"), Qt::CaseInsensitive)) {
        work = NewWorkFolder();
        if (work.isEmpty()) return refuse();
        auto converted = PictureFiles::ConvertWebP(path, work);
        if (!converted) return refuse();
        current = *converted;
        temporary = true;
    }
    // Scaled ahead on a worker: the scaled file is what is stored.
    if (m_ahead && !temporary) {
        if (const CAhead::SJob* job = m_ahead->Take(path, shrink, maxSide, copy);
            job && job->result == PictureFiles::EScaleResult::Scaled) {
            temporary = true;
            return job->target;
        }
    }
    // A picture is stored only when it decodes: its size first, which is what scaling
    // needs; a picture that is not scaled is decoded whole once.
    QFile file(current);
    if (!file.open(QIODevice::ReadOnly)) return refuse();
    const QByteArray head = file.readAll();
    file.close();
    const auto size = PictureFiles::PictureSize(head);
    if (!size) {
        if (temporary) QFile::remove(current);
        return refuse();
    }
    const bool scalable = shrink && PictureFiles::ScaledDownSize(*size, maxSide) != *size;
    if (scalable) {
        // Pasted pictures already lie in the temporary folder and are scaled in place.
        QString target = current;
        if (!temporary && copy) {
            if (work.isEmpty()) work = NewWorkFolder();
            if (work.isEmpty()) return refuse();
            target = work + u'/' + name;
        }
        switch (PictureFiles::ScaleDown(current, target, maxSide)) {
            case PictureFiles::EScaleResult::Scaled:
                if (target != current && temporary) QFile::remove(current);
                current = target;
                temporary = temporary || target != path;
                return current;
            case PictureFiles::EScaleResult::Unchanged:
                break;
            case PictureFiles::EScaleResult::Failed:
                // A picture that cannot be scaled is stored as it is, if it decodes.
                break;
        }
    }
    if (PictureFiles::DecodePicture(head).isNull()) {
        if (temporary) QFile::remove(current);
        return refuse();
    }
    return current;
}

std::optional<QByteArray> CQtPictureSupport::MakeThumbnail(const QByteArray& pictureBytes) {
    return PictureFiles::MakeSidebarThumbnail(pictureBytes, 0,
                                              Scaled(PictureFiles::kSidebarBox, m_dpiScale));
}

bool CQtPictureSupport::RebuildThumbnail(CDiaryStore& store, const CDateKey& key,
                                         std::uint32_t number, int rotation) {
    CAttachmentHeader header;
    const std::uint64_t position = store.FindAttachment(key, number, &header, true);
    if (position == 0) return false;
    const auto bytes = store.ReadAttachmentData(position);
    if (!bytes) return false;
    const auto thumbnail = PictureFiles::MakeSidebarThumbnail(
        *bytes, rotation, Scaled(PictureFiles::kSidebarBox, m_dpiScale));
    if (!thumbnail) return false;
    if (const std::uint64_t old = store.FindThumbnail(key, number); old != 0) {
        if (!store.FreeRecord(old)) return false;
    }
    return store.AddThumbnailData(*thumbnail, header.name, key, number);
}
