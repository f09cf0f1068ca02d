# The Windows tree's packages, made by `cpack` in the build tree: a zip to unpack anywhere and an
# NSIS installer with a Start menu entry and an uninstaller. Both hold the desktop program, its
# help file and the command-line cleaner, side by side, so the program finds its help.
install(TARGETS carvemontrix carvemontrix-cli RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/bin/carvemont.chm DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME Carvemontrix)
set(CPACK_PACKAGE_VENDOR Carvemontrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cleans infected HTML pages and web archives of a web site")
set(CPACK_PACKAGE_FILE_NAME carvemontrix-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Carvemontrix)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# The Start menu entry: the program, named as its window is.
set(CPACK_PACKAGE_EXECUTABLES carvemontrix "Carvemontrix v2.2")

set(CPACK_NSIS_DISPLAY_NAME "Carvemontrix v2.2")
set(CPACK_NSIS_PACKAGE_NAME "Carvemontrix v2.2")
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/res/carvemontrix.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/res/carvemontrix.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME carvemontrix.exe)
set(CPACK_NSIS_MENU_LINKS carvemont.chm "Carvemontrix Help")
# A second installation first removes the one before it.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
include(CPack)
