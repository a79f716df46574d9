# The lessons (data/lessons/*.keys, key logs prepared for a class): copied beside the desktop
# program in the build folder, where it finds them (lessons/), installed with it to
# share/divesim/lessons (cmake/install.cmake), and put into the web site's lessons/ folder with
# an index, lessons/index.json, for the page's Lessons control.
set(DIVESIM_LESSONS_SOURCE ${PROJECT_SOURCE_DIR}/data/lessons CACHE INTERNAL "")
file(GLOB DIVESIM_LESSONS CONFIGURE_DEPENDS ${DIVESIM_LESSONS_SOURCE}/*.keys)

# A target `target`, built with ALL, that copies the lessons into `folder` (of the build folder).
# With INDEX it also writes `folder`/index.json: a JSON array of {"name", "title",
# "description"}, one object a lesson by name, read from each lesson's heading
# (src/lessons/lessons.hpp tells how a heading reads); a lesson without one fails the build.
function(divesim_add_lessons target folder)
  cmake_parse_arguments(PARSE_ARGV 2 lessons "INDEX" "" "")
  set(out ${PROJECT_BINARY_DIR}/${folder})
  set(outputs "")
  foreach(lesson IN LISTS DIVESIM_LESSONS)
    get_filename_component(name ${lesson} NAME)
    add_custom_command(OUTPUT ${out}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${lesson} ${out}/${name}
      DEPENDS ${lesson} VERBATIM)
    list(APPEND outputs ${out}/${name})
  endforeach()
  if(lessons_INDEX)
    set(script ${PROJECT_SOURCE_DIR}/cmake/lesson_index.cmake)
    add_custom_command(OUTPUT ${out}/index.json
      COMMAND ${CMAKE_COMMAND} -DLESSONS=${DIVESIM_LESSONS_SOURCE} -DOUTPUT=${out}/index.json
        -P ${script}
      DEPENDS ${DIVESIM_LESSONS} ${script} VERBATIM)
    list(APPEND outputs ${out}/index.json)
  endif()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  # The files made, for a step that reads them (the web site's service worker hashes them).
  set_property(TARGET ${target} PROPERTY DIVESIM_OUTPUTS ${outputs})
endfunction()

# In the build folder the desktop program finds them in lessons/ beside it.
if(DIVESIM_BUILD_DESKTOP AND NOT EMSCRIPTEN)
  divesim_add_lessons(divesim_lessons lessons)
endif()
