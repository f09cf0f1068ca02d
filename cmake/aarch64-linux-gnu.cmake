# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
#
# Every program is linked statically, so that it runs with no ARM libraries on the machine:
# the test programs under qemu-user (Debian's qemu-user-static), the cleaner on any server.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CARVEMONTRIX_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CARVEMONTRIX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CARVEMONTRIX_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CARVEMONTRIX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-pie")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
