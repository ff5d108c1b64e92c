# lumivane-yearindex-bench: the sidebar's year index built from a generated store, for each
# year with text in the sidebar on and off.
add_executable(lumivane-yearindex-bench yearindex_bench.cpp)
target_link_libraries(lumivane-yearindex-bench PRIVATE lumivane_benchsupport)
