# Writes the changelog of a package from the project's CHANGELOG.md, whose form that file
# describes: each "## VERSION - YYYY-MM-DD" heading (a time "HH:MM", in UTC, may follow the day
# when two releases share it) starts an entry, each "- " item is a change. FORM is "debian" (the
# .deb's changelog.gz) or "rpm" (the %changelog of the .rpm's spec, each version with the
# package's RELEASE).
#   cmake -DFORM=debian -DCHANGELOG=CHANGELOG.md -DPACKAGE=name -DVERSION=x.y.z -DRELEASE=1
#         -DMAINTAINER="Name <mail>" -DOUTPUT=changelog -P package_changelog.cmake
# Fails when the newest entry is not VERSION, so that no release goes out without its entry.
file(STRINGS "${CHANGELOG}" lines)
set(text "")
set(entry_version "")
set(entry_date "")
set(newest "")

if(NOT FORM MATCHES "^(debian|rpm)$")
  message(FATAL_ERROR "FORM is '${FORM}', not debian or rpm")
endif()

# Debian's entry ends with a trailer line dated as its heading says; an RPM entry starts with
# its date, name and version.
macro(close_entry)
  if(entry_version AND FORM STREQUAL "debian")
    execute_process(COMMAND date -u -R -d "${entry_date} UTC" OUTPUT_VARIABLE stamp
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND text "\n -- ${MAINTAINER}  ${stamp}\n")
  endif()
endmacro()
macro(open_entry)
  if(FORM STREQUAL "debian")
    string(APPEND text "${PACKAGE} (${entry_version}) unstable; urgency=medium\n\n")
  else()
    execute_process(COMMAND env LC_ALL=C date -u "+%a %b %d %Y" -d "${entry_date} UTC"
                    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND text "* ${stamp} ${MAINTAINER} - ${entry_version}-${RELEASE}\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][0-9.]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])( [0-9][0-9]:[0-9][0-9])?$")
    close_entry()
    set(entry_version "${CMAKE_MATCH_1}")
    set(entry_date "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    if(NOT newest)
      set(newest "${entry_version}")
    else()
      string(APPEND text "\n")
    endif()
    open_entry()
  elseif(entry_version AND line MATCHES "^- (.*)$")
    if(FORM STREQUAL "debian")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    else()
      string(APPEND text "- ${CMAKE_MATCH_1}\n")
    endif()
  elseif(entry_version AND line MATCHES "^  (.*)$")
    if(FORM STREQUAL "debian")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    else()
      string(APPEND text "  ${CMAKE_MATCH_1}\n")
    endif()
  elseif(entry_version AND NOT line STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG}: not a heading, an item or its continuation: ${line}")
  endif()
endforeach()
close_entry()

if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is '${newest}', not this version ${VERSION}")
endif()
file(WRITE "${OUTPUT}" "${text}")
