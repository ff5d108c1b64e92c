# The month calendar and the month and year choice popups, in the Qt shell library.
target_sources(lumivane_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/calenderctl.cpp ${CMAKE_CURRENT_LIST_DIR}/calenderctl.h
    ${CMAKE_CURRENT_LIST_DIR}/monthyearmenus.cpp ${CMAKE_CURRENT_LIST_DIR}/monthyearmenus.h
)
