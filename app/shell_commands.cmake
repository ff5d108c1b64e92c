# Shell sources: commands.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/commandtable.cpp ${CMAKE_CURRENT_LIST_DIR}/commandtable.h
    ${CMAKE_CURRENT_LIST_DIR}/menubuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/menubuilder.h
)
