#pragma once

// The built LV2 bundle (HALVORINE_LV2_BUNDLE, HALVORINE_LV2_URI) as JUCE's LV2 host finds it: the
// bundle's folder alone on LV2_PATH, set before the host looks, so that no other copy of the same
// URI (one installed in ~/.lv2 or in the system's folders) can be the one it loads.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

inline void findBuiltLv2 (juce::AudioPluginFormatManager& formats, juce::OwnedArray<juce::PluginDescription>& types)
{
    const auto folder = juce::File (HALVORINE_LV2_BUNDLE).getParentDirectory().getFullPathName();
    setenv ("LV2_PATH", folder.toRawUTF8(), 1);
    auto* lv2 = new juce::LV2PluginFormat();
    formats.addFormat (lv2);
    lv2->findAllTypesForFile (types, HALVORINE_LV2_URI);
}
