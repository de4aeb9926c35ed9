# WebAssembly (wasm32-wasi) with Debian's clang 14, its WASI C library and libc++: the page's
# module (scripts/build-web). A reactor (no main: the page calls _initialize once, then the
# module's functions), without exceptions or run-time type information, which this libc++ lacks.
set (CMAKE_SYSTEM_NAME Generic)
set (CMAKE_SYSTEM_PROCESSOR wasm32)
set (CMAKE_C_COMPILER clang-14)
set (CMAKE_CXX_COMPILER clang++-14)
set (CMAKE_C_COMPILER_TARGET wasm32-wasi)
set (CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set (CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set (CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set (CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The C library's headers and libraries are in Debian's multiarch folders, under /usr. The
# compiler's builtins (soft 128-bit arithmetic and the like) are in its own resource folder,
# where clang does not look for this target: named on the link line.
# HALVORINE_WASM_SIMD128=ON: the module for engines with 128-bit SIMD (every current browser's):
# the vector passes in its registers, the rest as before.
set (HALVORINE_WASM_FLAGS "--sysroot=/usr")
if (HALVORINE_WASM_SIMD128)
    string (APPEND HALVORINE_WASM_FLAGS " -msimd128")
endif()
set (CMAKE_C_FLAGS_INIT "${HALVORINE_WASM_FLAGS}")
set (CMAKE_CXX_FLAGS_INIT "${HALVORINE_WASM_FLAGS} -fno-exceptions -fno-rtti")
set (CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor")
file (GLOB HALVORINE_WASM_BUILTINS /usr/lib/llvm-14/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a)
set (CMAKE_C_STANDARD_LIBRARIES "${HALVORINE_WASM_BUILTINS}")
set (CMAKE_CXX_STANDARD_LIBRARIES "${HALVORINE_WASM_BUILTINS}")

set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
