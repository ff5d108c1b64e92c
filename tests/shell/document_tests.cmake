# The diary document and its window through the real main frame on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_shell_test(shell_document_tests ${CMAKE_CURRENT_LIST_DIR}/lumivanedoc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h)
target_link_libraries(shell_document_tests PRIVATE Qt6::Test)
