# lumivane-document-bench: opening and saving entries through the diary window (offscreen),
# against the store alone.
add_executable(lumivane-document-bench document_bench.cpp)
target_link_libraries(lumivane-document-bench PRIVATE lumivane_benchsupport lumivane_shell)
