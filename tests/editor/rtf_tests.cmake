# The rich-text model, the RTF reader (real-world samples and malformed input) and writer.
lumivane_test(rtf_tests
    ${CMAKE_CURRENT_LIST_DIR}/rtfreader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtfwriter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtfmalformed_test.cpp)
