// The entry point of lumivane-cli's picture module (lumivane-cli-pictures.so), shared by the
// module that defines it and CCliPictures, which loads the module and calls it.
//
// The picture work links Qt Gui and libexiv2; only `attach`, `import` and `migrate` need it.
// Kept in a module that the tool loads for those commands, it costs every other command
// (search, export, check, ...) nothing at start-up. The module holds the picture library's
// own code and takes everything of the core from the tool that loads it (the tool exports
// its symbols), so both run the same core.
#pragma once

#include <QString>

class CPictureSupport;
class CUiPort;

// Makes the picture interface of the program (a CQtPictureSupport) reporting on `ui`, its
// files in `temporaryFolder`; the caller deletes it before the module could go.
using CliNewPictureSupport = CPictureSupport* (*)(CUiPort* ui, const QString& temporaryFolder);
inline constexpr char kCliNewPictureSupport[] = "LumivaneCliNewPictureSupport";
// The module's file name: beside the tool in the build folder, in lib/lumivane below the
// installation prefix.
inline constexpr char kCliPictureModuleName[] = "lumivane-cli-pictures.so";
