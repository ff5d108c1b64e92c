# Shell sources: the other-settings dialog and the date dialogs.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/datechangedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/datechangedlg.h
    ${CMAKE_CURRENT_LIST_DIR}/choosedatedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/choosedatedlg.h
    ${CMAKE_CURRENT_LIST_DIR}/chooseyearmonthdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/chooseyearmonthdlg.h
    ${CMAKE_CURRENT_LIST_DIR}/startsettingdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/startsettingdlg.h
)
