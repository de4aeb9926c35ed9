# Cross-compiling for 64-bit ARM Linux on Debian (scripts/cross-arm64): the cross compilers of
# crossbuild-essential-arm64, the arm64 libraries installed beside the native ones (multiarch,
# `dpkg --add-architecture arm64`), and qemu to run what the build and the tests run.
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and packages of the target only (in /usr/lib/aarch64-linux-gnu, headers shared in
# /usr/include); programs of the machine that builds.
set (CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set (ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set (ENV{PKG_CONFIG_SYSROOT_DIR} "")

# What the build runs of its own (JUCE's LV2 description helper, the renderer for its manual
# page) and CTest's tests run through the emulator, with the arm64 loader and libraries that
# multiarch put in place.
find_program (HALVORINE_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64 REQUIRED)
set (CMAKE_CROSSCOMPILING_EMULATOR "${HALVORINE_QEMU_AARCH64}")

# Debian's JUCE keeps its CMake package under the build machine's library folder only; its
# modules are sources, and juceaide runs on the build machine.
file (GLOB HALVORINE_JUCE_PACKAGE LIST_DIRECTORIES true "/usr/lib/x86_64-linux-gnu/cmake/JUCE-*")
set (JUCE_DIR "${HALVORINE_JUCE_PACKAGE}" CACHE PATH "JUCE's CMake package")
