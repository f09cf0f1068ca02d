# Run by cpack on each package's staged files before it is built: the two places where the .rpm
# differs from the .deb. Debian's zsh and Fedora's read package completions from different
# folders of $fpath, so the .rpm has the zsh completion in Fedora's; lintian's overrides mean
# nothing to an .rpm. Every other file has the same place in both packages.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(share "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share")
  file(MAKE_DIRECTORY "${share}/zsh/site-functions")
  file(RENAME "${share}/zsh/vendor-completions/_carvemontrix-cli"
       "${share}/zsh/site-functions/_carvemontrix-cli")
  file(REMOVE_RECURSE "${share}/zsh/vendor-completions" "${share}/lintian")
endif()
