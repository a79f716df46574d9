# What a Debian package carries beside the program in /usr/share/doc/divesim: the licence in
# Debian's machine-readable copyright format, made from LICENSE, and a changelog made from the
# releases in the AppStream metadata; the changelog and the manual page gzipped as Debian wants
# them (gzip -n -9: no name, no time stamp, so the same sources give the same bytes).
#
# divesim_debian_copyright(OUTPUT) and divesim_debian_changelog(OUTPUT) write the files when the
# project is configured (touched only when their text changes); divesim_gzip(SOURCE OUTPUT) makes OUTPUT when the project is built.

# Who makes the package, named in its control fields, its copyright file and its changelog.
set(DIVESIM_MAINTAINER "divesim developers <divesim@example.org>")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/data/divesim.metainfo.xml)

function(divesim_write_if_changed output text)
  file(WRITE ${output}.new "${text}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()

function(divesim_debian_copyright output)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: not the MIT licence with one copyright line")
  endif()
  set(holders ${CMAKE_MATCH_1})
  # The terms as a Debian licence paragraph: each line indented, an empty line written " .".
  string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " terms "${terms}")
  # Debian names the MIT licence's text "Expat"; "MIT" names several texts there.
  divesim_write_if_changed(${output} "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${DIVESIM_MAINTAINER}

Files: *
Copyright: ${holders}
License: Expat

License: Expat
 ${terms}
")
endfunction()

# Appends to VARIABLE the words of TEXT in lines of at most 78 characters, the first starting
# with FIRST and the others with NEXT.
function(divesim_wrap variable text first next)
  string(REGEX REPLACE "[ \n\t]+" ";" words "${text}")
  set(result "${${variable}}")
  set(line "${first}")
  set(line_has_words FALSE)
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line_has_words AND length GREATER 78)
      string(APPEND result "${line}\n")
      set(line "${next}${word}")
    elseif(line_has_words)
      string(APPEND line " ${word}")
    else()
      string(APPEND line "${word}")
    endif()
    set(line_has_words TRUE)
  endforeach()
  string(APPEND result "${line}\n")
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()

# One entry per <release> of the metainfo, newest first as there, its first paragraph the
# entry's text; the newest must be this version.
function(divesim_debian_changelog output)
  set(metainfo ${PROJECT_SOURCE_DIR}/data/divesim.metainfo.xml)
  file(READ ${metainfo} xml)
  string(REGEX MATCHALL "<release [^>]*>" releases "${xml}")
  string(REGEX MATCHALL
    "<release version=\"[^\"]+\" date=\"[0-9-]+\">[ \n]*<description>[ \n]*<p>[^<]+</p>"
    entries "${xml}")
  list(LENGTH releases release_count)
  list(LENGTH entries entry_count)
  if(release_count EQUAL 0 OR NOT release_count EQUAL entry_count)
    message(FATAL_ERROR "${metainfo}: every release needs a version, a date and a paragraph")
  endif()
  set(changelog "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "version=\"([^\"]+)\" date=\"([0-9-]+)\".*<p>([^<]+)</p>" _ "${entry}")
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    set(text ${CMAKE_MATCH_3})
    if(changelog STREQUAL "" AND NOT version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR
        "${metainfo}: the newest release is ${version}, the project's version ${PROJECT_VERSION}")
    endif()
    string(REPLACE "&lt;" "<" text "${text}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE when
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND changelog "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
    divesim_wrap(changelog "${text}" "  * " "    ")
    string(APPEND changelog "\n -- ${DIVESIM_MAINTAINER}  ${when}\n\n")
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}")
  divesim_write_if_changed(${output} "${changelog}")
endfunction()

function(divesim_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -n -9 -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
