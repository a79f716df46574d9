# The text console, its number format and the keyboard queue, on a character-grid surface.
add_executable(divesim_console_text_tests
  ${CMAKE_CURRENT_LIST_DIR}/key_queue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_console_test.cpp)
target_link_libraries(divesim_console_text_tests PRIVATE divesim_options divesim_console
  divesim_test_support)
gtest_discover_tests(divesim_console_text_tests)
