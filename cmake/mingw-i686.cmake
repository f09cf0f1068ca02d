# Cross build for 32-bit Windows with mingw-w64 (Debian's g++-mingw-w64-i686).
#
# The posix thread model gives the whole C++ standard library (std::mutex, std::call_once);
# everything is linked statically so that each .exe runs alone, on Windows or under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CARVEMONTRIX_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CARVEMONTRIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CARVEMONTRIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CARVEMONTRIX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CARVEMONTRIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# GCC 12 warns falsely of overlapping copies in std::string concatenation (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Test programs run under Wine, in a prefix of this build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine.sh;${CMAKE_BINARY_DIR}/wine;run)
