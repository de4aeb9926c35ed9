# The Windows version information of every program and plug-in the build makes (the version, the
# product, the company, the copyright and what the file is), from one template,
# resources/windows/version.rc.in. Nothing is added to other platforms' builds.

# halvorine_version_resource (TARGET DESCRIPTION): TARGET's file carries the version information,
# DESCRIPTION as its description (what Explorer's Details and Task Manager show). A JUCE app
# (the Standalone) already compiles a resource script of JUCE's, with its icon and a version block
# of its own that lacks the copyright, the file's names and the numeric product version, in
# Windows' ANSI code page: JUCE's script includes this one in place of that block
# (JUCE_USER_DEFINED_RC_FILE) and keeps the icon. Every other target compiles this one itself.
function (halvorine_version_resource target description)
    if (NOT WIN32)
        return()
    endif()

    foreach (part MAJOR MINOR PATCH TWEAK)
        if ("${PROJECT_VERSION_${part}}" STREQUAL "")
            set (PROJECT_VERSION_${part} 0)
        endif()
    endforeach()
    set (HALVORINE_VERSION_NUMBERS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
    get_target_property (type ${target} TYPE)
    if (type STREQUAL "EXECUTABLE")
        set (HALVORINE_FILE_TYPE VFT_APP)
    else()
        set (HALVORINE_FILE_TYPE VFT_DLL)
    endif()
    # A resource script writes a quotation mark as two.
    foreach (field COMPANY COPYRIGHT FILE_DESCRIPTION)
        set (value "${HALVORINE_${field}}")
        if (field STREQUAL "FILE_DESCRIPTION")
            set (value "${description}")
        endif()
        string (REPLACE "\"" "\"\"" HALVORINE_${field} "${value}")
    endforeach()
    set (HALVORINE_PRODUCT "${PROJECT_NAME}")
    # The file's names as the build gives them (a JUCE target's comes from its product name).
    set (HALVORINE_ORIGINAL_FILENAME "$<TARGET_FILE_NAME:${target}>")
    set (HALVORINE_INTERNAL_NAME "$<TARGET_FILE_BASE_NAME:${target}>")

    set (template_file "${PROJECT_SOURCE_DIR}/resources/windows/version.rc.in")
    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${template_file}")
    file (READ "${template_file}" template)
    string (CONFIGURE "${template}" script @ONLY)
    set (rc "${PROJECT_BINARY_DIR}/version/${target}.rc")
    file (GENERATE OUTPUT "${rc}" CONTENT "${script}")

    get_target_property (sources ${target} SOURCES)
    list (FILTER sources INCLUDE REGEX "/resources\\.rc$")
    if (sources)
        # windres hands a definition to the preprocessor through a shell, which takes away one
        # level of quotation marks: the path's are written escaped once more than usual.
        set_source_files_properties (${sources} TARGET_DIRECTORY ${target} PROPERTIES
            COMPILE_OPTIONS "-DJUCE_USER_DEFINED_RC_FILE=\\\"${rc}\\\""
            OBJECT_DEPENDS "${rc}")
    else()
        target_sources (${target} PRIVATE "${rc}")
    endif()
endfunction()
