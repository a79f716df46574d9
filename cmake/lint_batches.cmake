# The lint preset reads each target's sources in batches (CMAKE_UNITY_BUILD), one translation unit
# for several sources. A source that gives a name of its own file's scope (an anonymous namespace
# or a file's constant) that another source of its target gives too, or one whose names a later
# header's parameters would shadow, is read on its own instead. clang-tidy reports such a clash as
# a redefinition or a shadowed declaration in the batch; the source then belongs on this list.
set(divesim_sources_read_alone
  src/console/font.cpp
  src/outputs/dive_plot.cpp
  src/outputs/dive_report.cpp
  tests/console/screen_changes_test.cpp
  tests/e2e/record_e2e_test.cpp
  tests/e2e/speed_e2e_test.cpp
  tests/e2e/window_test.cpp
  tests/keylog/link_encoding_test.cpp
  tests/outputs/dive_plot_test.cpp
  tests/outputs/dive_report_test.cpp
  tests/reliability/soak_test.cpp
  tests/replay/dropped_captions_test.cpp
  tests/replay/headless_replay_test.cpp
  tests/replay/runs_in_memory_test.cpp
  tests/replay/steered_replay_test.cpp
  tests/replay/take_over_test.cpp
  tests/web/page_layout_test.cpp)
foreach(source IN LISTS divesim_sources_read_alone)
  get_filename_component(folder ${source} DIRECTORY)
  set_source_files_properties(${source} DIRECTORY ${folder}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
