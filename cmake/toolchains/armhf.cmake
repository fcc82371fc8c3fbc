# 32-bit ARM, Debian armhf: a Raspberry Pi on the 32-bit OS.
# Debian's cross compiler, g++-arm-linux-gnueabihf; the programs and the tests run here through
# qemu-user-static, the board's own machine runs them as they are.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# -L: the machine's own loader and libraries come from the cross compiler's folder.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm-static -L /usr/arm-linux-gnueabihf)
# The package's architecture; dpkg here would name the build machine's.
set(ZQK_DEBIAN_ARCHITECTURE armhf)
