# The rich-text model of an entry body with its RTF reader and writer, in the headless core.
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/richtext.cpp ${CMAKE_CURRENT_LIST_DIR}/richtext.h
    ${CMAKE_CURRENT_LIST_DIR}/rtfreader.cpp ${CMAKE_CURRENT_LIST_DIR}/rtfreader.h
    ${CMAKE_CURRENT_LIST_DIR}/rtfwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/rtfwriter.h
)
