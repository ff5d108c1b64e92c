# lumivane-maintenance-bench: compaction, merge and rebuild on copies of a generated store,
# each next to a baseline measured in the same run.
add_executable(lumivane-maintenance-bench maintenance_bench.cpp)
target_link_libraries(lumivane-maintenance-bench PRIVATE lumivane_benchsupport)
