# The command line over tables of good and bad argument lists.
add_executable(divesim_command_line_tests ${CMAKE_CURRENT_SOURCE_DIR}/command_line_test.cpp)
target_link_libraries(divesim_command_line_tests PRIVATE divesim_options divesim_dive GTest::gtest
  GTest::gtest_main)
target_compile_definitions(divesim_command_line_tests PRIVATE DIVESIM_VERSION="${PROJECT_VERSION}")
gtest_discover_tests(divesim_command_line_tests)
