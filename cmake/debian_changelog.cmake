# Writes the Debian changelog of a package from the project's CHANGELOG.md, whose form that file
# describes: each "## VERSION - YYYY-MM-DD" heading (a time "HH:MM", in UTC, may follow the day
# when two releases share it) starts an entry, each "- " item is a change.
#   cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=name -DVERSION=x.y.z -DMAINTAINER="Name <mail>"
#         -DOUTPUT=changelog -P debian_changelog.cmake
# Fails when the newest entry is not VERSION, so that no release goes out without its entry.
file(STRINGS "${CHANGELOG}" lines)
set(text "")
set(entry_version "")
set(entry_date "")
set(newest "")

# Closes the entry being written with its trailer line, dated as its heading says.
macro(close_entry)
  if(entry_version)
    execute_process(COMMAND date -u -R -d "${entry_date} UTC" OUTPUT_VARIABLE stamp
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND text "\n -- ${MAINTAINER}  ${stamp}\n")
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
    string(APPEND text "${PACKAGE} (${entry_version}) unstable; urgency=medium\n\n")
  elseif(entry_version AND line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(entry_version AND line MATCHES "^  (.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  elseif(entry_version AND NOT line STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG}: not a heading, an item or its continuation: ${line}")
  endif()
endforeach()
close_entry()

if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is '${newest}', not this version ${VERSION}")
endif()
file(WRITE "${OUTPUT}" "${text}")
