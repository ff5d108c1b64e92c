# The title colour and weather choices dialogs, by control number on the offscreen platform.
lumivane_shell_test(colorsettingdlg_test ${CMAKE_CURRENT_LIST_DIR}/colorsettingdlg_test.cpp)
lumivane_shell_test(weathersettingdlg_test ${CMAKE_CURRENT_LIST_DIR}/weathersettingdlg_test.cpp)
