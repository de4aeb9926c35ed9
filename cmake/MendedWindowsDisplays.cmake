# JUCE's windows on Windows (juce_gui_basics) of this JUCE (7.0.5), compiled from a mended copy made
# at configure time: the first window a program shows asks DXGI for the display adapters (to time
# repaints by each monitor's vertical blank) and used the factory it asked for without looking
# whether it got one. Where Windows gives none (a session with no display adapter to it; under
# wine, a wine server started without a display), the app, or a host opening the plug-in's editor,
# crashed on a null pointer. Without a factory there are no adapters to list: windows are shown
# and repainted all the same, as on a machine without one.
# The mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_windows_displays)
    get_target_property (module_path juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
    set (module "${module_path}/juce_gui_basics")
    set (out "${CMAKE_BINARY_DIR}/mended-juce")

    file (READ "${module}/native/juce_win32_Windowing.cpp" text)
    _halvorine_mend (text [==[
        while (factory->EnumAdapters (i, adapter.resetAndGetPointerAddress()) != DXGI_ERROR_NOT_FOUND)
]==] [==[
        while (factory != nullptr   // none where Windows has no display adapter to give
               && factory->EnumAdapters (i, adapter.resetAndGetPointerAddress()) != DXGI_ERROR_NOT_FOUND)
]==] "Windows windowing: the display adapters listed without a DXGI factory")
    file (WRITE "${out}/juce_win32_Windowing.cpp" "${text}")

    # The module's source, with the mended file in place of the original and its other files
    # included from the module's folder.
    file (READ "${module}/juce_gui_basics.cpp" text)
    _halvorine_mend (text [==[#include "native/juce_win32_Windowing.cpp"]==]
                          [==[#include "juce_win32_Windowing.cpp"]==] "juce_gui_basics: the mended Windows windowing")
    string (REGEX REPLACE "#include \"((juce_gui_basics\\.h)|((accessibility|application|buttons|commands|components|desktop|drawables|filebrowser|keyboard|layout|lookandfeel|menus|misc|mouse|native|positioning|properties|widgets|windows)/[^\"]+))\""
            "#include <juce_gui_basics/\\1>" text "${text}")
    file (WRITE "${out}/juce_gui_basics.cpp" "${text}")

    _halvorine_use_mended_source (juce_gui_basics "${out}" DEPENDS
        "${module}/juce_gui_basics.cpp" "${module}/native/juce_win32_Windowing.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
