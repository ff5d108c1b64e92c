# lumivane-startup-bench: time from starting a process to its first painted main window,
# for the application on a store and for a bare Qt main window, each in fresh processes.
add_executable(lumivane-startup-bench startup_bench.cpp)
target_link_libraries(lumivane-startup-bench PRIVATE lumivane_benchsupport lumivane_shell)
