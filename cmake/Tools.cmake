# The command-line tools, and the renderer's manual page.

# halvorine_add_tool (NAME DESCRIPTION SOURCES... [HOSTING]): an executable of the system's library
# and the tools' shared code, on the shipping JUCE, or with HOSTING on the JUCE that loads plug-ins;
# DESCRIPTION is what Windows shows it as.
function (halvorine_add_tool name description)
    cmake_parse_arguments (PARSE_ARGV 2 arg "HOSTING" "" "")
    add_executable (${name} ${arg_UNPARSED_ARGUMENTS})
    if (arg_HOSTING)
        set (juce halvorine_juce_hosting)
    else()
        set (juce halvorine_juce)
    endif()
    target_link_libraries (${name} PRIVATE halvorine_tools halvorine ${juce} halvorine_warnings)
    if (WIN32)
        # UTF-8 file names on the command line and in the C library's calls, as on Linux.
        target_sources (${name} PRIVATE "${PROJECT_SOURCE_DIR}/resources/windows/utf8.rc")
    endif()
    halvorine_version_resource (${name} "${description}")
endfunction()

halvorine_add_tool (halvorine-render "Halvorine offline renderer" tools/render/main.cpp)
halvorine_add_tool (halvorine-snapshot "Halvorine editor snapshot" tools/snapshot/main.cpp)
halvorine_add_tool (halvorine-state "Halvorine saved-state reader" tools/state/main.cpp)
halvorine_add_tool (halvorine-compare "Halvorine render comparison" tools/compare/main.cpp)
if (NOT WIN32)   # the host battery hosts Linux's formats (the VST3 on Windows: the tests' host)
halvorine_add_tool (halvorine-validate "Halvorine host battery" tools/validate/main.cpp tools/validate/Battery.cpp tools/support/AllocationCounter.cpp
                    HOSTING)
target_compile_definitions (halvorine-validate PRIVATE HALVORINE_LV2_URI="${HALVORINE_LV2_URI}")
endif()

# The renderer's manual page, made from its --help and --version (a Linux manual: not for Windows).
if (WIN32)
    return()
endif()
find_program (HELP2MAN help2man REQUIRED)
set (HALVORINE_RENDER_MANUAL "${CMAKE_CURRENT_BINARY_DIR}/halvorine-render.1")
add_custom_command (OUTPUT "${HALVORINE_RENDER_MANUAL}"
    COMMAND "${HELP2MAN}" --no-info --section 1 --name "render audio files through Halvorine"
            --output "${HALVORINE_RENDER_MANUAL}" "$<TARGET_FILE:halvorine-render>"
    DEPENDS halvorine-render
    COMMENT "Writing the manual page of halvorine-render"
    VERBATIM)
add_custom_target (halvorine-render-manual ALL DEPENDS "${HALVORINE_RENDER_MANUAL}")
