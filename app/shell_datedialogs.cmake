# Shell sources: the other-settings dialog and the date dialogs.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/datechangedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/datechangedlg.h
    ${CMAKE_CURRENT_LIST_DIR}/specifydatedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/specifydatedlg.h
    ${CMAKE_CURRENT_LIST_DIR}/specifyyearmonthdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/specifyyearmonthdlg.h
    ${CMAKE_CURRENT_LIST_DIR}/startsettingdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/startsettingdlg.h
)
