# The files a three-file site has beside its page: the web app manifest, the icon (data/divesim.svg,
# and PNGs made from it here by librsvg's rsvg-convert), and the service worker that keeps the
# site's files for use with no network. The worker's cache is named by the content hash of every
# other file of the site (lessons included), so that each build that changes any of them is a new
# worker, which browsers take at the next visit.
find_program(DIVESIM_RSVG_CONVERT rsvg-convert REQUIRED)  # Debian: librsvg2-bin

set(DIVESIM_SITE_SOURCES ${PROJECT_SOURCE_DIR}/src/platform/web CACHE INTERNAL "")
set(DIVESIM_SITE_LOADING ${DIVESIM_SITE_SOURCES}/site_loading.js CACHE INTERNAL "")

# A target `target`, built with ALL, that puts these files into `site_directory` (of the build
# folder), beside the page of `page_target`. Files that other targets put into the site (in
# `CONTENT` targets, each naming them in its DIVESIM_OUTPUTS property) are made first, and cached
# too; the worker is made again when any of them changes.
function(divesim_add_site_files target page_target site_directory)
  cmake_parse_arguments(PARSE_ARGV 3 site "" "" "CONTENT")
  set(site ${PROJECT_BINARY_DIR}/${site_directory})
  set(svg ${PROJECT_SOURCE_DIR}/data/divesim.svg)
  set(manifest ${DIVESIM_SITE_SOURCES}/manifest.webmanifest)
  add_custom_command(OUTPUT ${site}/manifest.webmanifest ${site}/icon.svg
    COMMAND ${CMAKE_COMMAND} -E copy ${manifest} ${site}/manifest.webmanifest
    COMMAND ${CMAKE_COMMAND} -E copy ${svg} ${site}/icon.svg
    DEPENDS ${manifest} ${svg} VERBATIM)
  set(files ${site}/manifest.webmanifest ${site}/icon.svg)
  foreach(size 192 512)
    add_custom_command(OUTPUT ${site}/icon-${size}.png
      COMMAND ${DIVESIM_RSVG_CONVERT} --width ${size} --height ${size}
        --output ${site}/icon-${size}.png ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND files ${site}/icon-${size}.png)
  endforeach()
  set(template ${DIVESIM_SITE_SOURCES}/service_worker.js.in)
  set(script ${PROJECT_SOURCE_DIR}/cmake/web_site_worker.cmake)
  foreach(content IN LISTS site_CONTENT)
    list(APPEND files $<TARGET_PROPERTY:${content},DIVESIM_OUTPUTS>)
  endforeach()
  add_custom_command(OUTPUT ${site}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${template} -P ${script}
    DEPENDS ${page_target} ${site_CONTENT} ${files} ${template} ${script} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${site}/service-worker.js)
endfunction()
