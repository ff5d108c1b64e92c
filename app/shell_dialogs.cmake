# Shell sources: dialogs, the progress window and the Qt UI port.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/datafiledlg.cpp ${CMAKE_CURRENT_LIST_DIR}/datafiledlg.h
    ${CMAKE_CURRENT_LIST_DIR}/dialogcontrols.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogcontrols.h
    ${CMAKE_CURRENT_LIST_DIR}/passworddlg.cpp ${CMAKE_CURRENT_LIST_DIR}/passworddlg.h
    ${CMAKE_CURRENT_LIST_DIR}/passwordtextbox.cpp ${CMAKE_CURRENT_LIST_DIR}/passwordtextbox.h
    ${CMAKE_CURRENT_LIST_DIR}/progresswnd.cpp ${CMAKE_CURRENT_LIST_DIR}/progresswnd.h
    ${CMAKE_CURRENT_LIST_DIR}/pwchangedlg.cpp ${CMAKE_CURRENT_LIST_DIR}/pwchangedlg.h
    ${CMAKE_CURRENT_LIST_DIR}/qtuiport.cpp ${CMAKE_CURRENT_LIST_DIR}/qtuiport.h
    ${CMAKE_CURRENT_LIST_DIR}/securitydlg.cpp ${CMAKE_CURRENT_LIST_DIR}/securitydlg.h
)
# Headless helper of the folder boxes.
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/folderhistory.cpp ${CMAKE_CURRENT_LIST_DIR}/folderhistory.h
)
