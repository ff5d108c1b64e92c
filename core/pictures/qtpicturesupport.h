// CQtPictureSupport: the picture interface the program and the command-line tool hand to
// every store they open (main store, migration, import, `lumivane-cli attach`).
//
// Before a picture is stored it converts a WebP file to the smaller of PNG and JPEG, tests
// that the picture decodes, and, when the store asks for it, scales a large JPEG or PNG down
// (PictureFiles::ScaleDown); the files it makes lie in a folder of their own inside the
// temporary folder given at construction, and the store deletes each after attaching. It
// makes the sidebar thumbnail (a BMP file image) of a picture, and after a rotation replaces
// a stored thumbnail record with one of the new rotation. Failure: a picture that does not
// decode shows StrId::PictureReadFailed on the UI port and is not attached; a thumbnail that
// cannot be made is left out.
//
// Before several files are attached one by one, PrepareAhead scales the JPEG and PNG files
// among them on worker threads (one per core), each into a folder of its own, in the order
// given; Prepare then waits for its file's result instead of scaling it again, and only the
// test decode and the messages stay on the calling thread. DropPreparedAhead (and the
// destructor) waits for the workers and removes every result Prepare did not take.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/store/datekey.h"
#include "core/store/picturesupport.h"

class CDiaryStore;
class CUiPort;

class CQtPictureSupport : public CPictureSupport {
public:
    // `dpiScale` scales the thumbnail box (1.0 at 96 DPI).
    CQtPictureSupport(CUiPort* ui, QString temporaryFolder, double dpiScale = 1.0);
    ~CQtPictureSupport() override;
    CQtPictureSupport(const CQtPictureSupport&) = delete;
    CQtPictureSupport& operator=(const CQtPictureSupport&) = delete;

    void SetUiPort(CUiPort* ui) { m_ui = ui; }
    void SetTemporaryFolder(const QString& folder) { m_folder = folder; }

    bool IsPicture(const QString& fileName) const override;
    std::optional<QString> Prepare(const QString& path, bool shrink, std::uint32_t maxSide,
                                   bool copy, bool& temporary) override;
    std::optional<QByteArray> MakeThumbnail(const QByteArray& pictureBytes) override;
    // Starts scaling `paths` ahead for Prepare with these settings (any work ahead is dropped
    // first); nothing for fewer than two pictures, or when Prepare would not scale into a
    // folder of ours (`shrink` or `copy` false).
    void PrepareAhead(const QStringList& paths, bool shrink, std::uint32_t maxSide, bool copy);
    void DropPreparedAhead();

    // Installs this picture interface on `store` and remembers it there for InstalledOn,
    // until this object ends.
    void InstallOn(CDiaryStore& store);
    static CQtPictureSupport* InstalledOn(const CDiaryStore& store);

    // Replaces the sidebar thumbnail record of attachment `number` of `key` with one of
    // `rotation`. False when the picture cannot be read or decoded, or the store refuses.
    [[nodiscard]] bool RebuildThumbnail(CDiaryStore& store, const CDateKey& key,
                                        std::uint32_t number, int rotation);

private:
    class CAhead;
    QString NewWorkFolder(const QString& prefix = QStringLiteral("pic-"));

    CUiPort* m_ui;
    QString m_folder;
    double m_dpiScale;
    int m_serial = 0;
    std::unique_ptr<CAhead> m_ahead;
};
