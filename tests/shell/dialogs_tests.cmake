# Dialogs, the progress window and the Qt UI port, by control number on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)

lumivane_shell_test(folderhistory_test folderhistory_test.cpp)
lumivane_shell_test(dlgcontrols_test dlgcontrols_test.cpp)
lumivane_shell_test(progresswnd_test progresswnd_test.cpp)
lumivane_shell_test(qtuiport_test qtuiport_test.cpp)
lumivane_shell_test(datafiledlg_test datafiledlg_test.cpp)
lumivane_shell_test(passworddlg_test passworddlg_test.cpp)
lumivane_shell_test(pwchangedlg_test pwchangedlg_test.cpp)
lumivane_shell_test(securitydlg_test securitydlg_test.cpp)
foreach(_test qtuiport_test dlgcontrols_test passworddlg_test)
    target_link_libraries(${_test} PRIVATE Qt6::Test)
endforeach()

# The progress window once more on an offscreen screen of 144 dpi without high-dpi scaling,
# so that its geometry is checked at a scale other than 100 %.
set(_screen144 ${CMAKE_CURRENT_BINARY_DIR}/offscreen_144dpi.json)
file(WRITE ${_screen144}
    "{ \"screens\": [ { \"name\": \"screen144\", \"x\": 0, \"y\": 0, \"width\": 1920, "
    "\"height\": 1080, \"logicalDpi\": 144, \"logicalBaseDpi\": 144, \"dpr\": 1 } ] }\n")
gtest_discover_tests(progresswnd_test DISCOVERY_TIMEOUT 60 TEST_PREFIX "dpi144."
    PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${_screen144};QT_ENABLE_HIGHDPI_SCALING=0;LUMIVANE_TEST_SCREEN_DPI=144")
