# The rich-text model to and from QTextDocument, with RTF through the document.
lumivane_shell_test(shell_bridge_tests ${CMAKE_CURRENT_LIST_DIR}/richtextbridge_test.cpp)
