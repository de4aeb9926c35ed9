# The warnings every target of the project's own code is compiled with: link halvorine_warnings
# PRIVATE. (JUCE's headers are system headers to them.)
add_library (halvorine_warnings INTERFACE)
target_compile_options (halvorine_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion
    # GCC's own warnings, named in pragmas for GCC
    $<$<CXX_COMPILER_ID:Clang>:-Wno-unknown-warning-option>)
