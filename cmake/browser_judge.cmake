# carvemontrix_add_browser_judge(target): links `target` with the judge of tests and fuzz
# targets, tests/support/browser_judge.cpp over Gumbo (Debian's libgumbo-dev). The programs
# never link it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)

function(carvemontrix_add_browser_judge target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/browser_judge.cpp)
  target_link_libraries(${target} PRIVATE PkgConfig::GUMBO)
endfunction()
