# The sidebar's month calendar and its month and year popups on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_calenderctl_tests ${CMAKE_CURRENT_LIST_DIR}/calenderctl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fakesidebarhost.h)
target_link_libraries(shell_calenderctl_tests PRIVATE Qt6::Test)
