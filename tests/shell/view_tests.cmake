# The body editor on the offscreen platform: loading and saving, the insertion commands and
# their undo steps, change reports, the clipboard and drops, links, web search, the context
# menu, plain-text mode and read-only stores.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_lumivaneview_tests ${CMAKE_CURRENT_LIST_DIR}/lumivaneview_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h)
target_link_libraries(shell_lumivaneview_tests PRIVATE Qt6::Test)
