# The WebAssembly build with Debian's emscripten (included by the root CMakeLists.txt when the
# emscripten toolchain file is in use): what every target of that build compiles and links with,
# how its programs run under node, and GoogleTest built from Debian's sources.

# Debian's emscripten runs its JavaScript tools with the node on PATH and looks for their modules
# (acorn) where Debian's own node package finds them; a node from elsewhere needs the folder named.
set(DIVESIM_NODE_MODULES /usr/share/nodejs CACHE PATH "Node modules of Debian's emscripten tools")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${DIVESIM_NODE_MODULES})

# The console's fatal error is a C++ exception that the program and the tests catch. JavaScript
# exceptions, because wasm exceptions break Asyncify's pass in this emscripten's wasm-opt.
# Link-time optimisation: some 22 KiB less program (bench/README.md); the Asyncify list still
# names what may sleep, which the browser tests check in a build with Asyncify's own checks.
add_compile_options(-fexceptions -flto)
add_link_options(-fexceptions -flto)

# The site's manifest, icons and service worker (divesim_add_site_files).
include(${CMAKE_CURRENT_LIST_DIR}/web_site.cmake)

# Test programs and the sweeps run under node. This emscripten loads the .wasm through fetch()
# whenever fetch exists, which node's fetch cannot do for a file path; without it, it reads the
# file.
find_program(DIVESIM_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DIVESIM_NODE} --no-experimental-fetch)

if(BUILD_TESTING)
  # GoogleTest from the sources of Debian's libgtest-dev, compiled for WebAssembly like the rest.
  set(DIVESIM_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH
    "GoogleTest's sources (Debian: libgtest-dev)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DIVESIM_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Every program that links GoogleTest is a test run by node: it reads the test data straight
  # from the host's files and may grow its memory. Its objects are compiled as the page's are;
  # its link generates their code without further optimisation across them (LTO at -O0, and -O1
  # for the rest, where the page has -Oz), in some 45 % less time over the many test programs.
  target_link_options(gtest INTERFACE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -O1
    -Wl,--lto-O0)
endif()
