# The sound, `halvorine_sound`: the voice analysis, the engines, their building blocks and the
# block loop that runs them with the parameter table, in plain C++ with no framework (no JUCE
# header is within its reach), compiled once, with hidden visibility (nothing of it is exported
# from a plug-in). Everything that makes a sound links it: the plug-in through its JUCE adapter,
# the renderer, the tests, the benchmarks, and the page (the WebAssembly build includes this
# file alone).
# The C library's functions need not set errno (which no code reads), so a square root or a
# rounding can be vectorised; their results are the same. (No contraction: CMakeLists.txt forbids it
# in every target.)
set (HALVORINE_FLOAT_FLAGS -fno-math-errno)

add_library (halvorine_sound STATIC
    source/dsp/ResonantLowpass.cpp
    source/dsp/Isa.cpp
    source/dsp/VectorMath.cpp
    source/dsp/Stft.cpp
    source/dsp/RandomGenerator.cpp
    source/engines/SpectralAverager.cpp
    source/engines/BloomEngine.cpp
    source/engines/GlitchEngine.cpp
    source/engines/PitchWalker.cpp
    source/engines/PitchEvoEngine.cpp
    source/engines/PitchShifterPV.cpp
    source/engines/GhostEngine.cpp
    source/analysis/InputAnalysis.cpp
    source/engines/DroneEngine.cpp
    source/core/OutputStage.cpp
    source/core/Parameters.cpp
    source/core/Presets.cpp
    source/core/Texture.cpp)
target_include_directories (halvorine_sound PUBLIC source)
# The STFT calls FFTW itself (aligned buffers, plans shared by every instance).
target_link_libraries (halvorine_sound PUBLIC PkgConfig::FFTW PRIVATE halvorine_warnings)
target_compile_options (halvorine_sound PUBLIC ${HALVORINE_FLOAT_FLAGS})
# SLEEF's vectorised sines and tangents (Debian's libsleef-dev) on x86-64 and 64-bit ARM;
# elsewhere the C library.
if (CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|aarch64|arm64")
    find_path (SLEEF_INCLUDE_DIR sleef.h)
    find_library (SLEEF_LIBRARY sleef)
endif()
if (SLEEF_INCLUDE_DIR AND SLEEF_LIBRARY)
    target_include_directories (halvorine_sound SYSTEM PRIVATE ${SLEEF_INCLUDE_DIR})
    target_link_libraries (halvorine_sound PUBLIC ${SLEEF_LIBRARY})
    target_compile_definitions (halvorine_sound PRIVATE HALVORINE_HAVE_SLEEF=1)
    if (WIN32)
        target_compile_definitions (halvorine_sound PRIVATE SLEEF_STATIC_LIBS)   # linked in, not from a DLL
    endif()
endif()
set_target_properties (halvorine_sound PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden)
