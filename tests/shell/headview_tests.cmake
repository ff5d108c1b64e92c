# The diary window's header on the offscreen platform: tab strip, title row, menus, focus.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_headview_tests ${CMAKE_CURRENT_LIST_DIR}/headview_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h ${CMAKE_CURRENT_LIST_DIR}/fakediary.h)
target_link_libraries(shell_headview_tests PRIVATE Qt6::Test)
