# The command-line cleaner is what Linux servers install: the program, its manual page, its
# shell completions, its copyright and changelog and the nightly check, packaged as a .deb and
# an .rpm by `cpack` in the build tree, for the tree's architecture (scripts/check_package.sh
# checks both, lintian and rpmlint included).
set(CARVEMONTRIX_MAINTAINER "Carvemontrix developers <developers@carvemontrix.org>")
set(manual ${CMAKE_CURRENT_BINARY_DIR}/carvemontrix-cli.1.gz)
add_custom_command(
  OUTPUT ${manual}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/cli/carvemontrix-cli.1 > ${manual}
  DEPENDS ${PROJECT_SOURCE_DIR}/cli/carvemontrix-cli.1
  COMMENT "Compressing the manual page")
# The packages' changelogs are CHANGELOG.md in Debian's form and in RPM's.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
set(rpm_changelog ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
set(changelog_script ${CMAKE_CURRENT_SOURCE_DIR}/package_changelog.cmake)
set(changelog_arguments -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
    -DPACKAGE=carvemontrix-cli -DVERSION=${PROJECT_VERSION} -DRELEASE=1
    "-DMAINTAINER=${CARVEMONTRIX_MAINTAINER}")
add_custom_command(
  OUTPUT ${changelog}.gz ${rpm_changelog}
  COMMAND ${CMAKE_COMMAND} -DFORM=debian ${changelog_arguments} -DOUTPUT=${changelog}
          -P ${changelog_script}
  COMMAND gzip -9nf ${changelog}
  COMMAND ${CMAKE_COMMAND} -DFORM=rpm ${changelog_arguments} -DOUTPUT=${rpm_changelog}
          -P ${changelog_script}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${changelog_script}
  COMMENT "Writing the packages' changelogs from CHANGELOG.md"
  VERBATIM)
# The shell completions, written from the option table by a program built for that (run under
# the tree's emulator in a cross tree).
set(completion ${CMAKE_CURRENT_BINARY_DIR}/completion/carvemontrix-cli)
set(zsh_completion ${CMAKE_CURRENT_BINARY_DIR}/completion/_carvemontrix-cli)
add_custom_command(
  OUTPUT ${completion} ${zsh_completion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/completion
  COMMAND carvemontrix_shell_completion bash ${completion}
  COMMAND carvemontrix_shell_completion zsh ${zsh_completion}
  DEPENDS carvemontrix_shell_completion
  COMMENT "Writing the shell completions from the option table"
  VERBATIM)
add_custom_target(carvemontrix_cli_package_files ALL
                  DEPENDS ${manual} ${changelog}.gz ${rpm_changelog} ${completion}
                          ${zsh_completion})

# The copyright file holds LICENSE as Debian's machine-readable form wants it: each line
# indented by a space, an empty line written " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(paragraph)
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    set(line ".")
  endif()
  list(APPEND paragraph " ${line}")
endforeach()
list(JOIN paragraph "\n" CARVEMONTRIX_LICENSE_PARAGRAPH)
configure_file(copyright.in copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

include(GNUInstallDirs)
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/carvemontrix-cli)
install(TARGETS carvemontrix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cli/report/known_services.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/carvemontrix)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${changelog}.gz DESTINATION ${doc_folder})
# Where bash-completion looks for a command's completion when it is first asked for, and the
# folder of $fpath that Debian's zsh keeps for packages (package_layout.cmake moves it to
# Fedora's in the .rpm).
install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${zsh_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
# The nightly check (off until its timer is enabled): the units, the script they run and the
# list of web roots, a configuration file the package keeps when it is upgraded.
set(packaging ${CMAKE_CURRENT_SOURCE_DIR})
install(FILES ${packaging}/carvemontrix-check.service ${packaging}/carvemontrix-check.timer
        DESTINATION lib/systemd/system)
install(PROGRAMS ${packaging}/carvemontrix-check DESTINATION lib/carvemontrix)
install(FILES ${packaging}/check-roots DESTINATION /etc/carvemontrix)
# What lintian reports and the package means (package_layout.cmake leaves it out of the .rpm).
install(FILES ${packaging}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME carvemontrix-cli)

set(CPACK_GENERATOR DEB RPM)
set(CPACK_VERBATIM_VARIABLES ON)  # the description holds quotes
set(CPACK_PACKAGE_NAME carvemontrix-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CARVEMONTRIX_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "Carvemontrix developers")
set(CPACK_PACKAGE_RELOCATABLE OFF)
# Debian's synopsis starts in lower case, RPM's summary with a capital.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "clean infected HTML pages and web archives of a web site in place")
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_RPM_PACKAGE_SUMMARY "${first}${rest}")
# What `apt show` and `rpm -qi` print under the summary; lines of at most 80 characters,
# paragraphs parted by an empty line.
set(CPACK_PACKAGE_DESCRIPTION [[
Carvemontrix removes what an attacker injected into the pages of a web site:
iframes, script and noscript blocks, and foreign "http://" links. It cleans
HTML pages and saved web archives (.mht), which it reads by their own MIME
structure, and marks each cleaned file so that a later run leaves it alone.

Each file is rewritten safely: the cleaned text goes to a new file beside it,
which is flushed to disk, given the old file's owner, mode, ACL and extended
attributes, and renamed over it. A run may be made by root over a tree that
others can write, cleans several files at once and reports in text or JSON;
a dry run or --diff shows first what would be removed.]])
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# The program is static, so the packages depend on nothing and install on any release.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/debian/conffiles ${packaging}/debian/postinst
    ${packaging}/debian/prerm ${packaging}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
# No /usr/lib/.build-id links: the program's debugging data is not packaged. rpm takes a
# static PIE's hash table for a need of the dynamic loader, which it never calls.
set(CPACK_RPM_SPEC_MORE_DEFINE [[
%define _build_id_links none
%global __requires_exclude ^rtld[(]GNU_HASH[)]$]]
    "%define packager ${CARVEMONTRIX_MAINTAINER}")
list(JOIN CPACK_RPM_SPEC_MORE_DEFINE "\n" CPACK_RPM_SPEC_MORE_DEFINE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Internet")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${rpm_changelog})
set(CPACK_RPM_USER_FILELIST "%config(noreplace) /etc/carvemontrix/check-roots"
    "%license /usr/share/doc/carvemontrix-cli/copyright")
# Folders that the system's own packages hold (systemd, bash-completion, zsh) are not ours.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/lib/systemd /usr/lib/systemd/system
    /usr/share/bash-completion /usr/share/bash-completion/completions /usr/share/zsh
    /usr/share/zsh/site-functions /usr/share/man /usr/share/man/man1)
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${packaging}/rpm/post)
set(CPACK_RPM_PRE_UNINSTALL_SCRIPT_FILE ${packaging}/rpm/preun)
set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE ${packaging}/rpm/postun)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/package_layout.cmake)
include(CPack)
