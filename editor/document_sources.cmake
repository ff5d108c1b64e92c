# The diary document, its window and the registry of open documents with their commands,
# in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/lumivanedoc.cpp ${CMAKE_CURRENT_LIST_DIR}/lumivanedoc.h
    ${CMAKE_CURRENT_LIST_DIR}/childframe.cpp ${CMAKE_CURRENT_LIST_DIR}/childframe.h
    ${CMAKE_CURRENT_LIST_DIR}/diarydocuments.cpp ${CMAKE_CURRENT_LIST_DIR}/diarydocuments.h
)
