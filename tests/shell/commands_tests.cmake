# The command table, the menus as data and the menu bar built from them.
find_package(Qt6 REQUIRED COMPONENTS Test)
lumivane_test(menutable_test ${CMAKE_CURRENT_LIST_DIR}/menutable_test.cpp)
lumivane_shell_test(commandtable_test ${CMAKE_CURRENT_LIST_DIR}/commandtable_test.cpp)
target_link_libraries(commandtable_test PRIVATE Qt6::Test)
lumivane_shell_test(menubuilder_test ${CMAKE_CURRENT_LIST_DIR}/menubuilder_test.cpp)
target_link_libraries(menubuilder_test PRIVATE Qt6::Test)
