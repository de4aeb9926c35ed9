#pragma once

#include "core/Halvorine.h"
#include "core/Texture.h"

#include <algorithm>

// Plays `samples` samples of a voice through a prepared processor in blocks of up to `block`,
// both inputs fed the same sample (input () gives the next), and hands each processed block to
// heard (buffer, first) with the index of its first sample. The processor works in place, so
// `buffer` holds the output.
template <typename Input, typename Heard>
void playThrough (Halvorine& p, long samples, int block, Input&& input, Heard&& heard)
{
    juce::AudioBuffer<float> storage (2, block);
    juce::MidiBuffer midi;
    for (long done = 0; done < samples; done += block)
    {
        const int n = (int) std::min<long> (block, samples - done);
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto x = (float) input();
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
        heard (static_cast<const juce::AudioBuffer<float>&> (buffer), done);
    }
}

// The same through the sound alone, with these parameters.
template <typename Input, typename Heard>
void playThrough (Texture& t, const TextureParameters& parameters, long samples, int block, Input&& input, Heard&& heard)
{
    juce::AudioBuffer<float> storage (2, block);
    for (long done = 0; done < samples; done += block)
    {
        const int n = (int) std::min<long> (block, samples - done);
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto x = (float) input();
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        t.process (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getWritePointer (0), buffer.getWritePointer (1),
                   n, parameters);
        heard (static_cast<const juce::AudioBuffer<float>&> (buffer), done);
    }
}
