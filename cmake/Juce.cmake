# JUCE (Debian's package), its files mended at configure time, in two libraries: one for
# everything that ships (the plug-in, the renderer, the snapshot and state tools, the benchmarks),
# with no plug-in hosting in it; one with JUCE's VST3 and LV2 hosting, for what must load the
# built plug-in (the host battery and the tests). Both hold the same modules, compiled once, but
# for juce_audio_processors, which hosting changes: it is compiled for each. The system's own code
# is compiled once, against JUCE's headers alone (halvorine_juce_headers), and each executable
# links one of the two.

# For Windows, upstream JUCE of the same version (third_party/juce): Debian's has none of the
# Windows code for its image and audio codecs, whose libraries Debian builds for Linux alone.
# (Its build of juceaide for this machine clears the cross build's pkg-config folder: kept here.)
# The helper that generates the build's files (juceaide) runs on the machine that builds: Debian's,
# of the same JUCE version, where it is installed, rather than a second JUCE compiled for this
# machine while configuring (a minute and a half on one core).
if (WIN32)
    file (GLOB debian_juceaide /usr/lib/*/juce/juceaide)
    file (GLOB debian_juce_package /usr/lib/*/cmake/JUCE-7.0.5)
    if (debian_juceaide AND debian_juce_package AND NOT JUCE_PREBUILT_JUCEAIDE)
        list (GET debian_juceaide 0 debian_juceaide)
        set (JUCE_PREBUILT_JUCEAIDE "${debian_juceaide}" CACHE FILEPATH "A juceaide of JUCE 7.0.5 for the machine that builds")
    endif()
    set (pkg_config_libdir "$ENV{PKG_CONFIG_LIBDIR}")
    add_subdirectory ("${PROJECT_SOURCE_DIR}/third_party/juce" juce EXCLUDE_FROM_ALL)
    set (ENV{PKG_CONFIG_LIBDIR} "${pkg_config_libdir}")
else()
    find_package (JUCE CONFIG REQUIRED)
endif()
include ("${CMAKE_CURRENT_LIST_DIR}/MendedVst3Wrapper.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedLv2Wrapper.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedVst3Host.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedLv2Host.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedStandalone.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedXEmbed.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedXml.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/MendedWindowsDisplays.cmake")
halvorine_mend_vst3_wrapper()
halvorine_mend_lv2_wrapper()
halvorine_mend_vst3_host()   # before the LV2 host: that writes the module source including both
halvorine_mend_lv2_host()
halvorine_mend_standalone()
halvorine_mend_xembed()
halvorine_mend_xml()
halvorine_mend_windows_displays()

# JUCE uses FFTW (single precision) for its FFTs, as the system's own STFT does.
set (HALVORINE_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
if (WIN32)
    # Upstream JUCE compiles its own FLAC, PNG, JPEG and zlib code. The Standalone offers
    # Windows' own audio (WASAPI, DirectSound).
    set (HALVORINE_SYSTEM_LIBS)
else()
    # Debian's JUCE uses the system's codecs and image libraries instead of bundled copies. The
    # Standalone offers JACK (and PipeWire's JACK) beside ALSA; libjack is loaded when the app
    # looks for audio devices, so nothing else depends on it.
    pkg_check_modules (SYSTEM_LIBS REQUIRED IMPORTED_TARGET flac libpng libjpeg zlib)
    set (HALVORINE_SYSTEM_LIBS PkgConfig::SYSTEM_LIBS)
    list (APPEND HALVORINE_JUCE_DEFINITIONS JUCE_INCLUDE_FLAC_CODE=0 JUCE_JACK=1 JUCE_JACK_CLIENT_NAME="Halvorine")
endif()

# JUCE's modules, compiled once for what ships and for what hosts alike, but for
# juce_audio_processors, the one module that plug-in hosting changes: it is compiled for each. The
# modules' own sources are taken from them, so that linking a module brings its settings alone.
set (HALVORINE_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_utils juce_dsp)
set (HALVORINE_JUCE_SOURCES)
foreach (module ${HALVORINE_JUCE_MODULES} juce_audio_processors)
    get_target_property (sources ${module} INTERFACE_SOURCES)
    if (module STREQUAL juce_audio_processors)
        set (HALVORINE_JUCE_PROCESSORS_SOURCES ${sources})
    else()
        list (APPEND HALVORINE_JUCE_SOURCES ${sources})
    endif()
    set_target_properties (${module} PROPERTIES INTERFACE_SOURCES "")
endforeach()

# _halvorine_juce_settings (TARGET [DEFINITION...]): TARGET compiles JUCE code with the project's
# settings of JUCE and the definitions given, and hands them on.
function (_halvorine_juce_settings name)
    target_link_libraries (${name}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_dsp
        PUBLIC
            juce::juce_recommended_config_flags
            ${HALVORINE_SYSTEM_LIBS}
            PkgConfig::FFTW)
    target_compile_definitions (${name}
        PUBLIC ${HALVORINE_JUCE_DEFINITIONS} ${ARGN}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    # Its headers are system headers to our warnings.
    target_include_directories (${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties (${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

add_library (halvorine_juce_modules OBJECT ${HALVORINE_JUCE_SOURCES})
_halvorine_juce_settings (halvorine_juce_modules)

# halvorine_add_juce (NAME [DEFINITION...]): a static library of JUCE, the shared modules with
# juce_audio_processors compiled with the definitions given.
function (halvorine_add_juce name)
    add_library (${name} STATIC ${HALVORINE_JUCE_PROCESSORS_SOURCES} $<TARGET_OBJECTS:halvorine_juce_modules>)
    _halvorine_juce_settings (${name} ${ARGN})
endfunction()

# The fuzz build (which ships nothing) compiles JUCE once, with hosting, for its targets and the
# bundle they load alike: instrumented, it is the costliest part of that build.
if (HALVORINE_FUZZ)
    halvorine_add_juce (halvorine_juce_hosting JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
    add_library (halvorine_juce ALIAS halvorine_juce_hosting)
    set (juce_settings halvorine_juce_hosting)
else()
    halvorine_add_juce (halvorine_juce)
    if (WIN32)
        halvorine_add_juce (halvorine_juce_hosting JUCE_PLUGINHOST_VST3=1)   # no LV2 is built for Windows
    else()
        halvorine_add_juce (halvorine_juce_hosting JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
    endif()
    set (juce_settings halvorine_juce)
endif()

# JUCE's headers and settings without its code: what the system's own libraries compile against.
add_library (halvorine_juce_headers INTERFACE)
target_include_directories (halvorine_juce_headers SYSTEM INTERFACE $<TARGET_PROPERTY:${juce_settings},INCLUDE_DIRECTORIES>)
target_compile_definitions (halvorine_juce_headers INTERFACE $<TARGET_PROPERTY:${juce_settings},COMPILE_DEFINITIONS>)
target_link_libraries (halvorine_juce_headers INTERFACE juce::juce_recommended_config_flags)
