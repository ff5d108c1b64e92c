# Old-version migration engine and the converter protocol (headless core).
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/convertchannel.cpp ${CMAKE_CURRENT_LIST_DIR}/convertchannel.h
    ${CMAKE_CURRENT_LIST_DIR}/converterprotocol.cpp ${CMAKE_CURRENT_LIST_DIR}/converterprotocol.h
    ${CMAKE_CURRENT_LIST_DIR}/migrationtexts.h
    ${CMAKE_CURRENT_LIST_DIR}/oldrecordconversion.cpp ${CMAKE_CURRENT_LIST_DIR}/oldrecordconversion.h
    ${CMAKE_CURRENT_LIST_DIR}/oldversionmigration.cpp ${CMAKE_CURRENT_LIST_DIR}/oldversionmigration_merge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/oldversionmigration.h
)
