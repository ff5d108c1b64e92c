#include "tools/clipictures.h"

#include <QDir>

#include "core/store/diarystore.h"

CCliPictures::CCliPictures(CUiPort* ui)
    : m_folder(QDir(QDir::tempPath()).filePath(QStringLiteral("lumivane-cli-XXXXXX"))),
      m_support(ui, m_folder.path()) {}

void CCliPictures::InstallOn(CDiaryStore& store) { store.SetPictureSupport(&m_support); }
