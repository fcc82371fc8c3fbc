# 64-bit ARM, Debian arm64: a Raspberry Pi 3 or later on the 64-bit OS.
# Debian's cross compiler, g++-aarch64-linux-gnu; the programs and the tests run here through
# qemu-user-static, the board's own machine runs them as they are.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# -L: the machine's own loader and libraries come from the cross compiler's folder.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static -L /usr/aarch64-linux-gnu)
# The package's architecture; dpkg here would name the build machine's.
set(ZQK_DEBIAN_ARCHITECTURE arm64)
