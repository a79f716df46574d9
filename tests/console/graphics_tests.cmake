# The graphics screen: world mapping, lines, points, text cells and the font.
add_executable(divesim_console_graphics_tests
  ${CMAKE_CURRENT_LIST_DIR}/graphics_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp)
target_link_libraries(divesim_console_graphics_tests PRIVATE
  divesim_options divesim_console divesim_test_support)
gtest_discover_tests(divesim_console_graphics_tests)
