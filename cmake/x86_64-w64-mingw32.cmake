# Cross-compiling for 64-bit Windows on Debian (scripts/cross-windows): mingw-w64's compilers with
# POSIX threads (std::thread, as on Linux), the libraries Debian has no Windows build of from the
# prefix scripts/windows-deps makes (HALVORINE_WINDOWS_PREFIX), and wine to run what the build and
# the tests run.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if (NOT HALVORINE_WINDOWS_PREFIX AND DEFINED ENV{HALVORINE_WINDOWS_PREFIX})
    set (HALVORINE_WINDOWS_PREFIX "$ENV{HALVORINE_WINDOWS_PREFIX}")
endif()
set (HALVORINE_WINDOWS_PREFIX "${HALVORINE_WINDOWS_PREFIX}" CACHE PATH "The Windows libraries' prefix (scripts/windows-deps)")
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALVORINE_WINDOWS_PREFIX)

# Libraries and headers of the target only; programs of the machine that builds.
set (CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${HALVORINE_WINDOWS_PREFIX})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set (ENV{PKG_CONFIG_LIBDIR} "${HALVORINE_WINDOWS_PREFIX}/lib/pkgconfig")
set (ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Every program and plug-in carries its C and C++ libraries and its threads inside: it needs no
# DLL beside it, only Windows' own.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# What the build runs of its own and CTest's tests run through wine (scripts/cross-windows sets
# wine up so that it asks nothing of the user).
find_program (HALVORINE_WINE wine REQUIRED)
set (CMAKE_CROSSCOMPILING_EMULATOR "${HALVORINE_WINE}")
