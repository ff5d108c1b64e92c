#include "tools/clipicturemodule.h"

#include "core/pictures/qtpicturesupport.h"

extern "C" CPictureSupport* LumivaneCliNewPictureSupport(CUiPort* ui,
                                                         const QString& temporaryFolder) {
    return new CQtPictureSupport(ui, temporaryFolder);
}

// The entry point has the type the loader calls it by.
[[maybe_unused]] static constexpr CliNewPictureSupport kEntryPoint = &LumivaneCliNewPictureSupport;
