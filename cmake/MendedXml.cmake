# JUCE's XML parser (XmlDocument, in juce_core) of this JUCE (7.0.5), compiled from a mended copy
# made at configure time: text inside an element that began with a processing instruction
# ("<?...?>") sent the parser back to where it started for ever, so a damaged saved state, preset
# or settings file of a few hundred bytes hung whoever read it (found by fuzzing the state). The
# text now passes over a processing instruction as it passes over a comment.
# The mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_xml)
    get_target_property (module_path juce_core INTERFACE_JUCE_MODULE_PATH)
    set (module "${module_path}/juce_core")
    set (out "${CMAKE_BINARY_DIR}/mended-juce")

    file (READ "${module}/xml/juce_XmlDocument.cpp" text)
    _halvorine_mend (text [==[
                        input += closeComment + 3;
                        continue;
                    }

                    break;
]==] [==[
                        input += closeComment + 3;
                        continue;
                    }

                    // A processing instruction in the text is passed over, as skipNextWhiteSpace
                    // passes it: ending the text there sent the parser back to it for ever.
                    if (input[1] == '?')
                    {
                        input += 2;
                        auto closeBracket = input.indexOf (CharPointer_ASCII ("?>"));

                        if (closeBracket < 0)
                        {
                            setLastError ("unterminated processing instruction", false);
                            outOfData = true;
                            return;
                        }

                        input += closeBracket + 2;
                        continue;
                    }

                    break;
]==] "XmlDocument: a processing instruction in an element's text")
    file (WRITE "${out}/juce_XmlDocument.cpp" "${text}")

    # The module's source, with its files included from the module's folder and the mended
    # parser in place of the original.
    file (READ "${module}/juce_core.cpp" text)
    string (REGEX REPLACE "#include \"([^\"]+)\"" "#include <juce_core/\\1>" text "${text}")
    _halvorine_mend (text [==[#include <juce_core/xml/juce_XmlDocument.cpp>]==]
                          [==[#include "juce_XmlDocument.cpp"]==] "juce_core: the mended parser")
    file (WRITE "${out}/juce_core.cpp" "${text}")

    _halvorine_use_mended_source (juce_core "${out}" DEPENDS
        "${module}/juce_core.cpp" "${module}/xml/juce_XmlDocument.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
