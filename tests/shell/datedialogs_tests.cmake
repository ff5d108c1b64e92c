# The other-settings dialog and the three date dialogs, by control number.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(startsettingdlg_test ${CMAKE_CURRENT_LIST_DIR}/startsettingdlg_test.cpp)
lumivane_shell_test(datedialogs_test ${CMAKE_CURRENT_LIST_DIR}/datedialogs_test.cpp)
target_link_libraries(datedialogs_test PRIVATE Qt6::Test)
