# The diary window's header: tab strip and title row, in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/headview.cpp ${CMAKE_CURRENT_LIST_DIR}/headview.h
    ${CMAKE_CURRENT_LIST_DIR}/tabstrip.cpp ${CMAKE_CURRENT_LIST_DIR}/tabstrip.h
)
