# The body editor's text commands (headless core) and the mapping of the rich-text model to
# and from QTextDocument (Qt shell library).
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/bodyedits.cpp ${CMAKE_CURRENT_LIST_DIR}/bodyedits.h
)
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/richtextbridge.cpp ${CMAKE_CURRENT_LIST_DIR}/richtextbridge.h
)
