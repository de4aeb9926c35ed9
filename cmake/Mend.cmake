# Replaces `before` with `after` in the text held by `text_var`; stops configuring when `before`
# is not there (the JUCE installed is not the one the mend was written for).
function (_halvorine_mend text_var before after what)
    string (FIND "${${text_var}}" "${before}" at)
    if (at EQUAL -1)
        message (FATAL_ERROR "Mending JUCE: ${what}: the expected text is not in this JUCE")
    endif()
    string (REPLACE "${before}" "${after}" mended "${${text_var}}")
    set (${text_var} "${mended}" PARENT_SCOPE)
endfunction()
