# Replaces `before` with `after` in the text held by `text_var`; stops configuring unless `before`
# occurs exactly once (else the source at hand, JUCE's or a vendored one, is not the one the mend
# was written for, or the mend would change more than the place it was written for).
function (_halvorine_mend text_var before after what)
    string (FIND "${${text_var}}" "${before}" first)
    string (FIND "${${text_var}}" "${before}" last REVERSE)
    if (first EQUAL -1)
        message (FATAL_ERROR "Mending ${what}: the expected text is not in this source")
    elseif (NOT first EQUAL last)
        message (FATAL_ERROR "Mending ${what}: the expected text occurs more than once in this source")
    endif()
    string (REPLACE "${before}" "${after}" mended "${${text_var}}")
    set (${text_var} "${mended}" PARENT_SCOPE)
endfunction()

# Sets `client` (JUCE's plug-in client folder) and `out` (where the mended copies go) in the
# caller's scope.
macro (_halvorine_mend_paths)
    get_target_property (module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set (client "${module_path}/juce_audio_plugin_client")
    set (out "${CMAKE_BINARY_DIR}/mended-juce")
endmacro()

# A copy's includes of JUCE's utility headers by relative path, made to work from `out`.
function (_halvorine_absolute_utility_includes text_var)
    string (REGEX REPLACE "#include \"\\.\\./utility/([^\"]+)\"" "#include <juce_audio_plugin_client/utility/\\1>"
            mended "${${text_var}}")
    set (${text_var} "${mended}" PARENT_SCOPE)
endfunction()

# JUCE's source `name`.cpp (a module's, or a plug-in format's client) compiled from the mended
# copy in `out` instead, for the target of the same name; configuring again when any of the files
# after DEPENDS changes.
function (_halvorine_use_mended_source name out)
    cmake_parse_arguments (PARSE_ARGV 2 arg "" "" DEPENDS)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_DEPENDS})
    get_target_property (sources ${name} INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE ".*/${name}\\.cpp$" "${out}/${name}.cpp")
    set_target_properties (${name} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
