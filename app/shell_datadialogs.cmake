# Shell sources: the dialogs of the data commands (export, import, merge, old-version
# migration) and the exit-time warning about temporary files that are still open.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/convertolddlg.cpp ${CMAKE_CURRENT_LIST_DIR}/convertolddlg.h
    ${CMAKE_CURRENT_LIST_DIR}/exportdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/exportdlg.h
    ${CMAKE_CURRENT_LIST_DIR}/failtempdeletedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/failtempdeletedlg.h
    ${CMAKE_CURRENT_LIST_DIR}/importdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/importdlg.h
    ${CMAKE_CURRENT_LIST_DIR}/mergedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/mergedlg.h
)
