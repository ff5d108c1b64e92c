# lumivane-exportimport-bench: text export and import on a generated store, against plain
# programs doing the same file work.
add_executable(lumivane-exportimport-bench exportimport_bench.cpp)
target_link_libraries(lumivane-exportimport-bench PRIVATE lumivane_benchsupport)
