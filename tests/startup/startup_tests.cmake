# Headless start-up pieces: entry captions, recently-opened list, tab list, backup files and
# the safe file copy.
lumivane_test(startup_core_tests
    datecaption_test.cpp
    recentlist_test.cpp
    tablist_test.cpp
    backupfiles_test.cpp
    filecopy_test.cpp)
