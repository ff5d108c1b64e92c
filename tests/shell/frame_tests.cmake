# The application's start-up and its main frame, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_startup_tests ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h ${CMAKE_CURRENT_LIST_DIR}/../support/scripteddialogs.h)
lumivane_shell_test(shell_mainframe_tests ${CMAKE_CURRENT_LIST_DIR}/mainframe_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h ${CMAKE_CURRENT_LIST_DIR}/../support/scripteddialogs.h)
target_link_libraries(shell_mainframe_tests PRIVATE Qt6::Test)
lumivane_shell_test(shell_bodyfont_tests ${CMAKE_CURRENT_LIST_DIR}/bodyfontdlg_test.cpp)
lumivane_shell_test(shell_datacommands_tests ${CMAKE_CURRENT_LIST_DIR}/datacommands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h ${CMAKE_CURRENT_LIST_DIR}/fakediary.h)
