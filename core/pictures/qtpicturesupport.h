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
#pragma once

#include <QString>

#include "core/store/datekey.h"
#include "core/store/picturesupport.h"

class CDiaryStore;
class CUiPort;

class CQtPictureSupport : public CPictureSupport {
public:
    // `dpiScale` scales the thumbnail box (1.0 at 96 DPI).
    CQtPictureSupport(CUiPort* ui, QString temporaryFolder, double dpiScale = 1.0);

    void SetUiPort(CUiPort* ui) { m_ui = ui; }
    void SetTemporaryFolder(const QString& folder) { m_folder = folder; }

    bool IsPicture(const QString& fileName) const override;
    std::optional<QString> Prepare(const QString& path, bool shrink, std::uint32_t maxSide,
                                   bool copy, bool& temporary) override;
    std::optional<QByteArray> MakeThumbnail(const QByteArray& pictureBytes) override;

    // Replaces the sidebar thumbnail record of attachment `number` of `key` with one of
    // `rotation`. False when the picture cannot be read or decoded, or the store refuses.
    [[nodiscard]] bool RebuildThumbnail(CDiaryStore& store, const CDateKey& key,
                                        std::uint32_t number, int rotation);

private:
    QString NewWorkFolder();

    CUiPort* m_ui;
    QString m_folder;
    double m_dpiScale;
    int m_serial = 0;
};
