// CCliPictures: the picture work of the program for a command of lumivane-cli.
//
// It loads the tool's picture module (clipicturemodule.h: Qt Gui and libexiv2 are loaded
// with it, so only the picture commands pay for them), owns a private temporary folder
// (mode 0700, removed with the object) and the picture interface the program uses
// (CQtPictureSupport, made by the module), and installs it on a store, so that `attach`,
// `import` and `migrate` convert WebP files, scale pictures by the store's setting and make
// the thumbnail records exactly as the program does. Messages go to the UI port given.
//
// The module is looked for beside the tool, then in lib/lumivane below the installation
// prefix (ModulePaths). Contract on failure: Load reports a module that is not there or does
// not load as an error line on the terminal (naming the files tried and the loader's
// reason) and returns false; the command then ends without opening its store, so no
// picture is ever stored without the work the program does on it.
#pragma once

#include <QLibrary>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class CDiaryStore;
class CPictureSupport;
class CTerminalUiPort;
class CUiPort;

class CCliPictures {
public:
    explicit CCliPictures(CUiPort* ui);
    ~CCliPictures();
    CCliPictures(const CCliPictures&) = delete;
    CCliPictures& operator=(const CCliPictures&) = delete;

    // Loads the module and makes the picture interface; false (reported on `terminal`) when
    // either fails.
    [[nodiscard]] bool Load(CTerminalUiPort& terminal);
    // After Load: installs the picture interface on `store`.
    void InstallOn(CDiaryStore& store);
    // After Load: the picture interface.
    CPictureSupport* Support() const { return m_support.get(); }

    // Where the module is looked for, in order.
    static QStringList ModulePaths();

private:
    CUiPort* m_ui;
    QTemporaryDir m_folder;
    QLibrary m_module;
    // Made by the module's code: deleted before anything else of this object goes.
    std::unique_ptr<CPictureSupport> m_support;
};
