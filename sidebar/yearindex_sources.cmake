# The year index of the sidebar, the title styles and the picture names (headless core).
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/yearindex.cpp ${CMAKE_CURRENT_LIST_DIR}/yearindex.h
    ${CMAKE_CURRENT_LIST_DIR}/titlestyles.cpp ${CMAKE_CURRENT_LIST_DIR}/titlestyles.h
    ${CMAKE_CURRENT_LIST_DIR}/../pictures/picturenames.cpp ${CMAKE_CURRENT_LIST_DIR}/../pictures/picturenames.h
)
