#pragma once

// The built VST3 bundle (HALVORINE_VST3_PATH) loaded through JUCE's VST3 host, as a host loads it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

struct Vst3Bundle
{
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> types;

    Vst3Bundle()
    {
        auto* vst3 = new juce::VST3PluginFormat();
        formats.addFormat (vst3);
        vst3->findAllTypesForFile (types, juce::File (HALVORINE_VST3_PATH).getFullPathName());
    }

    bool found() const { return types.size() == 1; }

    // An instance prepared for `rate` and blocks of up to `block` samples; null with `error` set
    // when the host can't make one.
    std::unique_ptr<juce::AudioPluginInstance> load (double rate, int block, juce::String& error)
    {
        auto p = formats.createPluginInstance (*types[0], rate, block, error);
        if (p != nullptr)
            p->prepareToPlay (rate, block);
        return p;
    }
};

// A 220 Hz sine at 0.4 in both channels of `buffer`, sample `start` onwards at 48 kHz.
inline void fillSine (juce::AudioBuffer<float>& buffer, long start)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = (float) (0.4 * std::sin (2 * M_PI * 220 * (double) (start + i) / 48000.0));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, x);
    }
}
