# The command-line tools, and the renderer's manual page.

# halvorine_add_tool (NAME SOURCES... [HOSTING]): an executable of the system's library and the
# tools' shared code, on the shipping JUCE, or with HOSTING on the JUCE that loads plug-ins.
function (halvorine_add_tool name)
    cmake_parse_arguments (PARSE_ARGV 1 arg "HOSTING" "" "")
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
endfunction()

halvorine_add_tool (halvorine-render tools/render/main.cpp)
halvorine_add_tool (halvorine-snapshot tools/snapshot/main.cpp)
halvorine_add_tool (halvorine-state tools/state/main.cpp)
halvorine_add_tool (halvorine-compare tools/compare/main.cpp)
if (NOT WIN32)   # the host battery hosts Linux's formats (the VST3 on Windows: the tests' host)
halvorine_add_tool (halvorine-validate tools/validate/main.cpp tools/validate/Battery.cpp tools/support/AllocationCounter.cpp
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
