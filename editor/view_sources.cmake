# The body editor of a diary window, in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/lumivaneview.cpp ${CMAKE_CURRENT_LIST_DIR}/lumivaneview.h
)
