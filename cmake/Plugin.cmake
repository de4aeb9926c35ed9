# The plug-in in every format this platform builds (VST3, LV2, Standalone, CLAP; Audio Unit on
# macOS), made of the system's library and the shipping JUCE; each bundle exports its entry points
# only.

if (WIN32)
    set (HALVORINE_FORMATS VST3 Standalone)
else()
    set (HALVORINE_FORMATS VST3 LV2 Standalone)
endif()
if (APPLE)
    list (APPEND HALVORINE_FORMATS AU)
endif()
set (HALVORINE_LV2_URI "https://halvorine.example/plugins/halvorine")
# Windows shows the app's icon from the executable itself (the Start-menu entry, the taskbar);
# Linux desktops take it from the icon theme (Packaging.cmake).
set (HALVORINE_ICONS)
if (WIN32)
    set (HALVORINE_ICONS
        ICON_BIG "${PROJECT_SOURCE_DIR}/resources/linux/icons/256x256.png"
        ICON_SMALL "${PROJECT_SOURCE_DIR}/resources/linux/icons/32x32.png")
endif()

juce_add_plugin (Halvorine
    PRODUCT_NAME "Halvorine"
    COMPANY_NAME "${HALVORINE_COMPANY}"
    COMPANY_COPYRIGHT "${HALVORINE_COPYRIGHT}"
    COMPANY_WEBSITE "https://halvorine.example"
    DESCRIPTION "Turns a voice into a layered ambient texture"
    PLUGIN_MANUFACTURER_CODE Hvpj
    PLUGIN_CODE Hlvr
    FORMATS ${HALVORINE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx
    AU_MAIN_TYPE kAudioUnitType_Effect
    LV2URI "${HALVORINE_LV2_URI}"
    ${HALVORINE_ICONS})

target_sources (Halvorine PRIVATE source/core/PluginEntry.cpp source/core/ClapPresets.cpp)
target_link_libraries (Halvorine PRIVATE halvorine halvorine_juce halvorine_warnings)
set_target_properties (Halvorine PROPERTIES
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden)

# CLAP, through clap-juce-extensions (vendored, its wrapper compiled from a mended copy). Choices
# are reported in their own range (0 … N-1) and levels and gains in their units, as the LV2 shows
# them; every event reaches the processor at the start of its block, as in the other formats.
set (HALVORINE_CLAP_ID "com.halvorine.halvorine")
add_subdirectory ("${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions" clap-juce-extensions EXCLUDE_FROM_ALL)
include ("${CMAKE_CURRENT_LIST_DIR}/MendedClapWrapper.cmake")
halvorine_mend_clap_wrapper ("${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions")
clap_juce_extensions_plugin (TARGET Halvorine
    CLAP_ID "${HALVORINE_CLAP_ID}"
    CLAP_FEATURES audio-effect stereo
    CLAP_USE_JUCE_PARAMETER_RANGES ALL
    CLAP_SUPPORTS_CUSTOM_FACTORY 1)
target_compile_definitions (Halvorine PRIVATE HALVORINE_CLAP_ID="${HALVORINE_CLAP_ID}")
# Third-party code: its headers are system headers to our warnings.
foreach (target clap_juce_extensions clap clap-helpers)
    get_target_property (dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties (${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
endforeach()
add_dependencies (Halvorine_All Halvorine_CLAP)

# What Windows shows of each file in its properties (Windows alone).
halvorine_version_resource (Halvorine_VST3 "Halvorine VST3 plug-in")
halvorine_version_resource (Halvorine_CLAP "Halvorine CLAP plug-in")
halvorine_version_resource (Halvorine_Standalone "Halvorine Standalone app")

# A plug-in exports its entry points and nothing else, so two plug-ins in one host never bind to
# each other's symbols. Hidden visibility hides the code compiled here; the version scripts also
# hide what the C++ library's headers mark visible (the template code it instantiates here). A
# Windows DLL exports what is marked for export, the entry points alone.
set (exported VST3 LV2 CLAP)
if (WIN32)
    set (exported)
endif()
foreach (format ${exported})
    string (TOLOWER ${format} name)
    set (map "${CMAKE_CURRENT_LIST_DIR}/exports-${name}.map")
    target_link_options (Halvorine_${format} PRIVATE "-Wl,--version-script=${map}")
    set_property (TARGET Halvorine_${format} APPEND PROPERTY LINK_DEPENDS "${map}")
endforeach()
# This JUCE ignores LV2URI when writing the manifest; say it where the LV2 wrapper and the
# plug-in utilities read it (PUBLIC reaches the format targets).
target_compile_definitions (Halvorine PUBLIC JucePlugin_LV2URI="${HALVORINE_LV2_URI}")
