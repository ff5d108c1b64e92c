# The body editor's text commands, in the headless core.
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/bodyedits.cpp ${CMAKE_CURRENT_LIST_DIR}/bodyedits.h
)
