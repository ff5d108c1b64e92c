# The sidebar's day list and the context menus of its dates, in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/daywnd.cpp ${CMAKE_CURRENT_LIST_DIR}/daywnd.h
    ${CMAKE_CURRENT_LIST_DIR}/daymenus.cpp ${CMAKE_CURRENT_LIST_DIR}/daymenus.h
)
