# The sidebar in the running program on the offscreen platform.
lumivane_shell_test(shell_daybar_tests ${CMAKE_CURRENT_LIST_DIR}/daybar_test.cpp ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(shell_daybar_tests PRIVATE Qt6::Test)
