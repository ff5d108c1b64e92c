// CCliPictures: the picture work of the program for a command of lumivane-cli.
//
// It owns a private temporary folder (mode 0700, removed with the object) and the
// CQtPictureSupport the program uses, and installs it on a store, so that `attach`, `import`
// and `migrate` convert WebP files, scale pictures by the store's setting and make the
// thumbnail records exactly as the program does. Messages go to the UI port given.
#pragma once

#include <QTemporaryDir>

#include "core/pictures/qtpicturesupport.h"

class CDiaryStore;
class CUiPort;

class CCliPictures {
public:
    explicit CCliPictures(CUiPort* ui);
    void InstallOn(CDiaryStore& store);
    CQtPictureSupport& Support() { return m_support; }

private:
    QTemporaryDir m_folder;
    CQtPictureSupport m_support;
};
