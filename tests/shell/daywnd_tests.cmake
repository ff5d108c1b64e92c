# The sidebar's day list and its date menus on the offscreen platform: menus by state and
# swatches, smooth scrolling, painted rows, clicks, context menus and dragging out.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_daywnd_tests ${CMAKE_CURRENT_LIST_DIR}/daywnd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fakesidebarhost.h)
target_link_libraries(shell_daywnd_tests PRIVATE Qt6::Test)
