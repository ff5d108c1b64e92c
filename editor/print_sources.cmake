# Printing of the diary body, its print preview and the printer setup, in the Qt shell.
find_package(Qt6 REQUIRED COMPONENTS PrintSupport GLOBAL)
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/diaryprinter.cpp ${CMAKE_CURRENT_LIST_DIR}/diaryprinter.h
)
target_link_libraries(lumivane_shell PUBLIC Qt6::PrintSupport)
