# Helpers shared by every target of the project: the include root, the compiler cache and the
# precompiled headers.

# ccache as the compiler launcher when it is installed (a rebuild after switching branches or
# in a fresh clone on the same machine then reuses what was compiled before).
find_program(LUMIVANE_CCACHE ccache)
if(LUMIVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Paths below the source folder are hashed relative to it, so another clone reuses the cache;
    # precompiled headers are only cached when ccache may ignore their defines and time stamps.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${LUMIVANE_CCACHE})
endif()

# Every header is included by its path from the top of the source tree ("core/store/diarystore.h");
# generated headers (build settings, id headers) from the build tree's generated folder.
set(LUMIVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# Precompiled headers: one set for the headless code, one for the widgets, each with GoogleTest
# for the test programs. A target reuses the compiled set of a small holder target, so each set
# is compiled once per build folder.
set(LUMIVANE_PCH_CORE <QByteArray> <QDate> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QString>
    <QStringList> <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <vector>)
set(LUMIVANE_PCH_SHELL ${LUMIVANE_PCH_CORE} <QtWidgets>)
set(LUMIVANE_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# lumivane_pch_holder(name LIBRARIES... HEADERS...): an object library that only compiles the
# precompiled header set, with the same include folders and links as its users.
function(lumivane_pch_holder name)
    cmake_parse_arguments(ARG "" "" "LIBRARIES;HEADERS" ${ARGN})
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(GENERATE OUTPUT ${_src} CONTENT "// Compiles the precompiled headers of ${name}.\n")
    add_library(${name} OBJECT ${_src})
    target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${LUMIVANE_GENERATED_DIR})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# lumivane_use_pch(target holder): compiles the target with the holder's precompiled headers.
function(lumivane_use_pch target holder)
    if(LUMIVANE_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${holder})
    endif()
endfunction()

option(LUMIVANE_PRECOMPILED_HEADERS "Compile Qt and GoogleTest headers once per build folder" ON)
if(LUMIVANE_PRECOMPILED_HEADERS)
    # A set the compiler would silently skip (a target whose Qt modules differ from its holder's)
    # fails the build instead of making it slow.
    add_compile_options(-Werror=invalid-pch)
endif()

# lumivane_core_library(name SOURCES... LINKS...): one folder of the headless core as a static
# library.
function(lumivane_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${LUMIVANE_GENERATED_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    lumivane_use_pch(${name} lumivane_pch_core)
endfunction()
