# The start-up sequence (headless core) and the shell's application object and main frame.
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/startuphost.h
    ${CMAKE_CURRENT_LIST_DIR}/startupsequence.cpp ${CMAKE_CURRENT_LIST_DIR}/startupsequence.h
)
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/bodyfontdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/bodyfontdlg.h
    ${CMAKE_CURRENT_LIST_DIR}/diaryframebase.h
    ${CMAKE_CURRENT_LIST_DIR}/helppage.cpp ${CMAKE_CURRENT_LIST_DIR}/helppage.h
    ${CMAKE_CURRENT_LIST_DIR}/lumivaneapp.cpp ${CMAKE_CURRENT_LIST_DIR}/lumivaneapp.h
    ${CMAKE_CURRENT_LIST_DIR}/mainframe.cpp ${CMAKE_CURRENT_LIST_DIR}/mainframe_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainframe_datacommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainframe.h
    ${CMAKE_CURRENT_LIST_DIR}/mdiclient.cpp ${CMAKE_CURRENT_LIST_DIR}/mdiclient.h
    ${CMAKE_CURRENT_LIST_DIR}/qtshelldialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/qtshelldialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/shelldialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/shelldialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/singleinstance.cpp ${CMAKE_CURRENT_LIST_DIR}/singleinstance.h
)

# The Japanese help page ships with the program: beside the executable in the build tree,
# and in the share folder when installed.
include(GNUInstallDirs)
target_compile_definitions(lumivane_shell PRIVATE
    LUMIVANE_SHARE_DIR="${CMAKE_INSTALL_FULL_DATADIR}/lumivane")
configure_file(${PROJECT_SOURCE_DIR}/doc/help/index.html ${CMAKE_CURRENT_BINARY_DIR}/help/index.html COPYONLY)
install(FILES ${PROJECT_SOURCE_DIR}/doc/help/index.html DESTINATION ${CMAKE_INSTALL_DATADIR}/lumivane/help)

add_executable(lumivane ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(lumivane PRIVATE lumivane_shell)
install(TARGETS lumivane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
