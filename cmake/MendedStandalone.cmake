# The Standalone app's window of this JUCE (7.0.5), compiled from a mended copy made at configure
# time: its options menu lists the plug-in's programs (the factory presets) in a "Presets"
# submenu, the current one ticked, as a host's preset menu does; choosing one sets it.
# Each mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_standalone)
    _halvorine_mend_paths()

    file (READ "${client}/Standalone/juce_StandaloneFilterWindow.h" text)
    _halvorine_mend (text [==[
        m.addSeparator();
        m.addItem (4, TRANS("Reset to default state"));
]==] [==[
        m.addSeparator();
        m.addItem (4, TRANS("Reset to default state"));

        if (auto* processor = pluginHolder->processor.get(); processor != nullptr && processor->getNumPrograms() > 1)
        {
            PopupMenu presets;
            for (int i = 0; i < processor->getNumPrograms(); ++i)
                presets.addItem (firstPresetItem + i, processor->getProgramName (i), true, i == processor->getCurrentProgram());

            m.addSeparator();
            m.addSubMenu (TRANS("Presets"), presets);
        }
]==] "Standalone: the presets in the options menu")

    _halvorine_mend (text [==[
    void handleMenuResult (int result)
    {
        switch (result)
]==] [==[
    // The options menu's items for the plug-in's programs start here.
    static constexpr int firstPresetItem = 100;

    void handleMenuResult (int result)
    {
        if (auto* processor = pluginHolder->processor.get(); processor != nullptr && result >= firstPresetItem)
        {
            processor->setCurrentProgram (result - firstPresetItem);
            return;
        }

        switch (result)
]==] "Standalone: a preset chosen")
    _halvorine_absolute_utility_includes (text)
    file (WRITE "${out}/juce_StandaloneFilterWindow.h" "${text}")

    file (READ "${client}/Standalone/juce_StandaloneFilterApp.cpp" text)
    _halvorine_absolute_utility_includes (text)
    file (WRITE "${out}/juce_StandaloneFilterApp.cpp" "${text}")

    file (READ "${client}/juce_audio_plugin_client_Standalone.cpp" text)
    _halvorine_mend (text [==[#include "Standalone/juce_StandaloneFilterApp.cpp"]==]
                          [==[#include "juce_StandaloneFilterApp.cpp"]==] "Standalone: the mended app")
    file (WRITE "${out}/juce_audio_plugin_client_Standalone.cpp" "${text}")

    _halvorine_use_mended_source (juce_audio_plugin_client_Standalone "${out}" DEPENDS
        "${client}/Standalone/juce_StandaloneFilterWindow.h" "${client}/Standalone/juce_StandaloneFilterApp.cpp"
        "${client}/juce_audio_plugin_client_Standalone.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
