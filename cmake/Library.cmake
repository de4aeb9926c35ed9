# The system's code as libraries: `halvorine_sound` (the sound, no framework), `halvorine` (its JUCE
# adapters: the processor and the editor, with the embedded font) and
# `halvorine_tools` (what the command-line tools and the tests share).

# The embedded display font, as BinaryData::Megrim_ttf.
juce_add_binary_data (halvorine_resources SOURCES "${PROJECT_SOURCE_DIR}/resources/Megrim.ttf")
set_target_properties (halvorine_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

include ("${CMAKE_CURRENT_LIST_DIR}/Sound.cmake")   # halvorine_sound

# The sound's adapters to JUCE: the processor a host drives, its parameter objects and its editor
# (with the embedded display font), compiled once against JUCE's headers alone; each executable
# adds the JUCE it runs on, after the libraries that call it.
add_library (halvorine STATIC
    source/core/ParameterLayout.cpp
    source/core/Halvorine.cpp
    source/editor/Cockpit.cpp
    source/editor/CockpitLookAndFeel.cpp
    source/editor/LedMeter.cpp
    source/editor/FocusOrder.cpp
    source/editor/ParameterSlider.cpp
    source/editor/Pod.cpp
    source/editor/Selector.cpp
    source/editor/HalvorineEditor.cpp)
target_link_libraries (halvorine PUBLIC halvorine_sound halvorine_juce_headers halvorine_resources PRIVATE halvorine_warnings)
set_target_properties (halvorine PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden)

# The sound alone, with no JUCE include path: a program that renders a few seconds of a voice
# through it. Its build fails if anything of the sound includes JUCE.
add_executable (halvorine-sound-check tools/soundcheck/main.cpp)
target_include_directories (halvorine-sound-check PRIVATE tools)
target_link_libraries (halvorine-sound-check PRIVATE halvorine_sound halvorine_warnings)

# What the command-line tools and the tests share: the renderer and the reader of the plug-in's
# state inside what a host saved.
# Audio files are read and written through libsndfile; every tool parses its arguments with CLI11.
pkg_check_modules (SNDFILE REQUIRED IMPORTED_TARGET sndfile)
if (WIN32)
    # The Windows libsndfile (scripts/windows-deps) is a static library: the codecs it calls
    # (libFLAC, libvorbisenc, libvorbis, libopus, libogg) follow it on every link line, in the
    # order pkg-config gives for a static link.
    set_target_properties (PkgConfig::SNDFILE PROPERTIES INTERFACE_LINK_LIBRARIES "${SNDFILE_STATIC_LDFLAGS}")
    # CLI11 is headers alone; a Windows build takes Debian's copy of them, without the rest of the
    # building machine's headers beside them.
    find_file (HALVORINE_CLI11_HEADER CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    get_filename_component (cli11_dir "${HALVORINE_CLI11_HEADER}" DIRECTORY)
    file (COPY "${cli11_dir}" DESTINATION "${CMAKE_BINARY_DIR}/cli11")
    add_library (CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties (CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/cli11")
else()
    find_package (CLI11 CONFIG REQUIRED)
endif()
add_library (halvorine_tools STATIC
    tools/render/Arguments.cpp
    tools/render/AudioFiles.cpp
    tools/render/Renderer.cpp
    tools/support/SavedState.cpp)
target_include_directories (halvorine_tools PUBLIC tools)
target_link_libraries (halvorine_tools PUBLIC halvorine PkgConfig::SNDFILE CLI11::CLI11 PRIVATE halvorine_warnings)
target_compile_definitions (halvorine_tools PUBLIC HALVORINE_VERSION="${PROJECT_VERSION}")
