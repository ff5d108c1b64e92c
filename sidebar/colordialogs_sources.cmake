# The title colour and weather choices dialogs, in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/colorsettingdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/colorsettingdlg.h
    ${CMAKE_CURRENT_LIST_DIR}/weathersettingdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/weathersettingdlg.h
)
