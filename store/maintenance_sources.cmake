# Merge, takeover, compaction and rebuild engines (headless core).
target_sources(lumivane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mergestore.cpp ${CMAKE_CURRENT_LIST_DIR}/mergestore.h
    ${CMAKE_CURRENT_LIST_DIR}/storemaintenance.cpp ${CMAKE_CURRENT_LIST_DIR}/storemaintenance.h
)
