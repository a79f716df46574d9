# The real-time pacing rule, on made-up time points.
add_executable(divesim_pacer_tests ${CMAKE_CURRENT_SOURCE_DIR}/real_time_pacer_test.cpp)
target_link_libraries(divesim_pacer_tests PRIVATE divesim_options divesim_dive GTest::gtest
  GTest::gtest_main)
gtest_discover_tests(divesim_pacer_tests)
