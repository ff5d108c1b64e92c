#include "core/pictures/qtpicturesupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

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

CQtPictureSupport::CQtPictureSupport(CUiPort* ui, QString temporaryFolder, double dpiScale)
    : m_ui(ui), m_folder(std::move(temporaryFolder)), m_dpiScale(dpiScale > 0 ? dpiScale : 1.0) {}

bool CQtPictureSupport::IsPicture(const QString& fileName) const {
    return PictureFiles::IsPictureName(fileName);
}

QString CQtPictureSupport::NewWorkFolder() {
    QDir root(m_folder.isEmpty() ? QDir::tempPath() : m_folder);
    if (!root.exists()) root.mkpath(QStringLiteral("."));
    // Folders of earlier attaches are empty once the store deleted their file.
    for (const QString& old : root.entryList({QStringLiteral("pic-*")}, QDir::Dirs))
        root.rmdir(old);
    for (int tries = 0; tries < 1000; ++tries) {
        const QString name =
            QStringLiteral("pic-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_serial);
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
