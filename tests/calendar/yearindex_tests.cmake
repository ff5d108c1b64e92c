# The sidebar's year index, the title styles and the picture names on stores made in
# temporary folders, and lumivane-cli year run as a separate process.
lumivane_test(yearindex_tests yearindex_test.cpp)
target_compile_definitions(yearindex_tests PRIVATE LUMIVANE_CLI_PATH="$<TARGET_FILE:lumivane-cli>")
add_dependencies(yearindex_tests lumivane-cli)
