# The sidebar around the month calendar and the day list, in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/daybar.cpp ${CMAKE_CURRENT_LIST_DIR}/daybar.h
)
