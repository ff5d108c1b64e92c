# The dialogs of the data commands (export, import, merge, old-version migration) and the
# exit-time warning about temporary files, by control number on the offscreen platform.
lumivane_shell_test(exportdlg_test exportdlg_test.cpp)
lumivane_shell_test(importdlg_test importdlg_test.cpp)
lumivane_shell_test(mergedlg_test mergedlg_test.cpp)
lumivane_shell_test(convertolddlg_test convertolddlg_test.cpp)
lumivane_shell_test(failtempdeletedlg_test failtempdeletedlg_test.cpp)
