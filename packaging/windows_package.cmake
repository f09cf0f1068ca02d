# The Windows tree's packages, made by `cpack` in the build tree: a zip to unpack anywhere and an
# NSIS installer with a Start menu entry and an uninstaller. Both hold the desktop program, its
# help file and the command-line cleaner, side by side, so the program finds its help.
install(TARGETS carvemontrix carvemontrix-cli RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/bin/carvemont.chm ${CMAKE_BINARY_DIR}/bin/known_services.txt
        DESTINATION .)

# The licence and a readme in Russian beside the program, as a Russian Windows reads text: code
# page 1251, CR LF line breaks.
set(package_files ${CMAKE_BINARY_DIR}/package_files)
set(licence ${package_files}/LICENSE.txt)
set(readme ${package_files}/readme.txt)
set(windows_text ${PROJECT_SOURCE_DIR}/cmake/windows_text.sh)
add_custom_command(
  OUTPUT ${licence} ${readme}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
  COMMAND ${windows_text} ${PROJECT_SOURCE_DIR}/LICENSE ${licence}
  COMMAND ${windows_text} ${PROJECT_SOURCE_DIR}/res/package/readme_ru.txt ${readme}
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/res/package/readme_ru.txt ${windows_text}
  COMMENT "Writing the licence and the readme in code page 1251"
  VERBATIM)
add_custom_target(carvemontrix_package_texts ALL DEPENDS ${licence} ${readme})
install(FILES ${licence} ${readme} DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_VERBATIM_VARIABLES ON)  # the NSIS line below holds quotes and backslashes
set(CPACK_PACKAGE_NAME Carvemontrix)
set(CPACK_PACKAGE_VENDOR Carvemontrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cleans infected HTML pages and web archives of a web site")
set(CPACK_PACKAGE_FILE_NAME carvemontrix-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Carvemontrix)
# One registry key whatever the version, so that a newer installer finds the one before it.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Carvemontrix)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)  # the installer's licence page
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# The Start menu entry: the program, named as its window is.
set(CPACK_PACKAGE_EXECUTABLES carvemontrix "Carvemontrix v2.3")

set(CPACK_NSIS_DISPLAY_NAME "Carvemontrix v2.3")
set(CPACK_NSIS_PACKAGE_NAME "Carvemontrix v2.3")
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/res/carvemontrix.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/res/carvemontrix.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME carvemontrix.exe)
set(CPACK_NSIS_MENU_LINKS carvemont.chm "Carvemontrix Help")
# A second installation first removes the one before it, and goes where it was.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_DEFINES [[InstallDirRegKey HKLM "Software\Carvemontrix\Carvemontrix" ""]])
# The uninstaller removes the program's key under the vendor's (as it does later anyway) and then
# the vendor's key, which is ours too.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  DeleteRegKey SHCTX "Software\Carvemontrix\Carvemontrix"
  DeleteRegKey /ifempty SHCTX "Software\Carvemontrix"]])
include(CPack)
