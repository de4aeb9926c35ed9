# JUCE's window embedding on Linux (XEmbedComponent, in juce_gui_extra) of this JUCE (7.0.5),
# compiled from a mended copy made at configure time: a resize event of the embedded window
# queued a call on the component that ran even when the component had been deleted meanwhile
# (a host closing a plug-in's editor read freed memory, and now and then crashed). The queued
# call checks that the component is still there.
# The mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_xembed)
    get_target_property (module_path juce_gui_extra INTERFACE_JUCE_MODULE_PATH)
    set (module "${module_path}/juce_gui_extra")
    set (out "${CMAKE_BINARY_DIR}/mended-juce")

    file (READ "${module}/native/juce_linux_XEmbedComponent.cpp" text)
    _halvorine_mend (text [==[
                        MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});
]==] [==[
                        MessageManager::callAsync ([this, alive = Component::SafePointer<Component> (&owner)]
                        {
                            if (alive != nullptr)   // the component may be gone by the time this runs
                                componentMovedOrResized (owner, true, true);
                        });
]==] "XEmbedComponent: a queued resize after the component went")
    file (WRITE "${out}/juce_linux_XEmbedComponent.cpp" "${text}")

    # The module's source, with the mended file in place of the original and its other files
    # included from the module's folder.
    file (READ "${module}/juce_gui_extra.cpp" text)
    _halvorine_mend (text [==[#include "native/juce_linux_XEmbedComponent.cpp"]==]
                          [==[#include "juce_linux_XEmbedComponent.cpp"]==] "juce_gui_extra: the mended embedding")
    string (REGEX REPLACE "#include \"((juce_gui_extra\\.h)|((documents|code_editor|misc|native)/[^\"]+))\""
            "#include <juce_gui_extra/\\1>" text "${text}")
    file (WRITE "${out}/juce_gui_extra.cpp" "${text}")

    _halvorine_use_mended_source (juce_gui_extra "${out}" DEPENDS
        "${module}/juce_gui_extra.cpp" "${module}/native/juce_linux_XEmbedComponent.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
