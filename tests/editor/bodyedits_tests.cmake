# The body editor's text commands: separators, stamps, timeline, links and web search.
lumivane_test(bodyedits_tests ${CMAKE_CURRENT_LIST_DIR}/bodyedits_test.cpp)
