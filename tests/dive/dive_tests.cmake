# The dive loop and start-up run against the raster with scripted keys.
add_executable(divesim_dive_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/dive_state_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dive_tick_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dive_run_test.cpp)
target_link_libraries(divesim_dive_tests PRIVATE divesim_options divesim_dive divesim_test_support)
gtest_discover_tests(divesim_dive_tests)
