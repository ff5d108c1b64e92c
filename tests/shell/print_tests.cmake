# Printing of the diary body: page layout on a recording device, PDF output, preview and setup.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_diaryprinter_tests ${CMAKE_CURRENT_LIST_DIR}/diaryprinter_test.cpp)
target_link_libraries(shell_diaryprinter_tests PRIVATE Qt6::Test)
