# Helpers shared by every target of the project: the include root and the compiler cache.

# ccache as the compiler launcher when it is installed (a rebuild after switching branches or
# in a fresh clone on the same machine then reuses what was compiled before).
find_program(LUMIVANE_CCACHE ccache)
if(LUMIVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Paths below the source folder are hashed relative to it, and the build folder is not
    # hashed (ccache would otherwise hash it whenever debug information is made), so another
    # clone reuses the cache; an object taken from the cache names the source paths of the
    # clone that compiled it first in its line tables. Qt Test defines the test's source and
    # build folders on every test source; nothing here reads them (the tests have their own
    # main), so they are left out of the hash.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
        "CCACHE_NOHASHDIR=true"
        "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
        ${LUMIVANE_CCACHE})
endif()

# Every header is included by its path from the top of the source tree ("core/store/diarystore.h");
# generated headers (build settings, id headers) from the build tree's generated folder.
set(LUMIVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# lumivane_core_library(name SOURCES... LINKS...): one folder of the headless core as a static
# library.
function(lumivane_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${LUMIVANE_GENERATED_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()
