# The Debian package, made by CPack's DEB generator from the install rules:
#   cmake --preset release && cmake --build --preset release && cpack --preset deb
# writes build/release/divesim_<version>_<architecture>.deb.
if(EMSCRIPTEN)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME divesim)
set(CPACK_PACKAGE_VENDOR "divesim developers")
set(CPACK_PACKAGE_CONTACT "${DIVESIM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive dive-computer simulator")
# Lines under 80 characters, as Debian wants a description's lines.
set(CPACK_PACKAGE_DESCRIPTION
  "divesim lets you steer a dive with the arrow keys and watch how six tissue
compartments take up and give off inert gas. Each compartment is drawn as a
bucket that fills toward its brim; the screen also shows the dive profile, the
depth, the minutes since the start, the minutes left at this depth and, once a
bucket has been full, the decompression stop depth.
.
It is a teaching model, not a dive planner.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the program's shared libraries (SDL2 among them) into Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# <name>_<version>_<architecture>.deb, as Debian names its packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
